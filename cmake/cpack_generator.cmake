# Read by cpack for each generator. A Debian package installs under /usr; the
# release archive is laid out from its own top folder. Every file packed gets
# the build's time stamp, unless SOURCE_DATE_EPOCH says otherwise.
if(CPACK_GENERATOR STREQUAL "DEB")
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
endif()
if("$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
    set(ENV{SOURCE_DATE_EPOCH} "${CPACK_USERINPUT_EPOCH}")
endif()
