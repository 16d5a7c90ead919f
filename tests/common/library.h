// The filter library the tests were built against (or the one the
// ZUZAD_FILTER environment variable names), loaded once per test program
// and reached through its routine table.
#ifndef TESTS_COMMON_LIBRARY_H
#define TESTS_COMMON_LIBRARY_H

#include <gtest/gtest.h>

#include "harness/filter.h"

namespace testlib {

inline host::Filter& Lib()
{
    static host::Filter filter;
    static bool loaded = filter.Load(host::DefaultFilterPath());
    EXPECT_TRUE(loaded) << filter.error;
    return filter;
}

}  // namespace testlib

#endif
