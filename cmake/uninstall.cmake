# Uninstalling what `cmake --install` put down: `cmake --build BUILD --target
# uninstall` removes the files that the install listed in its
# install_manifest.txt, then the folders that installing made (the doc
# folder among them), where they are left empty. Folders that were there
# before, such as /usr/local/bin, stay.
#
# Included by CMakeLists.txt, before anything is installed, it notes at
# install time which folders the install is about to make, and defines the
# target; run as a script (cmake -P) by the target, it uninstalls.
if(NOT CMAKE_SCRIPT_MODE_FILE)
    set(made "${PROJECT_BINARY_DIR}/install_made_dirs.txt")
    # Every folder that installing may make, below the prefix.
    set(folders "")
    foreach(dir ${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_MANDIR}/man1 ${CMAKE_INSTALL_DOCDIR})
        while(NOT dir STREQUAL "" AND NOT dir STREQUAL ".")
            list(APPEND folders "${dir}")
            get_filename_component(dir "${dir}" DIRECTORY)
        endwhile()
    endforeach()
    list(REMOVE_DUPLICATES folders)
    # Packing stages installs inside the build tree: those are not noted.
    install(CODE "
        set(userinput_made_dirs \"\")
        foreach(dir ${folders})
            set(path \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${dir}\")
            if(NOT IS_DIRECTORY \"\${path}\")
                list(APPEND userinput_made_dirs \"\${path}\")
                if(NOT CMAKE_INSTALL_PREFIX MATCHES \"/_CPack_Packages/\")
                    file(APPEND \"${made}\" \"\${path}\\n\")
                endif()
            endif()
        endforeach()")
    # Called by CMakeLists.txt after its last install rule: the folders that
    # installing made are 0755, whatever the umask of whoever installs
    # (CMake makes them after the umask).
    function(userinput_install_dirs_readable)
        install(CODE "
            foreach(path IN LISTS userinput_made_dirs)
                file(CHMOD \"\${path}\" PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
            endforeach()")
    endfunction()
    add_custom_target(uninstall
        COMMAND ${CMAKE_COMMAND} -DBUILD=${PROJECT_BINARY_DIR} -P ${CMAKE_CURRENT_LIST_FILE}
        COMMENT "Removing what was installed from this build"
        VERBATIM)
    return()
endif()

set(manifest "${BUILD}/install_manifest.txt")
if(NOT EXISTS "${manifest}")
    message(FATAL_ERROR "nothing was installed from ${BUILD}: it has no install_manifest.txt")
endif()
file(STRINGS "${manifest}" files)
foreach(file IN LISTS files)
    if(EXISTS "${file}" OR IS_SYMLINK "${file}")
        file(REMOVE "${file}")
        message(STATUS "Removed ${file}")
    endif()
endforeach()
if(EXISTS "${BUILD}/install_made_dirs.txt")
    file(STRINGS "${BUILD}/install_made_dirs.txt" folders)
    # Deepest first, so that a folder's own folders go before it.
    list(REMOVE_DUPLICATES folders)
    list(SORT folders)
    list(REVERSE folders)
    foreach(dir IN LISTS folders)
        file(GLOB left "${dir}/*" "${dir}/.*")
        if(IS_DIRECTORY "${dir}" AND left STREQUAL "")
            file(REMOVE_RECURSE "${dir}")
            if(NOT EXISTS "${dir}")
                message(STATUS "Removed ${dir}/")
            endif()
        endif()
    endforeach()
    file(REMOVE "${BUILD}/install_made_dirs.txt")
endif()
