# Packages of what is installed: `cpack` in a configured and built tree makes
# the Debian package; the `dist` target the source archive (`archives`, in
# cmake/archives.cmake, the release archives). Each is the same bytes from
# the same sources, wherever, whenever and by whomever it is made.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME userinput)
set(CPACK_PACKAGE_VENDOR "userinput maintainers")
set(CPACK_PACKAGE_CONTACT "${USERINPUT_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "console dialogue that asks the user's age and repeats it")
set(CPACK_PACKAGE_DESCRIPTION "\
A one-question console dialogue: it asks the user's age, reads one whole
number and repeats it in a fixed sentence. It takes exactly the answer from
its input, leaving the rest for the next reader, and reports read and write
failures with exit status 1.")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# What the staging tree needs before it is packed (see the scripts), and the
# time stamp of every file packed.
if(NOT userinput_strip)
    set(userinput_strip ${CMAKE_STRIP})
endif()
set(CPACK_USERINPUT_STRIP ${userinput_strip})
set(CPACK_USERINPUT_EPOCH ${USERINPUT_EPOCH})
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/stage.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/deb_modes.cmake)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cpack_generator.cmake)

# No source package from CPack, which would pack whatever lies in the tree,
# build folders and .git included: without its configuration file there is
# no package_source target. The `dist` target packs exactly the committed
# files instead.
set(CPACK_SOURCE_GENERATOR "")
set(CPACK_SOURCE_OUTPUT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackSourceConfig.unused)
include(CPack)
file(REMOVE ${PROJECT_BINARY_DIR}/CPackSourceConfig.cmake)

find_package(Git QUIET)
if(GIT_EXECUTABLE)
    add_custom_target(dist
        COMMAND ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} archive --format=tar.gz
            --prefix=${PROJECT_NAME}-${PROJECT_VERSION}/
            -o ${PROJECT_BINARY_DIR}/${PROJECT_NAME}-${PROJECT_VERSION}.tar.gz HEAD
        COMMENT "Packing the committed sources into ${PROJECT_NAME}-${PROJECT_VERSION}.tar.gz"
        VERBATIM)
else()
    add_custom_target(dist
        COMMAND ${CMAKE_COMMAND} -E echo "dist packs the committed sources with git, which is not installed (Debian: apt-get install git)"
        COMMAND ${CMAKE_COMMAND} -E false
        VERBATIM)
endif()
