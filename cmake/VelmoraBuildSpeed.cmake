# What keeps a cold build short: Qt's headers parsed once for every target that uses Qt, and a faster linker.

# lld links a test executable in about a quarter of the time the default linker takes.
option(VELMORA_LLD "Link with lld where the compiler can" ON)
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld VELMORA_HAS_LLD)
if(VELMORA_LLD AND VELMORA_HAS_LLD)
    add_link_options(-fuse-ld=lld)
endif()

option(VELMORA_PCH "Precompile Qt's headers once and share them among the targets that use Qt" ON)

# One precompiled header for every Qt target. GCC takes it only where the flags and the macros its headers
# test are the same as when it was made, so it holds nothing that reads a target's own definitions
# (QtTest reads the test's folder) and goes only to targets that link Qt: a target that does not has other
# position-independence flags and no QT_NO_DEBUG in release builds, and the build would stop on
# -Winvalid-pch.
if(VELMORA_PCH)
    # Qt's headers without its targets: a macro defined where the header is made, such as the QT_*_LIB that
    # each Qt target adds, must be defined wherever it is used. QT_NO_DEBUG is what Qt adds to every target.
    add_library(velmora_qt_pch STATIC ${CMAKE_CURRENT_LIST_DIR}/QtPch.cpp)
    set_target_properties(velmora_qt_pch PROPERTIES POSITION_INDEPENDENT_CODE ON)
    foreach(lib Qt6::Core Qt6::Gui Qt6::Network Qt6::Qml Qt6::Quick Qt6::DBus QCoro6::Core)
        target_include_directories(velmora_qt_pch SYSTEM PRIVATE $<TARGET_PROPERTY:${lib},INTERFACE_INCLUDE_DIRECTORIES>)
    endforeach()
    target_compile_definitions(velmora_qt_pch PRIVATE $<$<NOT:$<CONFIG:Debug>>:QT_NO_DEBUG>)
    target_precompile_headers(velmora_qt_pch PRIVATE ${CMAKE_CURRENT_LIST_DIR}/QtPch.h)
endif()

# Whether `target` links Qt, itself or through the libraries it links.
function(velmora_links_qt target result)
    set(found OFF)
    get_target_property(libs ${target} LINK_LIBRARIES)
    get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
    foreach(lib IN LISTS libs interface)
        if(lib MATCHES "^Qt6::")
            set(found ON)
            break()
        elseif(TARGET ${lib} AND NOT lib MATCHES "::")
            velmora_links_qt(${lib} child)
            if(child)
                set(found ON)
                break()
            endif()
        endif()
    endforeach()
    set(${result} ${found} PARENT_SCOPE)
endfunction()

# Gives the shared header to each target of ours (marked by velmora_warnings) that links Qt; called once
# all targets exist, when their link libraries are known.
function(velmora_share_qt_pch)
    if(NOT VELMORA_PCH)
        return()
    endif()
    set(pending ${CMAKE_SOURCE_DIR})
    while(pending)
        list(POP_FRONT pending dir)
        get_property(children DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
        list(APPEND pending ${children})
        get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
        foreach(target ${targets})
            get_target_property(ours ${target} VELMORA_OWN_CODE)
            if(ours)
                velmora_links_qt(${target} uses_qt)
                if(uses_qt)
                    target_precompile_headers(${target} REUSE_FROM velmora_qt_pch)
                endif()
            endif()
        endforeach()
    endwhile()
endfunction()
