# Build settings every target of ours links PRIVATE through halvik_build_settings,
# so none of them reaches a consumer of the installed package.

# Warnings as errors, for C and C++ only: the resource compiler takes no such flags.
add_library(halvik_compile_warnings INTERFACE)
if(MSVC)
    target_compile_options(halvik_compile_warnings INTERFACE $<$<COMPILE_LANGUAGE:C,CXX>:/W4 /WX>)
else()
    target_compile_options(halvik_compile_warnings INTERFACE $<$<COMPILE_LANGUAGE:C,CXX>:-Wall -Wextra -Werror>)
endif()

# The Windows API level and the header trimming every source is written against.
add_library(halvik_windows_api INTERFACE)
target_compile_definitions(halvik_windows_api INTERFACE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)

# Per target rather than through the global linker flags, which MODULE libraries
# do not get: nothing but system DLLs at run time, and the PE hardening flags on
# every binary. MSVC sets these by default.
add_library(halvik_link_hardening INTERFACE)
if(MINGW)
    target_link_options(halvik_link_hardening INTERFACE -static LINKER:--dynamicbase,--nxcompat,--high-entropy-va)
endif()

add_library(halvik_build_settings INTERFACE)
target_link_libraries(halvik_build_settings INTERFACE
    halvik_compile_warnings halvik_windows_api halvik_link_hardening)

# The one version of everything, from the project version: the version
# resources, Get_DLL_Version and the programs' version output read it here.
set(HALVIK_VERSION_INCLUDE_DIR ${CMAKE_BINARY_DIR}/generated/version)
configure_file(${CMAKE_CURRENT_LIST_DIR}/Halvik_Gsensor_version.h.in
    ${HALVIK_VERSION_INCLUDE_DIR}/Halvik_Gsensor_version.h @ONLY)
add_library(halvik_version INTERFACE)
target_include_directories(halvik_version INTERFACE ${HALVIK_VERSION_INCLUDE_DIR})

# Copies a built binary into each of the given folders after every build of it.
function(halvik_stage_into target)
    foreach(dir IN LISTS ARGN)
        add_custom_command(TARGET ${target} POST_BUILD
            COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${target}> ${dir}/
            VERBATIM)
    endforeach()
endfunction()

set(HALVIK_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})

# halvik_add_version_resource(<target> DESCRIPTION <text>)
# Gives a program or DLL of ours a version resource of its own, from the project
# version. The binaries checked by the version resource test are collected here.
function(halvik_add_version_resource target)
    cmake_parse_arguments(V "" "DESCRIPTION" "" ${ARGN})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
        set(HALVIK_FILE_TYPE 0x1L)    # VFT_APP
    else()
        set(HALVIK_FILE_TYPE 0x2L)    # VFT_DLL
    endif()
    set(HALVIK_FILE_DESCRIPTION "${V_DESCRIPTION}")
    set(configured ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc.in)
    configure_file(${HALVIK_CMAKE_DIR}/version_resource.rc.in ${configured} @ONLY)
    set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
    file(GENERATE OUTPUT ${rc} INPUT ${configured})
    target_sources(${target} PRIVATE ${rc})
    set_source_files_properties(${rc} PROPERTIES GENERATED TRUE
        OBJECT_DEPENDS ${HALVIK_VERSION_INCLUDE_DIR}/Halvik_Gsensor_version.h)
    target_link_libraries(${target} PRIVATE halvik_version)
    set_property(GLOBAL APPEND PROPERTY HALVIK_VERSIONED_TARGETS ${target})
endfunction()
