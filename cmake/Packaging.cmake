# Installing Vesk as a Linux program: the files only an installed program
# needs (manual page of vesk, AppStream metainfo, icons, the copyright and the
# changelog) and the two Debian packages, made by CPack's DEB generator from
# two install components: `cli` (the package vesk-cli, no Qt) and `window`
# (the package vesk, which depends on vesk-cli). Whatever cli/ installs goes
# into vesk-cli and whatever shell/ installs into vesk; an install() elsewhere
# names its component. `make package` (scripts/build-package.sh) configures a
# build folder of its own for /usr and runs `cpack` there;
# packaging/check-package.sh checks the result.

set(VESK_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
# The reverse-DNS id: the desktop entry's file name, the AppStream component.
set(VESK_APP_ID org.orvane.Vesk)
set(VESK_MAINTAINER "Vesk developers <vesk@example.org>")
set(VESK_FULL_DATADIR ${CMAKE_INSTALL_FULL_DATADIR})

# Debian installs manual pages and changelogs compressed, the same bytes on
# every build (gzip -9n: no name, no time). Made when CMake configures.
function(vesk_gzip input output)
    get_filename_component(folder ${output} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
    execute_process(COMMAND gzip -9nc ${input} OUTPUT_FILE ${output}.new RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "gzip could not compress ${input}")
    endif()
    file(COPY_FILE ${output}.new ${output} ONLY_IF_DIFFERENT)
    file(REMOVE ${output}.new)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${input})
endfunction()

# The newest entry of the changelog and of the metainfo's releases must be
# this version: a new version needs a line for each.
file(STRINGS ${VESK_PACKAGING_DIR}/changelog VESK_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT VESK_CHANGELOG_TOP MATCHES "^vesk \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "packaging/changelog does not begin with an entry for vesk (${PROJECT_VERSION})")
endif()
file(STRINGS ${VESK_PACKAGING_DIR}/org.orvane.Vesk.metainfo.xml.in VESK_RELEASE_TOP
     REGEX "<release " LIMIT_COUNT 1)
if(NOT VESK_RELEASE_TOP MATCHES "version=\"${PROJECT_VERSION}\"")
    message(FATAL_ERROR "the first <release> in packaging/org.orvane.Vesk.metainfo.xml.in is not ${PROJECT_VERSION}")
endif()

set(VESK_PACKAGING_BINARY_DIR ${PROJECT_BINARY_DIR}/packaging)
vesk_gzip(${VESK_PACKAGING_DIR}/changelog ${VESK_PACKAGING_BINARY_DIR}/changelog.gz)
# Each package carries the licence and the changelog in its own doc folder.
install(FILES ${VESK_PACKAGING_DIR}/copyright ${VESK_PACKAGING_BINARY_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/vesk-cli COMPONENT cli)

if(VESK_BUILD_WINDOW)
    install(FILES ${VESK_PACKAGING_DIR}/copyright ${VESK_PACKAGING_BINARY_DIR}/changelog.gz
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/vesk COMPONENT window)
    configure_file(${VESK_PACKAGING_DIR}/vesk.1.in ${VESK_PACKAGING_BINARY_DIR}/vesk.1 @ONLY)
    vesk_gzip(${VESK_PACKAGING_BINARY_DIR}/vesk.1 ${VESK_PACKAGING_BINARY_DIR}/vesk.1.gz)
    install(FILES ${VESK_PACKAGING_BINARY_DIR}/vesk.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
            COMPONENT window)

    configure_file(${VESK_PACKAGING_DIR}/org.orvane.Vesk.metainfo.xml.in
                   ${VESK_PACKAGING_BINARY_DIR}/${VESK_APP_ID}.metainfo.xml @ONLY)
    install(FILES ${VESK_PACKAGING_BINARY_DIR}/${VESK_APP_ID}.metainfo.xml
            DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT window)

    # The icons: the XPM drawings as PNG at the sizes they were drawn for,
    # made in the build (shell/ installs the XPMs and the SVGs drawn after
    # them, which serve every other size).
    find_package(Qt6 6.2 REQUIRED COMPONENTS Gui)
    add_executable(vesk-icon-sizes ${VESK_PACKAGING_DIR}/IconSizes.cpp)
    target_link_libraries(vesk-icon-sizes PRIVATE Qt6::Gui)
    set(VESK_ICON_SIZES 16 32)
    set(VESK_ICON_PNGS)
    function(vesk_icon_sizes context name)
        set(outputs)
        foreach(size ${VESK_ICON_SIZES})
            set(png ${VESK_PACKAGING_BINARY_DIR}/icons/${context}/${size}x${size}/${name}.png)
            list(APPEND outputs ${png})
            install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/${context}
                    COMPONENT window)
        endforeach()
        list(JOIN VESK_ICON_SIZES "," sizes)
        add_custom_command(
            OUTPUT ${outputs}
            # A sanitized build runs it too; what Qt keeps until exit is no leak of ours.
            COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
                    $<TARGET_FILE:vesk-icon-sizes> ${VESK_PACKAGING_BINARY_DIR}/icons/${context}
                    ${name} ${sizes} ${ARGN}
            DEPENDS vesk-icon-sizes ${ARGN}
            COMMENT "Icon ${name}.png at ${sizes} pixels"
            VERBATIM)
        set(VESK_ICON_PNGS ${VESK_ICON_PNGS} ${outputs} PARENT_SCOPE)
    endfunction()
    vesk_icon_sizes(apps vesk
                    ${PROJECT_SOURCE_DIR}/res/icons/vesk16.xpm ${PROJECT_SOURCE_DIR}/res/icons/vesk32.xpm)
    vesk_icon_sizes(mimetypes application-x-vesk-archive
                    ${PROJECT_SOURCE_DIR}/res/icons/vskdoc16.xpm ${PROJECT_SOURCE_DIR}/res/icons/vskdoc32.xpm)
    add_custom_target(vesk_icons ALL DEPENDS ${VESK_ICON_PNGS})
endif()

# What the package holds; `make package` builds only this (the tests are not
# needed to package).
add_custom_target(vesk_package_contents)
add_dependencies(vesk_package_contents vesk-cli)
if(VESK_BUILD_WINDOW)
    add_dependencies(vesk_package_contents vesk vesk_icons)
endif()

# --- The Debian packages -----------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_PACKAGE_NAME vesk)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Orvane Software")
set(CPACK_PACKAGE_CONTACT ${VESK_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VESK_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)

set(CPACK_DEBIAN_CLI_PACKAGE_NAME vesk-cli)
set(CPACK_DEBIAN_CLI_DESCRIPTION
    "carry one large file across removable disks, on the command line
vesk-cli splits a file into numbered pieces no larger than a disk, writes a
small .vsk description beside them, lists an archive, verifies its pieces
and joins them back, asking for the next disk when a piece is missing.

It needs no display and no Qt: for scripts, servers and machines without a
desktop. The window is in the package vesk.")
set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME vesk)
set(CPACK_DEBIAN_WINDOW_DESCRIPTION
    "carry one large file across removable disks
Vesk splits a file into numbered pieces no larger than a disk, writes a
small .vsk description beside them, lists an archive and joins the pieces
back, asking for the next disk when a piece is missing.

The package holds the window, vesk, with its desktop entry, the mime type
of .vsk files and icons; the command line, vesk-cli, is in the package
vesk-cli, on the same archive engine.")
# vesk depends on vesk-cli of the same version.
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_COMPONENT_WINDOW_DEPENDS cli)
# Depends: besides that, what dpkg-shlibdeps finds each program linked against
# (libssl3 and the C++ runtime for vesk-cli, Qt's libraries for vesk), never a
# development package.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# The files go where the programs were built to find them: the installed
# program knows itself by CMAKE_INSTALL_PREFIX (shell/DesktopIntegration.h).
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/PackagingChecks.cmake)
include(CPack)
