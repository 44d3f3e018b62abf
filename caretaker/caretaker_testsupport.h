#pragma once
// A program folder for maintenance tests: XQ93\ with the domestic configuration record and a data
// dictionary over a few small tables, Frisch_LOG\, a mail folder, and the settings naming them.
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/settings/settings.h"
#include "platform/values/temp_folder_testsupport.h"

namespace xq::caretaker::testing {

class ProgramFolder : public testkit::TempFolder {
public:
    ProgramFolder();
    std::filesystem::path data() const { return path() / "XQ93"; }
    std::filesystem::path mail() const { return path() / "mail"; }
    std::filesystem::path attachments() const { return path() / "attach"; }
    std::filesystem::path logs() const { return path() / "Frisch_LOG"; }
    // The settings of a run from this folder ("G:\BRELTON\" mapped onto it).
    settings::Settings settings(const std::string& extra = {}) const;
};

// A data dictionary in `folder`: KUNDEN (NTX, two indexes, one with FOR, record 2 deleted),
// ARTIKEL (CDX, one tag, unique), CALLS (NTX, not packed, record 1 deleted), EMPTYCDX (CDX without
// xq_idx rows, an old .cdx lying beside it).
void makeDictionary(const std::filesystem::path& folder);

// Sets a character or logical field of record `recno` ("T" for true), the table opened exclusive.
void setField(const std::filesystem::path& table, uint32_t recno, const char* field, const std::string& value);
// Marks records from..lastRec deleted.
void deleteFrom(const std::filesystem::path& table, uint32_t from);

// Records of a table, deleted ones included.
uint32_t recordCount(const std::filesystem::path& table);

}  // namespace xq::caretaker::testing
