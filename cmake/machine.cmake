# userinput_program_for(TRIPLET DIR): the program for another machine (or
# this one), built alone in a build of its own in DIR with Debian's compiler
# for the GNU triplet TRIPLET (such as aarch64-linux-gnu), static-pie against
# that machine's musl and hardened as this build says. Sets, in the caller:
#   userinput_machine_program    the program's path
#   userinput_machine_target     the target that builds it
#   userinput_machine_strip      the strip tool for that machine
#   userinput_machine_processor  its processor, as CMake names it (arm, i686)
include_guard(GLOBAL)
include(ExternalProject)

function(userinput_program_for triplet dir)
    string(REGEX REPLACE "-.*" "" processor "${triplet}")
    find_program(compiler_${triplet} ${triplet}-g++ NO_CACHE)
    if(NOT compiler_${triplet})
        message(FATAL_ERROR "${triplet}-g++ not found (Debian: apt-get install g++-${triplet})")
    endif()
    string(MAKE_C_IDENTIFIER "userinput_${triplet}" target)
    ExternalProject_Add(${target}
        SOURCE_DIR ${PROJECT_SOURCE_DIR}
        BINARY_DIR ${dir}
        CMAKE_ARGS
            -DCMAKE_SYSTEM_NAME=Linux
            -DCMAKE_SYSTEM_PROCESSOR=${processor}
            -DCMAKE_CXX_COMPILER=${compiler_${triplet}}
            -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
            -DCMAKE_CXX_FLAGS_RELEASE=${CMAKE_CXX_FLAGS_RELEASE}
            -DBUILD_TESTING=OFF
            -DUSERINPUT_MUSL=ON
            -DUSERINPUT_HARDEN=${USERINPUT_HARDEN}
            -DUSERINPUT_WERROR=${USERINPUT_WERROR}
        BUILD_COMMAND ${CMAKE_COMMAND} --build ${dir} --target userinput
        BUILD_ALWAYS ON
        BUILD_BYPRODUCTS ${dir}/userinput
        INSTALL_COMMAND "")
    set(userinput_machine_program ${dir}/userinput PARENT_SCOPE)
    set(userinput_machine_target ${target} PARENT_SCOPE)
    set(userinput_machine_strip ${triplet}-strip PARENT_SCOPE)
    set(userinput_machine_processor ${processor} PARENT_SCOPE)
endfunction()
