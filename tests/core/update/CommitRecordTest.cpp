// The commit record a simulated converter keeps beside its bank pair: its
// numbers are read by the same rule as the update job's, and a record that
// cannot be read whole is no record.
#include "update/DeviceState.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace tessivor::update;

namespace {

std::string record(const std::string& bank1Crc) {
    return "# a comment\npair=committed\nbank1_bytes=2048\nbank1_crc32=" + bank1Crc +
           "\nbank2_bytes=1440\nbank2_crc32=0x00000001\nlast_update_interrupted=0\n";
}

} // namespace

TEST(CommitRecord, NumbersReadAsTheJobReadsThem) {
    struct Case {
        const char* value;
        bool read;
        std::uint32_t crc;
    };
    const Case cases[] = {
        {"0xDEADBEEF", true, 0xDEADBEEFu},
        {"0Xdeadbeef", true, 0xDEADBEEFu},
        {"4294967295", true, 0xFFFFFFFFu},
        {"0x00000000000000000001", true, 1}, // leading zeros are no overflow
        {"4294967296", false, 0},
        {"0x100000000", false, 0},
        {"0x", false, 0},
        {"", false, 0},
        {"12ab", false, 0},
        {"-1", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const auto state = parseCommitRecord(record(c.value));
        ASSERT_EQ(state.has_value(), c.read);
        if (c.read) {
            EXPECT_EQ(state->bank1.crc, c.crc);
        }
    }
}

TEST(CommitRecord, WrittenRecordReadsBack) {
    CommitState s;
    s.pair = CommitState::Pair::NeverCommitted;
    s.bank1 = {2048, 0x89ABCDEFu};
    s.bank2 = {1440, 0x01234567u};
    s.interrupted = true;
    const auto back = parseCommitRecord(commitRecordText(s));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pair, s.pair);
    EXPECT_EQ(back->bank1.length, 2048u);
    EXPECT_EQ(back->bank1.crc, 0x89ABCDEFu);
    EXPECT_EQ(back->bank2.length, 1440u);
    EXPECT_EQ(back->bank2.crc, 0x01234567u);
    EXPECT_TRUE(back->interrupted);
}
