#include "ParGenTool.hpp"

#include "params/ParGen.hpp"
#include "params/ParGenChecks.hpp"

namespace tessivor::cli {

namespace fs = std::filesystem;

namespace {
// Missing is no failure: the image compiler then uses its own defaults.
const FileOutcome kMissing{true, "missing"};

bool present(const fs::path& file) {
    std::error_code ec;
    return fs::exists(file, ec);
}
} // namespace

FileOutcome checkParGen(const fs::path& projectDir) {
    const fs::path file = projectDir / "ParGen.xml";
    if (!present(file)) return kMissing;
    const params::ParGenValues values = params::loadParGen(file);
    if (const auto refusal = params::Controllo_Dati(values)) return {false, refusal->text};
    return {true, "OK"};
}

FileOutcome resaveParGen(const fs::path& projectDir) {
    const fs::path file = projectDir / "ParGen.xml";
    if (!present(file)) return kMissing;
    const params::ParGenValues values = params::loadParGen(file);
    if (const auto refusal = params::Controllo_Dati(values)) return {false, refusal->text};
    params::saveParGen(values, file);
    return {true, "saved"};
}

} // namespace tessivor::cli
