#pragma once
// "What is on the device?": the configuration a converter holds compared,
// field by field, with the image a project compiles into, before anything
// is written. `tessivor-cli device-diff` and the update dialog's "Compare
// with device" show the same result.
#include "image/ImageReader.hpp"
#include "update/DeviceReader.hpp"

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

namespace tessivor::update {

struct DeviceComparison {
    DeviceConfiguration device;
    image::DecodedImage deviceImage, projectImage;
    // From what the device holds to what the project would load.
    std::vector<image::FieldChange> changes;
    // The device holds exactly the project's bank1.bin and bank2.bin, as a
    // committed pair.
    bool identical = false;
    // One line about the device's pair ("device 127.0.0.1 port 2008:
    // committed pair (...)").
    std::string deviceLine;
    // What makes the device's configuration untrustworthy: a pair that was
    // never committed, banks that are not the committed ones, a malformed
    // image.
    std::vector<std::string> problems;
};

// Compiles the project in memory (nothing is written into it), reads the
// device at `ip` (boot port `port`, the protection codes of the project's
// BACnet master type) and compares. Throws tessivor::Error when the project
// does not build, UpdateFailed when the device cannot be read.
DeviceComparison compareWithDevice(const std::filesystem::path& projectDir, const Ipv4& ip, std::uint16_t port,
                                   const UpdaterOptions& options, const std::atomic<bool>& cancelled);

// The comparison as lines for people: the device line, the problems, one
// line per difference (secrets masked), then "the device holds this
// project's image" or the count of differences.
std::vector<std::string> comparisonLines(const DeviceComparison& c);

inline constexpr const char* kDeviceHoldsProject = "the device holds this project's image";

} // namespace tessivor::update
