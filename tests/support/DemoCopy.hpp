#pragma once
// A copy of the example project examples/demo in a fresh folder, whose
// files a test may change a text at a time.
#include "TempDir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace tessivor::test {

// tests/data sits two levels below the repository root.
inline const std::filesystem::path kDemoProject =
    std::filesystem::path(TESSIVOR_TEST_DATA).parent_path().parent_path() / "examples" / "demo";

struct DemoCopy {
    TempDir dir;
    DemoCopy() { std::filesystem::copy(kDemoProject, dir.path(), std::filesystem::copy_options::recursive); }
    std::string path() const { return dir.path().string(); }
    // Replaces the first `from` in `file` by `to`.
    void replace(const char* file, const std::string& from, const std::string& to) {
        std::string text = readFile(dir / file);
        const std::size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        writeFile(dir / file, text.replace(at, from.size(), to));
    }
};

} // namespace tessivor::test
