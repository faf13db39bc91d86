#pragma once
#include "common/Result.hpp"

#include <filesystem>
#include <optional>
#include <pugixml.hpp>
#include <string>

namespace tessivor {

// Parses an XML file: Loaded, or Failed when the file cannot be read, is not
// a regular file (a FIFO, a device) or is not well-formed, with a message
// naming the file, the reason and (for XML that is not well-formed) the line
// and column where the parser stopped. Never throws for a bad file.
LoadResult parseXmlFile(pugi::xml_document& doc, const std::filesystem::path& file);

// A project file as every reader opens it: Missing when there is no file
// (fileExists: a file that cannot be looked at is Failed, never Missing),
// else parseXmlFile. Never throws for a bad file.
LoadResult openXmlFile(pugi::xml_document& doc, const std::filesystem::path& file);

// parseXmlFile for callers that stop at a bad file: raises tessivor::Error
// with the same message.
void loadXmlFile(pugi::xml_document& doc, const std::filesystem::path& file);

// The root of a project file: its first element. A declaration, comments or
// processing instructions in front of it are looked past.
pugi::xml_node rootElement(const pugi::xml_document& doc);

// The document as written by the configurator: no declaration, no
// indentation, no line breaks, UTF-8. Line breaks and tabs inside attribute
// values are written as character references so that they survive the
// attribute-value normalisation of any XML reader. Only well-formed XML is
// written: a name, text or attribute holding a character XML 1.0 does not
// allow (a control character, invalid UTF-8) raises tessivor::Error naming
// the document, where it stands and what it is, instead of being written
// as a character reference or a raw byte that strict readers refuse.
std::string xmlToString(const pugi::xml_document& doc);

// Writes the document atomically (see writeFileAtomic); refuses what
// xmlToString refuses, naming the file.
void saveXmlFile(const pugi::xml_document& doc, const std::filesystem::path& file,
                 std::optional<std::filesystem::perms> perms = std::nullopt);

// Text of the first child element called `name`, or nullopt when there is none.
std::optional<std::string> childText(pugi::xml_node parent, const char* name);

} // namespace tessivor
