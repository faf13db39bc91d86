#pragma once
#include <cstddef>
#include <pugixml.hpp>
#include <string_view>

namespace tessivor::image {

// The values of the named attributes of one row element of a project table,
// taken in one pass over its attributes. Rows are written with their
// attributes in a fixed order, so each match is usually found at the first
// comparison; any other order works too. When an attribute appears twice,
// the first counts.
template <std::size_t N>
class RowValues {
public:
    RowValues(pugi::xml_node row, const char* const (&names)[N]) {
        std::size_t next = 0;
        for (pugi::xml_attribute a = row.first_attribute(); a; a = a.next_attribute()) {
            const char* name = a.name();
            for (std::size_t k = 0; k < N; ++k) {
                const std::size_t i = (next + k) % N;
                if (!values_[i] && sameName(names[i], name)) {
                    values_[i] = a.value();
                    next = i + 1;
                    break;
                }
            }
        }
    }

    // The attribute's value, or nullptr when the row has no such attribute.
    const char* find(std::size_t i) const { return values_[i]; }
    // The attribute's value; a missing attribute reads as an empty text.
    std::string_view text(std::size_t i) const {
        return values_[i] ? std::string_view(values_[i]) : std::string_view();
    }

private:
    static bool sameName(const char* a, const char* b) {
        while (*a && *a == *b) ++a, ++b;
        return *a == *b;
    }

    const char* values_[N] = {};
};

} // namespace tessivor::image
