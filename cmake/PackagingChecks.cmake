# Read by cpack before it packages (CPACK_PROJECT_CONFIG_FILE).
# A Debian package installs into /usr; a build for another prefix would give
# programs that do not know they are installed. `make package` builds for /usr.
if(CPACK_GENERATOR STREQUAL "DEB" AND NOT CPACK_PACKAGING_INSTALL_PREFIX STREQUAL "/usr")
    message(FATAL_ERROR "This build is for ${CPACK_PACKAGING_INSTALL_PREFIX}; a Debian package "
                        "installs into /usr: run `make package`, or configure with "
                        "-DCMAKE_INSTALL_PREFIX=/usr")
endif()
