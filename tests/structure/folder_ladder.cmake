# Fails when a folder of src/ includes a folder that stands above it on the ladder, that is,
# when two folders could come to depend on each other.
#   cmake -DSOURCE_DIR=<src> -P folder_ladder.cmake
cmake_minimum_required(VERSION 3.25)

# The ladder, lowest first: each folder may use only those before it.
set(ladder layouts pictures sound controls board screens)

file(GLOB folders LIST_DIRECTORIES true RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*)
foreach(folder IN LISTS folders)
    if(IS_DIRECTORY ${SOURCE_DIR}/${folder} AND NOT folder IN_LIST ladder)
        message(SEND_ERROR "src/${folder} is not on the ladder")
    endif()
endforeach()

foreach(folder IN LISTS ladder)
    list(FIND ladder ${folder} rung)
    file(GLOB_RECURSE sources ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
    foreach(source IN LISTS sources)
        file(STRINGS ${source} includes REGEX "^#include \"[a-z_]+/")
        foreach(include IN LISTS includes)
            string(REGEX REPLACE "^#include \"([a-z_]+)/.*" "\\1" used ${include})
            list(FIND ladder ${used} used_rung)
            if(used_rung EQUAL -1 OR used_rung GREATER rung)
                message(SEND_ERROR "${source}: src/${folder} uses src/${used}, which stands above it")
            endif()
        endforeach()
    endforeach()
endforeach()
