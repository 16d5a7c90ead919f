// Which filter library the tests and the benchmark load.
#ifndef HOST_HARNESS_FILTER_PATH_H
#define HOST_HARNESS_FILTER_PATH_H

#include <string>

namespace host {

// The library the tests were built against (ZUZAD_FILTER_PATH), unless the
// ZUZAD_FILTER environment variable names another.
std::string DefaultFilterPath();

}  // namespace host

#endif
