# link_with_musl(TARGET): links TARGET, and it alone, fully statically and
# position independent (static-pie) against musl, with the compiler of this
# build, native or cross: musl's headers, start files and libc.a in place of
# the C library's; the compiler's own headers (stddef.h, stdarg.h) and
# libgcc stay. The target must include C headers only and use nothing of
# the C++ standard library: no C++ runtime is linked. Other targets keep the
# compiler's C library.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-multiarch
    OUTPUT_VARIABLE musl_multiarch OUTPUT_STRIP_TRAILING_WHITESPACE)
string(REPLACE "-gnu" "-musl" musl_triplet "${musl_multiarch}")
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-libgcc-file-name
    OUTPUT_VARIABLE musl_libgcc OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(musl_gcc_lib "${musl_libgcc}" DIRECTORY)
set(USERINPUT_MUSL_INCLUDE /usr/include/${musl_triplet} CACHE PATH "musl's headers")
set(USERINPUT_MUSL_LIB /usr/lib/${musl_triplet} CACHE PATH "musl's start files and libc.a")

# Debian's name for musl of this machine: the native one, or a multiarch one.
set(musl_package musl-dev)
set(musl_arches "i386-linux-gnu:i386" "aarch64-linux-gnu:arm64" "arm-linux-gnueabihf:armhf" "s390x-linux-gnu:s390x")
foreach(pair IN LISTS musl_arches)
    string(REPLACE ":" ";" pair "${pair}")
    list(GET pair 0 multiarch)
    list(GET pair 1 arch)
    if(multiarch STREQUAL musl_multiarch)
        set(musl_package "musl-dev:${arch} (after dpkg --add-architecture ${arch} and apt-get update)")
    endif()
endforeach()
foreach(needed ${USERINPUT_MUSL_INCLUDE}/stdio.h ${USERINPUT_MUSL_LIB}/rcrt1.o ${USERINPUT_MUSL_LIB}/libc.a
        ${musl_gcc_lib}/crtbeginS.o ${musl_gcc_lib}/include/stddef.h)
    if(NOT EXISTS ${needed})
        message(FATAL_ERROR "musl build: ${needed} is missing (Debian: apt-get install ${musl_package})")
    endif()
endforeach()

function(link_with_musl target)
    target_compile_options(${target} PRIVATE -nostdinc -nostdinc++
        "SHELL:-isystem ${USERINPUT_MUSL_INCLUDE}" "SHELL:-isystem ${musl_gcc_lib}/include"
        -fPIE -fno-exceptions -fno-rtti)
    # What -static-pie asks of the linker, said to it directly: on some
    # machines (32-bit ARM) the driver's -static-pie makes a dynamically
    # linked program. Start files first, end files last, as the C library's
    # own link has them; libc.a and libgcc in one group, since libgcc calls
    # back into the C library (raise, on ARM).
    target_link_options(${target} PRIVATE -nostdlib -static
        LINKER:-pie LINKER:--no-dynamic-linker LINKER:-z,text
        ${USERINPUT_MUSL_LIB}/rcrt1.o ${USERINPUT_MUSL_LIB}/crti.o ${musl_gcc_lib}/crtbeginS.o)
    target_link_libraries(${target} PRIVATE
        -Wl,--start-group ${USERINPUT_MUSL_LIB}/libc.a ${musl_libgcc} -Wl,--end-group
        ${musl_gcc_lib}/crtendS.o ${USERINPUT_MUSL_LIB}/crtn.o)
endfunction()
