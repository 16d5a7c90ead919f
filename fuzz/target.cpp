// A libFuzzer target.  The filter is linked into this program and reached
// the way a host reaches it: dlopen of the program itself, the routine
// table that VwGetRtns fills, host streams and output routines.
// FUZZ_TARGET names the target (targets.def).
#include <stdio.h>
#include <stdlib.h>

#include "fuzz_drivers.h"

namespace {

host::Filter* filter = nullptr;
const fuzzing::Target* target = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    target = fuzzing::TargetNamed(FUZZ_TARGET);
    if (target == nullptr) {
        fprintf(stderr, "no fuzz target %s\n", FUZZ_TARGET);
        abort();
    }
    filter = new host::Filter;
    if (!filter->Load("")) {
        fprintf(stderr, "cannot reach the linked filter: %s\n", filter->error.c_str());
        abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string broken = fuzzing::Run(*filter, *target, data, size);
    if (!broken.empty()) {
        fprintf(stderr, "check failed: %s\n", broken.c_str());
        abort();
    }
    return 0;
}
