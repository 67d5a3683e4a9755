# Run by cpack after it has made its packages. CPack gives the three members
# of a .deb's ar container (debian-binary, control.tar.gz, data.tar.gz) the
# modes of the files it wrote for them, after the umask of whoever packs;
# here they become 0644, as dpkg-deb makes them, so that the package is the
# same bytes under any umask. A member's header is 60 bytes of text: its
# mode at 40 (8 bytes), its size at 48 (10 bytes); its data follows, padded
# to an even length.
set(mode_file "${CPACK_TOPLEVEL_DIRECTORY}/ar-member-mode")
file(WRITE "${mode_file}" "100644  ")
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(NOT package MATCHES "[.]deb$")
        continue()
    endif()
    file(SIZE "${package}" size)
    set(at 8) # after the magic "!<arch>\n"
    while(at LESS size)
        file(READ "${package}" header OFFSET ${at} LIMIT 60)
        string(SUBSTRING "${header}" 48 10 member_size)
        string(STRIP "${member_size}" member_size)
        if(NOT member_size MATCHES "^[0-9]+$")
            message(FATAL_ERROR "${package}: no ar member header at byte ${at}")
        endif()
        math(EXPR mode_at "${at} + 40")
        execute_process(COMMAND dd "of=${package}" bs=1 seek=${mode_at} conv=notrunc status=none
            INPUT_FILE "${mode_file}" RESULT_VARIABLE failed)
        if(failed)
            message(FATAL_ERROR "${package}: cannot set the mode of the member at byte ${at}")
        endif()
        math(EXPR at "${at} + 60 + ${member_size} + ${member_size} % 2")
    endwhile()
endforeach()
