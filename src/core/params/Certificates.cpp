#include "params/Certificates.hpp"

#include "common/AtomicFile.hpp"
#include "common/Encoding.hpp"
#include "common/Error.hpp"
#include "common/FileGuard.hpp"
#include "common/Paths.hpp"
#include "common/ProjectFiles.hpp"
#include "lang/StringTable.hpp"

#include <algorithm>

namespace tessivor::params {

namespace fs = std::filesystem;

fs::path certificatesFolder(const fs::path& projectDir) { return ProjectFiles(projectDir).certificates(); }

namespace {
bool isLineBreak(char c) { return c == '\r' || c == '\n'; }

// The lines of a text, each followed by CR LF; a line ends at CR, LF or CR LF.
std::string withCrLfLines(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 32 + 2);
    std::size_t i = 0;
    while (i < text.size()) {
        const auto it = std::find_if(text.begin() + static_cast<std::ptrdiff_t>(i), text.end(), isLineBreak);
        const std::size_t end = it == text.end() ? std::string_view::npos : static_cast<std::size_t>(it - text.begin());
        if (end == std::string_view::npos) {
            out.append(text.substr(i));
            out += "\r\n";
            break;
        }
        out.append(text.substr(i, end - i));
        out += "\r\n";
        i = end + 1;
        if (text[end] == '\r' && i < text.size() && text[i] == '\n') ++i;
    }
    return out;
}
} // namespace

std::string certificateText(const fs::path& projectDir, const std::string& name) {
    if (name.empty()) return {};
    // Only a file directly in the Certificates folder is read; a name that
    // points elsewhere is stored as the text itself, like a missing file.
    if (!isPlainName(name)) return name;
    // Nor does a symbolic link take the reader outside the project: a
    // project folder received from someone else must not carry the user's
    // own files into the device.
    const auto refuseOutside = [&](const fs::path& entry) {
        if (const auto outside = resolvedOutside(entry, projectDir))
            throw Error(lang::say(6412, {quoted(entry), quoted(*outside)}));
    };
    const fs::path folder = certificatesFolder(projectDir);
    refuseOutside(folder);
    const fs::path file = folder / name;
    refuseOutside(file);
    std::error_code ec;
    const fs::file_status status = fs::status(file, ec);
    // A file that may be there but cannot be looked at is an error, not a
    // missing certificate.
    if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory)
        throw Error(lang::say(6360, {quoted(file), ec.message()}));
    if (!fs::is_regular_file(status)) return name;
    return withCrLfLines(decodeTextWithBom(readRegularFileBytes(file)));
}

void ensureCertificatesFolder(const fs::path& projectDir) {
    const fs::path folder = certificatesFolder(projectDir);
    std::error_code ec;
    if (fs::is_directory(folder, ec)) return;
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder)) throw Error(lang::say(6410, {quoted(folder), ec.message()}));
}

std::optional<std::string> importCertificate(const fs::path& projectDir, const fs::path& chosen, Dialogs& dialogs) {
    ensureCertificatesFolder(projectDir);
    std::error_code ec;
    if (!fs::is_regular_file(chosen, ec)) return std::nullopt;

    const fs::path name = chosen.filename();
    const fs::path target = certificatesFolder(projectDir) / name;
    // The copy goes into the project only: a Certificates folder or an
    // entry of it that is a symbolic link leading elsewhere would have the
    // copy replace a file outside it.
    for (const fs::path& entry : {certificatesFolder(projectDir), target})
        if (const auto outside = resolvedOutside(entry, projectDir))
            throw Error(lang::say(6411, {quoted(entry), quoted(*outside)}));
    // Already in the folder: the target is the very file that was picked
    // (the file system decides, so letter case, links and "..": whatever
    // the system itself treats as the same file).
    // A target that cannot be looked at is reported, never replaced unasked.
    const bool targetExists = fileExists(target);
    if (targetExists && fs::equivalent(chosen, target, ec)) return name.string();

    if (targetExists && dialogs.askYesNoCancel(lang::Msg(kCertificateOverwriteQuestion)) != Answer::Yes)
        return std::nullopt;
    writeFileAtomic(target, readRegularFileBytes(chosen), fs::perms::owner_read | fs::perms::owner_write);
    return name.string();
}

} // namespace tessivor::params
