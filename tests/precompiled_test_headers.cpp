// The one source of halvik_test_pch: CMake builds a precompiled header only for
// a target that compiles something. The test programs reuse that header.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
