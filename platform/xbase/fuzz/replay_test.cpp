// Every input the fuzz harnesses once failed on, kept under crashes/<harness>/, and every seed
// (the reference files, the expression texts under seeds/expr/) runs through its harness again.
// A crash, a sanitizer report or a hang fails the test; an error the engine reports is fine.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/xbase/fuzz/harness.h"

namespace fs = std::filesystem;
using namespace xq::xbase::fuzz;

namespace {

const fs::path kHere = fs::path(XQ_SOURCE_DIR) / "platform/xbase/fuzz";

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<fs::path> filesIn(const fs::path& dir) {
    std::vector<fs::path> out;
    if (fs::is_directory(dir))
        for (const auto& e : fs::directory_iterator(dir))
            if (e.is_regular_file()) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

bool run(const Harness& h, const fs::path& input) {
    const std::string bytes = readAll(input);
    return h.run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

class Replay : public ::testing::TestWithParam<Harness> {};

// The reference files are sound: each harness reads them without an error, so a harness that
// stopped reaching the engine shows here.
TEST_P(Replay, ReferenceFilesReadWithoutError) {
    for (const std::string& seed : GetParam().seeds) EXPECT_TRUE(run(GetParam(), referenceDir() / seed)) << seed;
}

TEST_P(Replay, KeptInputsRunThrough) {
    for (const fs::path& p : filesIn(kHere / "crashes" / GetParam().name)) {
        SCOPED_TRACE(p.string());
        run(GetParam(), p);
    }
    for (const fs::path& p : filesIn(kHere / "seeds" / GetParam().name)) {
        SCOPED_TRACE(p.string());
        run(GetParam(), p);
    }
}

INSTANTIATE_TEST_SUITE_P(Harnesses, Replay, ::testing::ValuesIn(harnesses()),
                         [](const ::testing::TestParamInfo<Harness>& i) { return std::string(i.param.name); });

}  // namespace
