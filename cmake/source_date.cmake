# The moment a build stands for, as reproducible builds fix it: the
# SOURCE_DATE_EPOCH of the environment when it is set, else the date of the
# last commit, else (an unpacked source archive, no history) the time stamp
# that the archive gave CMakeLists.txt. Sets USERINPUT_EPOCH, USERINPUT_DATE
# (2026-12-18) and USERINPUT_DATE_RFC2822 (Fri, 18 Dec 2026 16:39:56 +0000).
if(DEFINED ENV{SOURCE_DATE_EPOCH} AND NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
    set(USERINPUT_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
else()
    execute_process(COMMAND git -C "${PROJECT_SOURCE_DIR}" log -1 --format=%ct
        OUTPUT_VARIABLE USERINPUT_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE no_history ERROR_QUIET)
    if(no_history OR USERINPUT_EPOCH STREQUAL "")
        file(TIMESTAMP "${PROJECT_SOURCE_DIR}/CMakeLists.txt" USERINPUT_EPOCH "%s" UTC)
    endif()
endif()
if(NOT USERINPUT_EPOCH MATCHES "^[0-9]+$")
    message(FATAL_ERROR "SOURCE_DATE_EPOCH is not a number of seconds: ${USERINPUT_EPOCH}")
endif()
# string(TIMESTAMP) formats SOURCE_DATE_EPOCH, when it is set, not the present.
set(given "$ENV{SOURCE_DATE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} "${USERINPUT_EPOCH}")
string(TIMESTAMP USERINPUT_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP USERINPUT_DATE_RFC2822 "%a, %d %b %Y %H:%M:%S +0000" UTC)
if(given STREQUAL "")
    unset(ENV{SOURCE_DATE_EPOCH})
else()
    set(ENV{SOURCE_DATE_EPOCH} "${given}")
endif()
