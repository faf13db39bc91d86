#pragma once
// How a difference between two images is written for people, the same in
// `tessivor-cli diff`, `device-diff` and the update dialog's comparison.
#include "image/ImageReader.hpp"

#include <string>

namespace tessivor::image {

// Longest text shown whole in a report line (certificates are longer).
inline constexpr std::size_t kReportTextChars = 60;

// "~ NAME: OLD -> NEW" (changed), "+ NAME: VALUE" (only in the second image),
// "- NAME: VALUE" (only in the first); secrets masked unless `showSecrets`.
std::string changeLine(const FieldChange& change, bool showSecrets, std::size_t maxChars = kReportTextChars);
// "no differences", "1 difference", "N differences".
std::string differenceCount(std::size_t n);

} // namespace tessivor::image
