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
        std::size_t i = 0; // where the next attribute is expected
        for (pugi::xml_attribute a = row.first_attribute(); a; a = a.next_attribute()) {
            const char* name = a.name();
            for (std::size_t k = 0; k < N; ++k) {
                const bool match = !values_[i] && sameName(names[i], name);
                if (match) values_[i] = a.value();
                if (++i == N) i = 0;
                if (match) break;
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

// Position of `name` in `names`, so that the values of a RowValues are
// addressed by the attribute names of the table's own definition. Used in
// constant expressions: a name that is not in the list does not compile.
template <std::size_t N>
constexpr std::size_t attributeIndex(const char* const (&names)[N], std::string_view name) {
    for (std::size_t i = 0; i < N; ++i)
        if (std::string_view(names[i]) == name) return i;
    throw "no such attribute";
}

} // namespace tessivor::image
