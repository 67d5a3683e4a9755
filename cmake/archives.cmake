# The release archives: `make archives` (the archives preset) builds the
# program for five machines, each static-pie against that machine's musl and
# hardened, and packs each with its man page and doc files into
# userinput-<version>-linux-<machine>.tar.gz, laid out from one top folder of
# that name (so `tar --strip-components=1` installs it), with SHA256SUMS
# beside them. Every entry is owned by 0:0, folders are 0755 and files 0644
# or 0755, and every time stamp is the build's date: the same bytes whoever
# builds them, wherever, under any umask.
#
# Included by CMakeLists.txt it defines the `archives` target; run as a
# script (cmake -P) it packs one archive (MODE pack) or writes the sums
# (MODE sums).
if(NOT CMAKE_SCRIPT_MODE_FILE)
    include(${CMAKE_CURRENT_LIST_DIR}/machine.cmake)
    execute_process(COMMAND tar --version OUTPUT_VARIABLE tar_version ERROR_QUIET)
    if(NOT tar_version MATCHES "GNU tar")
        message(FATAL_ERROR "the release archives are packed with GNU tar (Debian: apt-get install tar)")
    endif()
    set(USERINPUT_ARCHIVE_DIR ${PROJECT_BINARY_DIR} CACHE PATH "Where the release archives are written")
    # The machine's name in the archive's, and its GNU triplet.
    set(machines x86_64:x86_64-linux-gnu i686:i686-linux-gnu aarch64:aarch64-linux-gnu
        armhf:arm-linux-gnueabihf s390x:s390x-linux-gnu)
    set(archives "")
    foreach(pair IN LISTS machines)
        string(REPLACE ":" ";" pair "${pair}")
        list(GET pair 0 machine)
        list(GET pair 1 triplet)
        userinput_program_for(${triplet} ${PROJECT_BINARY_DIR}/machines/${machine})
        set(name ${PROJECT_NAME}-${PROJECT_VERSION}-linux-${machine})
        set(archive ${USERINPUT_ARCHIVE_DIR}/${name}.tar.gz)
        add_custom_command(OUTPUT ${archive}
            COMMAND ${CMAKE_COMMAND} -DMODE=pack -DBUILD=${PROJECT_BINARY_DIR}/machines/${machine}
                -DNAME=${name} -DSTAGE=${PROJECT_BINARY_DIR}/stage -DARCHIVE=${archive}
                -DSTRIP=${userinput_machine_strip} -DEPOCH=${USERINPUT_EPOCH}
                -P ${CMAKE_CURRENT_LIST_FILE}
            DEPENDS ${userinput_machine_target} ${userinput_machine_program} ${CMAKE_CURRENT_LIST_FILE}
                ${PROJECT_SOURCE_DIR}/cmake/stage.cmake
            COMMENT "Packing ${name}.tar.gz"
            VERBATIM)
        list(APPEND archives ${archive})
    endforeach()
    add_custom_command(OUTPUT ${USERINPUT_ARCHIVE_DIR}/SHA256SUMS
        COMMAND ${CMAKE_COMMAND} -DMODE=sums -DDIR=${USERINPUT_ARCHIVE_DIR} "-DARCHIVES=${archives}"
            -P ${CMAKE_CURRENT_LIST_FILE}
        DEPENDS ${archives}
        COMMENT "Writing SHA256SUMS"
        VERBATIM)
    add_custom_target(archives ALL DEPENDS ${USERINPUT_ARCHIVE_DIR}/SHA256SUMS)
    # The archives as a user meets them: this build's test.
    enable_testing()
    add_test(NAME package.archives
        COMMAND ${PROJECT_SOURCE_DIR}/tests/archives_test.sh ${USERINPUT_ARCHIVE_DIR} ${PROJECT_VERSION})
    set_tests_properties(package.archives PROPERTIES LABELS package)
    if(NOT USERINPUT_NO_SKIPS)
        set_tests_properties(package.archives PROPERTIES SKIP_RETURN_CODE 77)
    endif()
    return()
endif()

if(MODE STREQUAL "pack")
    # The program and its files, as installing them puts them down, made
    # ready as a package has them.
    file(REMOVE_RECURSE ${STAGE}/${NAME})
    execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${STAGE}/${NAME}
        OUTPUT_QUIET RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "cannot install ${BUILD} into ${STAGE}/${NAME}")
    endif()
    set(CPACK_TEMPORARY_INSTALL_DIRECTORY ${STAGE}/${NAME})
    set(CPACK_USERINPUT_STRIP ${STRIP})
    include(${CMAKE_CURRENT_LIST_DIR}/stage.cmake)
    execute_process(
        COMMAND tar --sort=name --format=gnu --owner=0 --group=0 --numeric-owner
            --mode=u+rw,go-w,a+rX --mtime=@${EPOCH} -C ${STAGE} -cf - ${NAME}
        COMMAND gzip -9n
        OUTPUT_FILE ${ARCHIVE}.part
        RESULTS_VARIABLE results)
    if(NOT results STREQUAL "0;0")
        file(REMOVE ${ARCHIVE}.part)
        message(FATAL_ERROR "cannot pack ${ARCHIVE}: ${results}")
    endif()
    file(RENAME ${ARCHIVE}.part ${ARCHIVE})
elseif(MODE STREQUAL "sums")
    # In the format of sha256sum, for `sha256sum -c SHA256SUMS`.
    set(sums "")
    foreach(archive IN LISTS ARCHIVES)
        file(SHA256 ${archive} sum)
        get_filename_component(name ${archive} NAME)
        string(APPEND sums "${sum}  ${name}\n")
    endforeach()
    file(WRITE ${DIR}/SHA256SUMS "${sums}")
else()
    message(FATAL_ERROR "MODE is pack or sums, not ${MODE}")
endif()
