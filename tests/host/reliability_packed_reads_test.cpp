// Packed bytes come from the host in runs: every compressed method gives
// the same member however the host splits its reads, and a read that fails
// cuts the member there: the bytes decoded before the first code that
// needs what did not come, result word 1.  After either, the next member
// extracts.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "extract_support.h"
#include "lib/pack_methods.h"

namespace {

using Bytes = std::vector<uint8_t>;
using extract_support::Lib;

using lzhtools::PackMethod;

// Every compressed method but -lhx-, whose window these cases do not need.
const std::vector<PackMethod> kMethods = [] {
    std::vector<PackMethod> list;
    for (const PackMethod& m : lzhtools::PackMethods())
        if (!m.stored && std::string(m.name) != "-lhx-")
            list.push_back(m);
    return list;
}();

const Bytes kNext = {7, 7};

// Row 0 the packed member (several runs of packed bytes), row 1 a stored
// member right after it.
struct Member {
    Bytes data, packed, archive;
    lzhtools::Layout layout;
};

Member MakeMember(const PackMethod& m)
{
    Member x;
    x.data = extract_support::Binary(90000, 5);
    x.packed = m.encode(x.data);
    x.archive = extract_support::Archive(
        {lzhtools::PackedMember(m.name, "m", x.packed, x.data), lzhtools::StoredMember("next", kNext)}, &x.layout);
    return x;
}

// Extracts row 0 with `faults` on the archive stream from then on; then
// row 1 without them.
struct Outcome {
    host::Extraction member, next;
    std::vector<uint32_t> reads;   // the counts asked while row 0 was extracted
};

Outcome ExtractWith(const Bytes& archive, const host::StreamFaults& faults)
{
    host::Session s(Lib(), archive);
    extract_support::OpenAndList(s);
    s.archive.faults = faults;
    s.archive.keepReadSizes = true;
    Outcome o;
    o.member = s.Extract(0);
    o.reads = s.archive.readSizes;
    s.archive.faults = {};
    o.next = s.Extract(1);
    return o;
}

TEST(PackedReads, ShortReadsOfOneByteThreeBytesOrHalfGiveTheSameMember)
{
    for (const PackMethod& m : kMethods) {
        Member x = MakeMember(m);
        ASSERT_GT(x.packed.size(), 8192u) << m.name;
        const Outcome clean = ExtractWith(x.archive, {});
        ASSERT_EQ(clean.member.resultWord, 0) << m.name;
        ASSERT_EQ(clean.member.bytes, x.data) << m.name;
        host::StreamFaults one, three, half;
        one.shortFrom = three.shortFrom = half.shortFrom = x.layout.dataPos[0];
        one.maxDelivered = 1;
        three.maxDelivered = 3;
        half.deliverHalf = true;
        for (const auto& [what, faults] : {std::pair{"1 byte", one}, {"3 bytes", three}, {"half", half}}) {
            Outcome o = ExtractWith(x.archive, faults);
            std::string name = std::string(m.name) + ", " + what;
            EXPECT_EQ(o.member.resultWord, 0) << name;
            EXPECT_TRUE(o.member.bytes == x.data) << name;
            EXPECT_EQ(o.member.writeSizes, clean.member.writeSizes) << name;
            EXPECT_EQ(o.member.percents, clean.member.percents) << name;
            EXPECT_GT(o.reads.size(), clean.reads.size()) << name;
            EXPECT_LE(*std::max_element(o.reads.begin(), o.reads.end()), 8192u) << name;
            EXPECT_EQ(o.next.bytes, kNext) << name;
        }
    }
}

// A read that fails ends the packed data where it failed: the member gives
// exactly what the same member gives when its packed size ends there, a
// prefix of the whole member that stops right before the first code that
// needs a byte that did not come (result 1, progress 100 at the end).
TEST(PackedReads, AFailedReadCutsTheMemberWhereItFailed)
{
    for (const PackMethod& m : kMethods) {
        Member x = MakeMember(m);
        const uint32_t dataPos = x.layout.dataPos[0];
        // Three bytes per read; the first read that starts at or past the
        // middle of the packed data fails.
        const uint32_t middle = static_cast<uint32_t>(x.packed.size()) / 2;
        uint32_t delivered = 0;   // where the failing read starts: runs of 8192, three bytes a read
        while (delivered < middle)
            delivered += std::min<uint32_t>(3, (delivered / 8192 + 1) * 8192 - delivered);
        host::StreamFaults faults;
        faults.maxDelivered = 3;
        faults.shortFrom = dataPos;
        faults.failReadsFrom = dataPos + middle;
        Outcome o = ExtractWith(x.archive, faults);

        const Bytes there(x.packed.begin(), x.packed.begin() + delivered);
        lzhtools::Member cut = lzhtools::PackedMember(m.name, "m", there, x.data);
        const Outcome reference =
            ExtractWith(extract_support::Archive({cut, lzhtools::StoredMember("next", kNext)}), {});

        std::string name = m.name;
        EXPECT_EQ(o.member.resultWord, 1) << name;
        EXPECT_TRUE(o.member.bytes == reference.member.bytes) << name << ": the member cut where the read failed";
        EXPECT_EQ(o.member.writeSizes, reference.member.writeSizes) << name;
        EXPECT_EQ(o.member.percents, reference.member.percents) << name;
        EXPECT_EQ(o.member.percents.back(), 100u) << name;
        EXPECT_GT(o.member.bytes.size(), x.data.size() / 4) << name;
        EXPECT_LT(o.member.bytes.size(), x.data.size()) << name;
        EXPECT_TRUE(std::equal(o.member.bytes.begin(), o.member.bytes.end(), x.data.begin()))
            << name << ": a prefix of the whole member";
        EXPECT_EQ(o.next.resultWord, 0) << name;
        EXPECT_EQ(o.next.bytes, kNext) << name;
    }
}

// The last member's packed size claims more than the archive holds, but
// its last code lies within what is there: the read ahead that fails is
// needed by no code, and the member comes out whole (its CRC-16 right).
TEST(PackedReads, AFailedReadAheadOfTheLastCodeChangesNothing)
{
    for (const PackMethod& m : kMethods) {
        const Bytes data = extract_support::Binary(20000, 3);
        lzhtools::Member claims = lzhtools::PackedMember(m.name, "m", m.encode(data), data);
        claims.packedSize = static_cast<uint32_t>(claims.packed.size() + 100);
        lzhtools::Archive a;
        a.members = {claims};
        a.endMarker = false;
        host::Session s(Lib(), lzhtools::WriteArchive(a));
        extract_support::OpenAndList(s);
        host::Extraction x = s.Extract(0);
        EXPECT_EQ(x.resultWord, 0) << m.name;
        EXPECT_TRUE(x.bytes == data) << m.name;
    }
}

// A member stopped by the host after its first window leaves the input
// ahead of what was decoded (a whole run was fetched); the position cached
// before that window's write is the stream's own, so the next member and
// the stopped one again extract whole, with or without a seek.
TEST(PackedReads, AfterAStopWithBytesFetchedAheadTheNextRequestsExtractWhole)
{
    for (const PackMethod& m : kMethods) {
        Member x = MakeMember(m);
        host::Session s(Lib(), x.archive);
        extract_support::OpenAndList(s);
        host::ProgressScript stop;
        stop.stopAtCall = 0;
        host::Extraction stopped = s.Extract(0, &stop);
        EXPECT_EQ(stopped.resultWord, 1) << m.name;
        ASSERT_EQ(stopped.writeSizes.size(), 1u) << m.name;
        EXPECT_TRUE(std::equal(stopped.bytes.begin(), stopped.bytes.end(), x.data.begin())) << m.name;
        EXPECT_EQ(s.Extract(1).bytes, kNext) << m.name;
        host::Extraction again = s.Extract(0);
        EXPECT_EQ(again.resultWord, 0) << m.name;
        EXPECT_TRUE(again.bytes == x.data) << m.name;
        EXPECT_EQ(s.Extract(1).bytes, kNext) << m.name << ", right after the whole member";
    }
}

}  // namespace
