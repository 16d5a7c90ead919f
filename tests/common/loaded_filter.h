// The filter library of this build, loaded once per test program through
// dlopen the way a host loads it.
#ifndef TESTS_COMMON_LOADED_FILTER_H
#define TESTS_COMMON_LOADED_FILTER_H

#include <gtest/gtest.h>

#include "harness/filter.h"
#include "harness/filter_path.h"

namespace testlib {

inline host::Filter& LoadedFilter()
{
    static host::Filter filter;
    static bool loaded = filter.Load(host::DefaultFilterPath());
    EXPECT_TRUE(loaded) << filter.error;
    return filter;
}

}  // namespace testlib

#endif
