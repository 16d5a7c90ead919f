#include "methods.h"

#include "lib/adaptive_encoder.h"
#include "lib/larc_encoder.h"
#include "lib/lh3_encoder.h"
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

std::vector<uint8_t> Lh3(const std::vector<uint8_t>& data)
{
    return lzhtools::EncodeLh3(data);
}

std::vector<uint8_t> Lh2(const std::vector<uint8_t>& data)
{
    return lzhtools::EncodeLh2(data);
}

std::vector<uint8_t> Lh1(const std::vector<uint8_t>& data)
{
    return lzhtools::EncodeLh1(data);
}

std::vector<uint8_t> Lzs(const std::vector<uint8_t>& data)
{
    return lzhtools::EncodeLzs(data);
}

std::vector<uint8_t> Lz5(const std::vector<uint8_t>& data)
{
    return lzhtools::EncodeLz5(data);
}

}  // namespace

const std::vector<Method>& Methods()
{
    static const std::vector<Method> methods = {
        {"-lh0-", Stored},
        {"-lh5-", Lh5},
        {"-lh4-", Lh4},
        {"-lh3-", Lh3},
        {"-lh2-", Lh2},
        {"-lh1-", Lh1},
        {"-lzs-", Lzs},
        {"-lz5-", Lz5},
    };
    return methods;
}

}  // namespace bench
