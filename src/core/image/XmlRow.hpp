#pragma once
#include <pugixml.hpp>
#include <string_view>

namespace tessivor::image {

// Attribute lookup over one row element of a project table. Rows are written
// with their attributes in a fixed order, so each search starts where the
// previous one stopped (and wraps around for any other order).
class RowAttributes {
public:
    explicit RowAttributes(pugi::xml_node row) : row_(row), hint_(row.first_attribute()) {}

    // The attribute's value, or nullptr when the row has no such attribute.
    const char* find(const char* name) {
        const pugi::xml_attribute a = row_.attribute(name, hint_);
        return a ? a.value() : nullptr;
    }
    // The attribute's value; a missing attribute reads as an empty text.
    std::string_view text(const char* name) {
        const char* v = find(name);
        return v ? std::string_view(v) : std::string_view();
    }

private:
    pugi::xml_node row_;
    pugi::xml_attribute hint_;
};

} // namespace tessivor::image
