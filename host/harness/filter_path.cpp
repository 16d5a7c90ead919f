/*
 * Picks the library path: a non-empty ZUZAD_FILTER first, then the compiled-in path, then
 * libzuzad_ero.so.
 */
#include "filter_path.h"

#include <stdlib.h>

namespace host {

std::string DefaultFilterPath()
{
    if (const char* env = getenv("ZUZAD_FILTER"); env != nullptr && *env != '\0')
        return env;
#ifdef ZUZAD_FILTER_PATH
    return ZUZAD_FILTER_PATH;
#else
    return "libzuzad_ero.so";
#endif
}

}  // namespace host
