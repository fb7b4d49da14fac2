# Settings every target of ours shares.

if(MINGW)
    # Nothing but system DLLs at run time, and the PE hardening flags on every binary.
    string(APPEND CMAKE_EXE_LINKER_FLAGS    " -static -Wl,--dynamicbase,--nxcompat,--high-entropy-va")
    string(APPEND CMAKE_SHARED_LINKER_FLAGS " -static -Wl,--dynamicbase,--nxcompat,--high-entropy-va")
endif()

add_library(halvik_warnings INTERFACE)
if(MSVC)
    target_compile_options(halvik_warnings INTERFACE /W4 /WX)
else()
    target_compile_options(halvik_warnings INTERFACE -Wall -Wextra -Werror)
endif()
target_compile_definitions(halvik_warnings INTERFACE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)

# Copies a built binary into each of the given folders after every build of it.
function(halvik_stage_into target)
    foreach(dir IN LISTS ARGN)
        add_custom_command(TARGET ${target} POST_BUILD
            COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${target}> ${dir}/
            VERBATIM)
    endforeach()
endfunction()
