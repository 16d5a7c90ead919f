// A libFuzzer target.  The filter is linked into this program and reached
// the way a host reaches it: dlopen of the program itself, the routine
// table that VwGetRtns fills, host streams and output routines.
// FUZZ_FAMILY selects the target: -1 the whole filter with the input as an
// archive stream, otherwise a member of that decoder family.
#include <stdio.h>
#include <stdlib.h>

#include "fuzz_drivers.h"

namespace {

host::Filter* filter = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    filter = new host::Filter;
    if (!filter->Load("")) {
        fprintf(stderr, "cannot reach the linked filter: %s\n", filter->error.c_str());
        abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
#if FUZZ_FAMILY < 0
    std::string broken = fuzzing::RunArchive(*filter, data, size);
#else
    std::string broken = fuzzing::RunMember(*filter, static_cast<fuzzing::Family>(FUZZ_FAMILY), data, size);
#endif
    if (!broken.empty()) {
        fprintf(stderr, "check failed: %s\n", broken.c_str());
        abort();
    }
    return 0;
}
