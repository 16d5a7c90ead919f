#include "methods.h"

#include "lib/adaptive_encoder.h"
#include "lib/larc_encoder.h"
#include "lib/lh3_encoder.h"
#include "lib/lh5_encoder.h"
#include "vu_dov/extract/method_table.h"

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

std::vector<uint8_t> Lh6(const std::vector<uint8_t>& data)
{
    return lzhtools::EncodeLh5(data, lzhtools::Lh6Options());
}

std::vector<uint8_t> Lh7(const std::vector<uint8_t>& data)
{
    return lzhtools::EncodeLh5(data, lzhtools::Lh7Options());
}

std::vector<uint8_t> Lhx(const std::vector<uint8_t>& data)
{
    return lzhtools::EncodeLh5(data, lzhtools::LhxOptions());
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
        {kMethodTable[kMethodLh0].name, Stored},
        {kMethodTable[kMethodLh5].name, Lh5},
        {kMethodTable[kMethodLh6].name, Lh6},
        {kMethodTable[kMethodLh7].name, Lh7},
        {kMethodTable[kMethodLhx].name, Lhx},
        {kMethodTable[kMethodLh4].name, Lh4},
        {kMethodTable[kMethodLh3].name, Lh3},
        {kMethodTable[kMethodLh2].name, Lh2},
        {kMethodTable[kMethodLh1].name, Lh1},
        {kMethodTable[kMethodLzs].name, Lzs},
        {kMethodTable[kMethodLz5].name, Lz5},
    };
    return methods;
}

}  // namespace bench
