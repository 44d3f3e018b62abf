#pragma once
// Golden files of the tests: the bytes a test made are compared with a file kept beside the code;
// with XQ_UPDATE_GOLDEN=1 in the environment the file is written instead (and the test passes), so
// that an intended change of output is one run and a review of the diff.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace xq::testkit {

inline bool updatingGolden() {
    const char* u = std::getenv("XQ_UPDATE_GOLDEN");
    return u && std::string(u) == "1";
}

inline void expectGoldenFile(const std::filesystem::path& file, const std::string& bytes) {
    if (updatingGolden()) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
        return;
    }
    std::ifstream in(file, std::ios::binary);
    ASSERT_TRUE(in) << "golden file missing: " << file << " (XQ_UPDATE_GOLDEN=1 writes it)";
    std::string want((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(bytes, want) << "golden file " << file.filename() << " differs (XQ_UPDATE_GOLDEN=1 rewrites it)";
}

}  // namespace xq::testkit
