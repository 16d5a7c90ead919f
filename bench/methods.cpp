#include "methods.h"

#include "lib/lh5_encoder.h"

namespace bench {
namespace {

std::vector<uint8_t> Stored(const std::vector<uint8_t>& data)
{
    return data;
}

std::vector<uint8_t> Lh5(const std::vector<uint8_t>& data)
{
    return lzhtools::EncodeLh5(data);
}

std::vector<uint8_t> Lh4(const std::vector<uint8_t>& data)
{
    return lzhtools::EncodeLh5(data, lzhtools::Lh4Options());
}

}  // namespace

const std::vector<Method>& Methods()
{
    static const std::vector<Method> methods = {
        {"-lh0-", Stored},
        {"-lh5-", Lh5},
        {"-lh4-", Lh4},
    };
    return methods;
}

}  // namespace bench
