#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tessivor::mqtt {

// A keyword a template may hold, written between two "$", and the
// string-table row of its description.
struct TemplateKeyword {
    const char* keyword;
    int descriptionRow;
};

// The keywords, in the order the template window lists them. They are the
// same for publish and subscribe templates.
const std::vector<TemplateKeyword>& templateKeywords();

// String-table rows of the template window's texts.
namespace template_window {
inline constexpr int Caption = 1701;
inline constexpr int Title = 1703;
inline constexpr int KeywordsLabel = 1704;
inline constexpr int KeywordHeader = 1705;
inline constexpr int DescriptionHeader = 1706;
inline constexpr int OkButton = 1707;
inline constexpr int CancelButton = 1708;
// The template box has no label of its own: it is named and hinted as the
// topic table's Template column is.
inline constexpr int TemplateName = 735;
inline constexpr int TemplateHint = 736;
} // namespace template_window

// One data row of the keyword grid: the keyword (selectable, so that it can
// be copied; an edit there changes nothing) and its description (read-only).
struct KeywordRow {
    std::string keyword;
    std::string description;
};

// The data rows of the keyword grid (below its header row). With
// `TopicTemplate` (the cell being edited is a Template cell) one row per
// keyword with its current description; otherwise the grid keeps a single
// empty row.
std::vector<KeywordRow> Laod_Keywords(bool TopicTemplate);

// The bytes of the output data area that a subscribe template's bit
// references "@<c><start>.<count>@" cover: the image carries them in
// place of the row's Position and Dimension.
struct ByteSpan {
    std::int64_t firstByte;
    std::int64_t byteCount;
};
// Only the first kMaxTemplateReferences references with a positive count
// are taken; further ones are ignored.
inline constexpr int kMaxTemplateReferences = 101;
bool Template_Byte_Span(const std::string& tmpl, ByteSpan& span);

} // namespace tessivor::mqtt
