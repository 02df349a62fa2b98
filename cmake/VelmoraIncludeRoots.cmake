# Include roots: each library publishes only its own folder, under the folder's path from the repository root
# ("ui/core/Clock.h"). A root is a folder of the build tree holding one link to the source folder, so a target
# sees the headers of what it links and nothing else, and a backwards include fails to build.

# velmora_include_root(<out-var> <folder> [HEADERS header...]): makes the root of a folder (given relative to the
# repository root) and names it in <out-var>. With HEADERS, only those headers of the folder are in it.
function(velmora_include_root out folder)
    cmake_parse_arguments(R "" "" "HEADERS" ${ARGN})
    string(REPLACE "/" "_" name "${folder}")
    set(root ${CMAKE_BINARY_DIR}/include_roots/${name})
    if(R_HEADERS)
        file(MAKE_DIRECTORY ${root}/${folder})
        foreach(header IN LISTS R_HEADERS)
            file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder}/${header} ${root}/${folder}/${header} SYMBOLIC)
        endforeach()
    else()
        get_filename_component(parent ${root}/${folder} DIRECTORY)
        file(MAKE_DIRECTORY ${parent})
        file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
    endif()
    set(${out} ${root} PARENT_SCOPE)
endfunction()

# velmora_publish_headers(<target> [FOLDER folder] [HEADERS header...]): the target and whatever links it see
# the folder's headers (by default the folder of the calling CMakeLists.txt).
function(velmora_publish_headers target)
    cmake_parse_arguments(P "" "FOLDER" "HEADERS" ${ARGN})
    if(NOT P_FOLDER)
        file(RELATIVE_PATH P_FOLDER ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    endif()
    velmora_include_root(root ${P_FOLDER} HEADERS ${P_HEADERS})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
        target_include_directories(${target} INTERFACE ${root})
    else()
        target_include_directories(${target} PUBLIC ${root})
    endif()
endfunction()
