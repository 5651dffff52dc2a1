# Writes OUTPUT: the interface version of a build, a digest of SALT (the
# build's version, compiler and Qt) and of every header in HEADERS, which
# the programs and their modules share.
set(digest_input "${SALT}")
foreach(header IN LISTS HEADERS)
    file(READ "${header}" content)
    string(APPEND digest_input "\n${header}\n${content}")
endforeach()
string(SHA256 digest "${digest_input}")
string(SUBSTRING "${digest}" 0 16 version)
set(text "// Made by common/moduleversion.cmake from the headers the modules share.\n#pragma once\n#define CORVANE_MODULE_VERSION 0x${version}ULL\n")
# Rewritten only when it changes, so that nothing is rebuilt for nothing.
if(EXISTS "${OUTPUT}")
    file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
    file(WRITE "${OUTPUT}" "${text}")
endif()
