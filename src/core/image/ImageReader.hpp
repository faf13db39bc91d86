#pragma once
// Reads a configuration image back: bank1.bin into the parameter block's
// fields, bank2.bin into the BACnet records and the MQTT section, with every
// internal address, length and count checked against the bytes that are
// there. Nothing in an image is trusted: a damaged or foreign file gives a
// list of problems, never a read outside the data.
#include "image/BacnetTable.hpp"
#include "image/MqttRecord.hpp"
#include "image/ParameterBlock.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tessivor::image {

struct DecodedImage {
    // bank1.bin: present when it was given; the block only when it is whole.
    bool hasBank1 = false;
    std::size_t bank1Size = 0;
    std::optional<std::array<std::uint8_t, kParameterBlockSize>> block;
    std::uint32_t storedChecksum = 0;
    std::uint32_t computedChecksum = 0;

    // bank2.bin: the records up to the count that bank 1 gives (all records
    // that are not zero when bank 1 is missing), and the MQTT section.
    bool hasBank2 = false;
    std::size_t bank2Size = 0;
    std::vector<BacnetRecord> records;
    bool hasMqtt = false;
    TMQTT mqtt; // address fields hold offsets inside the section, as the compiler keeps them
    std::size_t mqttSectionLength = 0;

    // What does not agree with a well-formed image, one sentence each.
    std::vector<std::string> problems;

    bool checksumValid() const { return block && storedChecksum == computedChecksum; }
    bool valid() const { return problems.empty(); }
};

// Decodes the two banks; an empty span stands for a bank that is not there.
DecodedImage decodeImage(std::span<const std::uint8_t> bank1, std::span<const std::uint8_t> bank2, bool hasBank1 = true,
                         bool hasBank2 = true);

// The folder that holds bank1.bin/bank2.bin for DIR: DIR/bin when it holds
// either (a project folder), else DIR itself (a bank folder).
std::filesystem::path bankFolder(const std::filesystem::path& dir);

// Reads and decodes the bank files of a project or bank folder. Throws
// tessivor::Error when DIR is not a folder, holds neither file, or a file
// cannot be read; a missing one of the two is reported as a problem.
DecodedImage readImageFolder(const std::filesystem::path& dir);

// One decoded value by name, in the order the image holds them:
// "parameters.IP_Address", "bacnet[0].Instance", "mqtt.publish[2].Publish_Topic".
struct ImageField {
    std::string name;
    std::string value;   // numbers in decimal, addresses dotted, texts as UTF-8
    bool isText = false; // a text (quoted in reports) rather than a number or address
    bool secret = false; // a password, PIN or key: shown as `masked` unless asked for
    std::string masked;
    std::string meaning; // what a code stands for, for readers ("read", "ANALOG INPUT"); may be empty
};
std::vector<ImageField> imageFields(const DecodedImage& image);

// How a value is shown to a reader: texts quoted with control characters
// escaped, long texts shortened to `maxChars` characters plus their length
// (0: never shortened), secrets masked unless `showSecrets`.
std::string displayValue(const ImageField& f, bool showSecrets, std::size_t maxChars);

// One difference between two images' fields.
struct FieldChange {
    std::string name;
    std::optional<ImageField> before; // absent: the field is new
    std::optional<ImageField> after;  // absent: the field is gone
};
std::vector<FieldChange> diffImages(const DecodedImage& a, const DecodedImage& b);

} // namespace tessivor::image
