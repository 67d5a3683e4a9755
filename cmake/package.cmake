# Packages of what is installed: `cpack -G DEB` makes the Debian package,
# `cpack -G TGZ` (from the static build) the release archive, and the `dist`
# target the source archive. All three are the same bytes from the same
# commit, wherever and whenever they are made.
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

# The release archive, userinput-1.0.0-linux-x86_64.tar.gz, holds one folder
# of that name with bin/ and share/ in it, so that
# `tar -C /usr/local --strip-components=1 -xzf` installs it.
if(NOT userinput_processor)
    set(userinput_processor ${CMAKE_SYSTEM_PROCESSOR})
endif()
set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-linux-${userinput_processor})

# What the staging tree needs before it is packed (see the scripts), and the
# time stamp of every file packed.
if(NOT userinput_strip)
    set(userinput_strip ${CMAKE_STRIP})
endif()
set(CPACK_USERINPUT_STRIP ${userinput_strip})
set(CPACK_USERINPUT_EPOCH ${USERINPUT_EPOCH})
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/cpack_stage.cmake)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cpack_generator.cmake)

# No source package from CPack, which would pack whatever lies in the tree:
# the `dist` target packs exactly the committed files instead.
set(CPACK_SOURCE_GENERATOR "")
include(CPack)

find_package(Git QUIET)
add_custom_target(dist
    COMMAND ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} archive --format=tar.gz
        --prefix=${PROJECT_NAME}-${PROJECT_VERSION}/
        -o ${PROJECT_BINARY_DIR}/${PROJECT_NAME}-${PROJECT_VERSION}.tar.gz HEAD
    COMMENT "Packing the committed sources into ${PROJECT_NAME}-${PROJECT_VERSION}.tar.gz"
    VERBATIM)
