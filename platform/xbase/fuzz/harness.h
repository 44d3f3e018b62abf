#pragma once
// Fuzz harnesses of the table engine: one per reader (DBF, DBT, FPT, NTX, CDX) and one for the
// expression compiler.
//
// A harness takes one input (the bytes of a file of its kind, or an expression text), puts it in a
// folder of its own beside copies of the reference tables and reads it as the programs and xqdb do:
// xqdb info, dump, check, pack and reindex, the index cursors both ways, memo blocks one by one.
// An error the engine reports (XbaseError, ExprError, a non-zero xqdb status) is the right answer to
// a damaged input. A crash, a sanitizer report, a hang or output beyond OutputBound is a finding.
//
// fuzz_main.cpp makes each harness a libFuzzer program (the fuzz preset); replay_test.cpp feeds
// the reference files and the inputs kept under crashes/<harness>/ to all of them in the tests.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace xq::xbase::fuzz {

// Each returns true when the engine read the input without reporting an error.
bool readDbf(const uint8_t* data, size_t size);
bool readDbt(const uint8_t* data, size_t size);
bool readFpt(const uint8_t* data, size_t size);
bool readNtx(const uint8_t* data, size_t size);
bool readCdx(const uint8_t* data, size_t size);
bool compileExpr(const uint8_t* data, size_t size);

struct Harness {
    const char* name;   // as in the program names xq_fuzz_<name> and the folders crashes/<name>
    bool (*run)(const uint8_t* data, size_t size);
    std::vector<std::string> seeds;   // reference files (beside the other reference files)
};
const std::vector<Harness>& harnesses();

// The folder of the reference files.
std::filesystem::path referenceDir();

}  // namespace xq::xbase::fuzz
