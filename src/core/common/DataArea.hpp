#pragma once

namespace tessivor {

// Size of each of the converter's two data areas: BACnet read rules fill the
// input area and publish topics take their values from it; subscribe topics
// fill the output area and BACnet write rules take their values from it. A
// value's bytes lie at Position .. Position + size - 1, so positions run
// from 0 to kDataAreaSize - 1.
inline constexpr int kDataAreaSize = 1440;

} // namespace tessivor
