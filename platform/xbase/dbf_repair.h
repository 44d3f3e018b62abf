#pragma once
// Setting a lying table header right: the header length and the record count, taken from the field
// descriptors and the file's size, and only when the file leaves no doubt what they must be.
#include <cstdint>
#include <filesystem>
#include <string>

namespace xq::xbase {

struct HeaderRepair {
    bool changed = false;
    bool alreadySound = false;   // the header fits the file as it is: nothing to change
    uint16_t oldLength = 0, newLength = 0;
    uint32_t oldCount = 0, newCount = 0;
    std::string why;   // when nothing was changed: the reason
};

// Opens the table alone (TableInUseError while anyone has it open) and finds the header lengths the
// writers leave for its fields (the terminator and at most one byte after it, plus the back-link
// block of the Visual FoxPro versions). When exactly one of them makes every record start with a
// blank or '*' and leaves whole records up to the end-of-file byte, header length and count are set
// to it and to the records the file holds; no other byte changes. Otherwise nothing is written and
// `why` says why. Throws XbaseError when the file is no table at all.
HeaderRepair repairHeader(const std::filesystem::path& table);

}  // namespace xq::xbase
