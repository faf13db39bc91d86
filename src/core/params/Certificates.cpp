#include "params/Certificates.hpp"

#include "app/ProjectFiles.hpp"
#include "common/AtomicFile.hpp"
#include "common/Error.hpp"
#include "common/FileGuard.hpp"
#include "common/Paths.hpp"

namespace tessivor::params {

namespace fs = std::filesystem;

fs::path certificatesFolder(const fs::path& projectDir) { return app::ProjectFiles(projectDir).certificates(); }

void ensureCertificatesFolder(const fs::path& projectDir) {
    const fs::path folder = certificatesFolder(projectDir);
    std::error_code ec;
    if (fs::is_directory(folder, ec)) return;
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder))
        throw Error("Cannot create the folder " + quoted(folder) + ": " + ec.message());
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
            throw Error("Cannot write \"" + entry.string() + "\": it is a symbolic link to \"" + outside->string() +
                        "\", outside the project folder");
    // Already in the folder: the target is the very file that was picked
    // (the file system decides, so letter case, links and "..": whatever
    // the system itself treats as the same file).
    // A target that cannot be looked at is reported, never replaced unasked.
    const bool targetExists = fileExists(target);
    if (targetExists && fs::equivalent(chosen, target, ec)) return name.string();

    if (targetExists && dialogs.askYesNoCancel(std::string(kCertificateOverwriteQuestion)) != Answer::Yes)
        return std::nullopt;
    writeFileAtomic(target, readRegularFileBytes(chosen), fs::perms::owner_read | fs::perms::owner_write);
    return name.string();
}

} // namespace tessivor::params
