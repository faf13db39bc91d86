#pragma once
// Writing EDE files: the objects of one device in the layout the EDE
// reader takes (the "#mandatory" line, the column titles, one line per
// object), so that a file written here imports to the same rules as the
// objects it was written from.
#include "bacnet/EdeFile.hpp"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tessivor::bacnet {

// A text as one field of an EDE line: the field separator ";" becomes ","
// and line breaks and other control characters become blanks, since the
// format has no quoting; blanks at either end are removed.
std::string edeField(std::string_view text);

// The file's text (UTF-8, CR LF line ends): five header lines naming
// `projectName` and `timestamp`, the "#mandatory" line, the column titles,
// then one line per object with key name, device instance, object name,
// object type, object instance, description, settable ("Y"/"N") and unit
// code.
std::string edeFileText(const std::vector<TBACnet_Var>& objects, std::string_view projectName,
                        std::string_view timestamp);
// Writes the file atomically; throws tessivor::Error when it cannot.
void writeEdeFile(const std::filesystem::path& file, const std::vector<TBACnet_Var>& objects,
                  std::string_view projectName, std::string_view timestamp);

} // namespace tessivor::bacnet
