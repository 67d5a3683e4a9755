# Read by cpack for each generator. A Debian package installs under /usr,
# and its dependencies are computed by dpkg-shlibdeps: without it CPack
# would make a package that depends on nothing. Every file packed gets the
# build's time stamp, unless SOURCE_DATE_EPOCH says otherwise.
if(CPACK_GENERATOR STREQUAL "DEB")
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
    find_program(dpkg_shlibdeps dpkg-shlibdeps)
    if(NOT dpkg_shlibdeps)
        message(FATAL_ERROR "the Debian package needs dpkg-shlibdeps for its dependencies (Debian: apt-get install dpkg-dev)")
    endif()
endif()
if("$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
    set(ENV{SOURCE_DATE_EPOCH} "${CPACK_USERINPUT_EPOCH}")
endif()
