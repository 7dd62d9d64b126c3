# Import libraries that load their DLL at the first call into it rather than
# at the program's start (GNU ld has no --delayload; dlltool makes such a
# library, and mingw's libmingwex has the loader's __delayLoadHelper2):
#   vesk_delay_import(comdlg32) gives the target vesk::delay::comdlg32
# with every function of the system's import library libcomdlg32.a. A DLL
# that cannot be loaded then ends the program at that first call.
function(vesk_delay_import dll)
    set(target vesk::delay::${dll})
    if(TARGET ${target})
        return()
    endif()
    find_library(VESK_IMPORT_${dll} NAMES lib${dll}.a ${dll} REQUIRED)
    set(dir ${CMAKE_BINARY_DIR}/delay-imports)
    set(def ${dir}/${dll}.def)
    set(lib ${dir}/lib${dll}-delay.a)
    file(MAKE_DIRECTORY ${dir})
    execute_process(COMMAND ${VESK_MINGW_PREFIX}-nm ${VESK_IMPORT_${dll}}
                    OUTPUT_VARIABLE symbols ERROR_QUIET RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${VESK_MINGW_PREFIX}-nm could not read ${VESK_IMPORT_${dll}}")
    endif()
    string(REGEX MATCHALL "I __imp_[A-Za-z0-9_@]+" imports "${symbols}")
    list(TRANSFORM imports REPLACE "I __imp_" "")
    list(REMOVE_DUPLICATES imports)
    list(SORT imports)
    list(JOIN imports "\n    " text)
    file(WRITE ${def} "LIBRARY ${dll}.dll\nEXPORTS\n    ${text}\n")
    execute_process(COMMAND ${VESK_MINGW_PREFIX}-dlltool --input-def ${def}
                            --dllname ${dll}.dll --output-delaylib ${lib}
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${VESK_MINGW_PREFIX}-dlltool could not make ${lib}")
    endif()
    add_library(${target} STATIC IMPORTED GLOBAL)
    set_target_properties(${target} PROPERTIES IMPORTED_LOCATION ${lib})
endfunction()
