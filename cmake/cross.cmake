# The program for another machine: built, and only it, in a build of its own
# below this one, with Debian's cross compiler for USERINPUT_CROSS (a GNU
# triplet such as aarch64-linux-gnu) and linked statically, so that it runs
# under qemu-user without a foreign C library installed. The tests in this
# build stay native and run it, through USERINPUT_EMULATOR where one is needed.
include(ExternalProject)
string(REGEX REPLACE "-.*" "" userinput_processor "${USERINPUT_CROSS}")
find_program(cross_compiler ${USERINPUT_CROSS}-g++ NO_CACHE)
if(NOT cross_compiler)
    message(FATAL_ERROR "${USERINPUT_CROSS}-g++ not found (Debian: apt-get install g++-${USERINPUT_CROSS})")
endif()
set(cross_dir ${PROJECT_BINARY_DIR}/${USERINPUT_CROSS})
string(REPLACE ";" " " flags_string "${USERINPUT_PROGRAM_FLAGS}")
ExternalProject_Add(userinput_cross
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${cross_dir}
    CMAKE_ARGS
        -DCMAKE_SYSTEM_NAME=Linux
        -DCMAKE_SYSTEM_PROCESSOR=${userinput_processor}
        -DCMAKE_CXX_COMPILER=${cross_compiler}
        -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
        -DCMAKE_CXX_FLAGS_RELEASE=${CMAKE_CXX_FLAGS_RELEASE}
        -DBUILD_TESTING=OFF
        -DUSERINPUT_STATIC=ON
        -DUSERINPUT_HARDEN=${USERINPUT_HARDEN}
        -DUSERINPUT_WERROR=${USERINPUT_WERROR}
        "-DUSERINPUT_PROGRAM_FLAGS=${flags_string}"
    BUILD_COMMAND ${CMAKE_COMMAND} --build ${cross_dir} --target userinput
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${cross_dir}/userinput
    INSTALL_COMMAND "")
set(userinput_program ${cross_dir}/userinput)
set(userinput_program_target userinput_cross)
set(userinput_strip ${USERINPUT_CROSS}-strip)
install(PROGRAMS ${userinput_program} DESTINATION ${CMAKE_INSTALL_BINDIR})
