// How a target reports a broken property: libFuzzer keeps the input of any
// crash, so a message naming the property and an abort are all it takes.
#pragma once

#include <cstdio>
#include <cstdlib>

[[noreturn]] inline void Fail(const char* what)
{
    (void)std::fprintf(stderr, "property violated: %s\n", what);  // aborting anyway
    std::abort();
}

inline void Check(bool holds, const char* what)
{
    if (!holds)
        Fail(what);
}
