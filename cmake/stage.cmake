# Run in a staging tree before it is packed, by cpack and by the release
# archives (cmake/archives.cmake), which set the same two variables: strips
# the program as Debian's dh_strip does (no symbols, no .comment, no .note
# section), and compresses the man pages and the changelog as Debian does
# (gzip -9n: best compression, no name, no time stamp). Every folder is
# 0755, as installing would have made it under any umask.
file(GLOB_RECURSE staged LIST_DIRECTORIES true RELATIVE "${CPACK_TEMPORARY_INSTALL_DIRECTORY}"
    "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(file IN LISTS staged)
    set(path "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/${file}")
    if(IS_DIRECTORY "${path}")
        file(CHMOD "${path}" PERMISSIONS
            OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
        continue()
    endif()
    if(file MATCHES "(^|/)bin/[^/]+$")
        set(command "${CPACK_USERINPUT_STRIP}" --remove-section=.comment --remove-section=.note "${path}")
    elseif(file MATCHES "(^|/)share/man/man[0-9]/[^/]+[.][0-9]$|(^|/)share/doc/[^/]+/changelog$")
        set(command gzip -9nf "${path}")
    else()
        continue()
    endif()
    execute_process(COMMAND ${command} RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "cannot prepare ${file} for packing: ${command}")
    endif()
endforeach()
