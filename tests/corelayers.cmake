cmake_minimum_required(VERSION 3.25)

# The core's folders, and the link to a calculator over it, hold the C++
# standard library's code alone, and each includes only its own folder
# and those of the targets below it:
#   common  -> common
#   io      -> common, io
#   codec   -> common, io, codec
#   picture -> common, codec, picture
#   link    -> common, codec, link
#   cli     -> common, io, codec, picture, link, cli (the converter; the
#              image module's own files, on QtGui, and the build's
#              completion maker, on QtCore, aside)
# The build would refuse a Qt header there too (no Qt on their include
# paths); this says so before anything is compiled, by name.
# Run as: cmake -DSOURCE=<project root> -P corelayers.cmake
set(allowed_common common)
set(allowed_io common io)
set(allowed_codec common io codec)
set(allowed_picture common codec picture)
set(allowed_link common codec link)
set(allowed_cli common io codec picture link cli)
set(exempt cli/qtimaging.cpp cli/qtimaging.h cli/qtimageframes.cpp cli/qtimageframes.h cli/imagingmodule.cpp
    cli/imagingbuiltin.cpp cli/completiongenerator.cpp)

set(faults)
foreach(folder common io codec picture link cli)
    file(GLOB files RELATIVE ${SOURCE} ${SOURCE}/${folder}/*.h ${SOURCE}/${folder}/*.cpp)
    foreach(file IN LISTS files)
        if(file IN_LIST exempt)
            continue()
        endif()
        file(STRINGS ${SOURCE}/${file} includes REGEX "^[ \t]*#[ \t]*include")
        foreach(line IN LISTS includes)
            if(line MATCHES "<(Q[A-Za-z]|q[a-z]+\\.h)")
                list(APPEND faults "${file}: a Qt header: ${line}")
            elseif(line MATCHES "\"([a-z]+)/")
                if(NOT CMAKE_MATCH_1 IN_LIST allowed_${folder})
                    list(APPEND faults "${file}: ${CMAKE_MATCH_1}/ is above ${folder}/: ${line}")
                endif()
            endif()
        endforeach()
    endforeach()
endforeach()
if(faults)
    list(JOIN faults "\n  " text)
    message(FATAL_ERROR "The core reaches past its layers:\n  ${text}")
endif()
message(STATUS "common, io, codec, picture, link and cli include the standard library and their own layers alone")
