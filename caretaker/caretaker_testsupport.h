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
    std::filesystem::path us() const { return data() / "XQ_US"; }
    // Everything the revenue, last-call and article steps of the domestic and US data sets read,
    // empty but for the configuration records with their rates: the order-line tables of the
    // domestic, branch and US data sets, chain-sale positions, purchase orders, the call table, and
    // article tables of the catalogue's layout (the dictionary's article index then keys on it).
    void addMarketTables() const;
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

// Appends a record to a table (opened shared): C fields as given, N through their number, D as
// YYYYMMDD, L "T" for true. Returns its record number.
uint32_t addRecord(const std::filesystem::path& table,
                   std::initializer_list<std::pair<const char*, std::string>> values, bool deleted = false);
// A field of a record as text: C trimmed, N as Str() without padding, D as YYYYMMDD, L "T"/"F".
std::string fieldOf(const std::filesystem::path& table, uint32_t recno, const char* field);
// Creates an empty table with the catalogue's layout of `layout` (replacing it).
void createLike(const std::filesystem::path& table, const char* layout);

// Records of a table, deleted ones included.
uint32_t recordCount(const std::filesystem::path& table);

// Another process that holds a table open (shared) for as long as this object lives, as a user of
// the order desk would. `holding()` is false when that process could not open it. The other
// process ends when this object is destroyed, and by itself after 30 seconds, so a failing test
// never waits for it forever.
class HeldElsewhere {
public:
    explicit HeldElsewhere(const std::filesystem::path& table);
    ~HeldElsewhere();
    HeldElsewhere(const HeldElsewhere&) = delete;
    HeldElsewhere& operator=(const HeldElsewhere&) = delete;

    bool holding() const { return holding_; }
    // Lets the other process go and waits for it; true when it held the table and ended cleanly.
    bool release();

private:
    int pid_ = -1;
    int releaseFd_ = -1;
    bool holding_ = false;
};

}  // namespace xq::caretaker::testing
