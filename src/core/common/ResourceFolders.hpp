#pragma once
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace tessivor {

// The folders a read-only resource (a language file, a flag picture, the
// firmware image) is looked up in, in order: the user's own folder first,
// then the one installed with the program (app::ProgramFolders gives them).
// A portable build has only its own folder. Never made from a folder
// silently: a call that passes one folder says so.
class ResourceFolders {
public:
    explicit ResourceFolders(std::filesystem::path only) : folders_{std::move(only)} {}
    explicit ResourceFolders(std::vector<std::filesystem::path> folders) : folders_(std::move(folders)) {}

    const std::vector<std::filesystem::path>& folders() const { return folders_; }

    // `name` in the first folder that holds it as a regular file (a link
    // to one counts); nothing when no folder does. Each call looks at the
    // folders afresh: nothing is scanned or kept ahead of time.
    std::optional<std::filesystem::path> find(std::string_view name) const;

private:
    std::vector<std::filesystem::path> folders_;
};

} // namespace tessivor
