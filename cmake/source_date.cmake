# The moment a build stands for, as reproducible builds fix it: the
# SOURCE_DATE_EPOCH of the environment when it is set, else the date of this
# version (USERINPUT_VERSION_EPOCH). Sets USERINPUT_EPOCH, USERINPUT_DATE
# (2026-12-18) and USERINPUT_DATE_RFC2822 (Fri, 18 Dec 2026 00:00:00 +0000).
if(DEFINED ENV{SOURCE_DATE_EPOCH} AND NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
    set(USERINPUT_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
else()
    set(USERINPUT_EPOCH "${USERINPUT_VERSION_EPOCH}")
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
