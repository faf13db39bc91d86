/*
 * Formats image field differences and difference counts as the one-line texts that reports show.
 */
#include "image/DiffText.hpp"

namespace tessivor::image {

std::string changeLine(const FieldChange& c, bool showSecrets, std::size_t maxChars) {
    const auto shown = [&](const std::optional<ImageField>& f) {
        return f ? displayValue(*f, showSecrets, maxChars) : std::string();
    };
    // Both sides present means a changed value. Only the second image's field means an added one;
    // otherwise the field was removed.
    if (c.before && c.after) return "~ " + c.name + ": " + shown(c.before) + " -> " + shown(c.after);
    if (c.after) return "+ " + c.name + ": " + shown(c.after);
    return "- " + c.name + ": " + shown(c.before);
}

std::string differenceCount(std::size_t n) {
    if (n == 0) return "no differences";
    return std::to_string(n) + (n == 1 ? " difference" : " differences");
}

} // namespace tessivor::image
