/*
 * Turns the library's table of pack methods into the benchmark's list, minus -lz4-.
 */
#include "methods.h"

#include <string>

#include "lib/pack_methods.h"

namespace bench {

const std::vector<Method>& Methods()
{
    // Filled once, on the first call; later calls return the same vector.
    static const std::vector<Method> methods = [] {
        std::vector<Method> list;
        for (const lzhtools::PackMethod& m : lzhtools::PackMethods())
            if (std::string(m.name) != "-lz4-")   // stored like -lh0-
                list.push_back({m.name, m.encode});
        return list;
    }();
    return methods;
}

}  // namespace bench
