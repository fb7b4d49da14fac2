#!/usr/bin/env bash
# Sourced by the configure steps: sets compiler_cache to the CMake arguments
# that put ccache in front of the compilers, when it is installed. Paths under
# the tree are hashed relative to it, so another clone of the same sources hits.
compiler_cache=()
if command -v ccache >/dev/null 2>&1; then
    launcher="env;CCACHE_BASEDIR=$root;CCACHE_NOHASHDIR=1;CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime;ccache"
    compiler_cache=(-DCMAKE_C_COMPILER_LAUNCHER="$launcher" -DCMAKE_CXX_COMPILER_LAUNCHER="$launcher")
fi
