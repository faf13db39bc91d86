/*
 * Holds the fixed table of topic data types, each with its image code and size rule, and answers
 * lookups by trimmed, case-insensitive name or by code. fixedSizes turns a size rule into the
 * allowed byte counts. dimensionFits uses those counts, or falls back to the AnyFromOne rule (any
 * count from 1) when no type was found.
 */
#include "mqtt/TopicDataTypes.hpp"

#include "common/Text.hpp"

#include <algorithm>

namespace tessivor::mqtt {

namespace {
constexpr int kIntegerSizes[] = {1, 2, 4, 8};
constexpr int kFloatSizes[] = {4, 8};

constexpr TopicDataType kTypes[] = {
    {"Int", 1, TopicSizes::Integer},       {"SInt", 4, TopicSizes::AnyFromOne},   {"Float", 2, TopicSizes::Float},
    {"String", 0, TopicSizes::AnyFromOne}, {"Base64", 3, TopicSizes::AnyFromOne},
};
} // namespace

std::span<const int> fixedSizes(TopicSizes sizes) {
    switch (sizes) {
    case TopicSizes::Integer: return kIntegerSizes;
    case TopicSizes::Float: return kFloatSizes;
    case TopicSizes::AnyFromOne: break;
    }
    return {};
}

std::span<const TopicDataType> topicDataTypes() { return kTypes; }

const TopicDataType* findTopicDataType(std::string_view name) {
    const std::string_view key = trimView(name);
    for (const TopicDataType& t : kTypes)
        if (equalsIgnoreCaseAscii(t.name, key)) return &t;
    return nullptr;
}

const TopicDataType* topicDataTypeByCode(std::uint32_t code) {
    for (const TopicDataType& t : kTypes)
        if (t.code == code) return &t;
    return nullptr;
}

bool dimensionFits(const TopicDataType* type, std::int64_t dimension) {
    const std::span<const int> sizes = fixedSizes(type ? type->sizes : TopicSizes::AnyFromOne);
    // Without a fixed list, any count from 1 passes: for String or an unknown name, 0 fails and 3
    // passes, while Float accepts only 4 or 8.
    if (sizes.empty()) return dimension >= 1;
    return std::find(sizes.begin(), sizes.end(), dimension) != sizes.end();
}

} // namespace tessivor::mqtt
