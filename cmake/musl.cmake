# link_with_musl(TARGET): links TARGET, and it alone, fully statically and
# position independent (static-pie) against musl (Debian: musl-dev), with the
# host's g++: musl's headers, start files and libc.a in place of the C
# library's; the compiler's own headers (stddef.h, stdarg.h) and libgcc stay.
# The target must include C headers only and use nothing of the C++ standard
# library: no C++ runtime is linked. Other targets keep the host's C library.
string(REPLACE "-gnu" "-musl" musl_triplet "${CMAKE_LIBRARY_ARCHITECTURE}")
set(USERINPUT_MUSL_INCLUDE /usr/include/${musl_triplet} CACHE PATH "musl's headers")
set(USERINPUT_MUSL_LIB /usr/lib/${musl_triplet} CACHE PATH "musl's start files and libc.a")
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-libgcc-file-name
    OUTPUT_VARIABLE musl_libgcc OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(musl_gcc_lib "${musl_libgcc}" DIRECTORY)
foreach(needed ${USERINPUT_MUSL_INCLUDE}/stdio.h ${USERINPUT_MUSL_LIB}/rcrt1.o ${USERINPUT_MUSL_LIB}/libc.a
        ${musl_gcc_lib}/crtbeginS.o ${musl_gcc_lib}/include/stddef.h)
    if(NOT EXISTS ${needed})
        message(FATAL_ERROR "musl build: ${needed} is missing (Debian: apt-get install musl-tools musl-dev)")
    endif()
endforeach()

function(link_with_musl target)
    target_compile_options(${target} PRIVATE -nostdinc -nostdinc++
        -isystem ${USERINPUT_MUSL_INCLUDE} -isystem ${musl_gcc_lib}/include -fPIE -fno-exceptions -fno-rtti)
    # Start files first, end files last, as the C library's own link has them.
    target_link_options(${target} PRIVATE -static-pie -nostdlib
        ${USERINPUT_MUSL_LIB}/rcrt1.o ${USERINPUT_MUSL_LIB}/crti.o ${musl_gcc_lib}/crtbeginS.o)
    target_link_libraries(${target} PRIVATE
        ${USERINPUT_MUSL_LIB}/libc.a ${musl_libgcc} ${musl_gcc_lib}/crtendS.o ${USERINPUT_MUSL_LIB}/crtn.o)
endfunction()
