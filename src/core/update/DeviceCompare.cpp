/*
 * Compiles the project in memory, reads both banks from the device using the protection codes of
 * the project's master type, decodes each side and diffs them field by field. It then checks the
 * device's commit state against the banks it actually returned. compareWithDevice fills a
 * DeviceComparison, and comparisonLines only reads it back as text.
 */
#include "update/DeviceCompare.hpp"

#include "image/DiffText.hpp"
#include "image/USaveBincc.hpp"
#include "update/UpdateJob.hpp"

namespace tessivor::update {

namespace {

// A view of the string's bytes without a copy; it is valid only while the string lives unchanged.
std::span<const std::uint8_t> bytesOf(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

} // namespace

DeviceComparison compareWithDevice(const std::filesystem::path& projectDir, const Ipv4& ip, std::uint16_t port,
                                   const UpdaterOptions& options, const std::atomic<bool>& cancelled) {
    image::ImageCompiler compiler(projectDir);
    compiler.Build_Image();
    const ProtectionCodes codes = detail::codesOf(protectionsFor(compiler.BACnet_Master_Type()));

    DeviceComparison c;
    c.device = readDeviceConfiguration(ip, port, {codes}, options, cancelled);
    const std::string none;
    // An absent bank reads as no bytes, but decodeImage is still told which banks were there.
    const std::string& b1 = c.device.bank1 ? *c.device.bank1 : none;
    const std::string& b2 = c.device.bank2 ? *c.device.bank2 : none;
    c.deviceImage =
        image::decodeImage(bytesOf(b1), bytesOf(b2), c.device.bank1.has_value(), c.device.bank2.has_value());
    c.projectImage = image::decodeImage(compiler.bank1(), compiler.bank2());
    c.changes = image::diffImages(c.deviceImage, c.projectImage);

    const CommitState& s = c.device.state;
    c.deviceLine = "device " + ipText(ip) + " port " + std::to_string(port) + ": " + describeCommitState(s);
    const bool holdsSomething = c.device.bank1 || c.device.bank2;
    // At most one of these is reported: a pair never committed; a committed pair whose answered
    // banks are missing or whose marks differ from the committed ones; or banks held with no pair
    // at all.
    if (s.pair == CommitState::Pair::NeverCommitted) {
        c.problems.push_back("the device's bank1.bin and bank2.bin were never committed as a pair");
    } else if (s.pair == CommitState::Pair::Committed &&
               (!c.device.bank1 || !c.device.bank2 || markOf(bytesOf(b1)) != s.bank1 ||
                markOf(bytesOf(b2)) != s.bank2)) {
        c.problems.push_back("the banks the device answers are not the pair it committed");
    } else if (s.pair == CommitState::Pair::None && holdsSomething) {
        c.problems.push_back("the device holds banks that were never committed as a pair");
    }
    // Decode problems are added only when the device returned a bank, prefixed "device: ".
    if (holdsSomething)
        for (const std::string& p : c.deviceImage.problems) c.problems.push_back("device: " + p);
    const auto equal = [](const std::string& a, std::span<const std::uint8_t> b) {
        // Sizes are compared first, so std::equal never reads past the end of `a`.
        return a.size() == b.size() && std::equal(b.begin(), b.end(), bytesOf(a).begin());
    };
    // Matching field by field is not enough: both banks must be present and byte-equal to the
    // compiled ones, in a clean committed pair.
    c.identical = s.pair == CommitState::Pair::Committed && c.problems.empty() && c.device.bank1 && c.device.bank2 &&
                  equal(b1, compiler.bank1()) && equal(b2, compiler.bank2());
    return c;
}

std::vector<std::string> comparisonLines(const DeviceComparison& c) {
    std::vector<std::string> lines{c.deviceLine};
    for (const std::string& p : c.problems) lines.push_back("problem: " + p);
    if (c.identical) {
        lines.push_back(kDeviceHoldsProject);
        return lines;
    }
    for (const image::FieldChange& change : c.changes) lines.push_back(image::changeLine(change, false));
    lines.push_back(image::differenceCount(c.changes.size()));
    // Committed, no problems and no field changes, yet not identical: the banks differ only in
    // bytes no field reads.
    if (c.changes.empty() && c.problems.empty() && c.device.state.pair == CommitState::Pair::Committed)
        lines.back() += " by meaning, but the bytes differ where no field is read";
    return lines;
}

} // namespace tessivor::update
