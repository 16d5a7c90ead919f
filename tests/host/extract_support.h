// What the extraction tests share: the loaded filter, archives opened and
// listed through it, and input data of several kinds.
#ifndef TESTS_HOST_EXTRACT_SUPPORT_H
#define TESTS_HOST_EXTRACT_SUPPORT_H

#include <stdint.h>

#include <vector>

#include <gtest/gtest.h>

#include "common/loaded_filter.h"
#include "common/sample_data.h"
#include "harness/session.h"
#include "lib/archive_writer.h"

namespace extract_support {

inline host::Filter& Lib()
{
    return testlib::LoadedFilter();
}

// Opens and lists the whole archive of the session.
inline void OpenAndList(host::Session& s, uint16_t filterId = ZE_FILTER_PLAIN)
{
    ASSERT_EQ(s.Open(filterId), 0);
    ASSERT_EQ(s.ListAll(), 0);
}

inline std::vector<uint8_t> Archive(const std::vector<lzhtools::Member>& members, lzhtools::Layout* layout = nullptr)
{
    lzhtools::Archive a;
    a.members = members;
    return lzhtools::WriteArchive(a, layout);
}

using sample::Binary;
using sample::Random;
using sample::Runs;
using sample::Text;

}  // namespace extract_support

#endif
