// The overflow limits of the integer reader, at and just past each end.
#include "common/Text.hpp"

#include <gtest/gtest.h>

namespace {

// Each limit is tested at its value and one past it, for both ends of the 32- and 64-bit ranges.
TEST(IntegerReaderLimits, Int32AndInt64Ends) {
    EXPECT_EQ(tessivor::parseInt32("2147483647"), 2147483647);
    EXPECT_EQ(tessivor::parseInt32("-2147483648"), INT32_MIN);
    EXPECT_EQ(tessivor::parseInt32("2147483648"), std::nullopt);
    EXPECT_EQ(tessivor::parseInt32("-2147483649"), std::nullopt);
    EXPECT_EQ(tessivor::parseInt32("-2147483650"), std::nullopt);
    // Ten digits that overflow must be refused rather than wrap around.
    EXPECT_EQ(tessivor::parseInt32("21474836470"), std::nullopt);
    // Leading zeros do not count against the length, so the value equals the maximum.
    EXPECT_EQ(tessivor::parseInt32("000000000002147483647"), 2147483647);
    EXPECT_EQ(tessivor::parseInt64("9223372036854775807"), INT64_MAX);
    EXPECT_EQ(tessivor::parseInt64("-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(tessivor::parseInt64("9223372036854775808"), std::nullopt);
    EXPECT_EQ(tessivor::parseInt64("-9223372036854775809"), std::nullopt);
}

} // namespace
