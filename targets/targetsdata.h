#pragma once
// The data of the sales-target program: one export customer's revenue per master group or plain
// article group for the year before last, the last and the current year, the open orders, and the
// targets set for the current year; the master groups with their member groups and the display
// order of the groups.
//
// The customer's revenue table and the article-group work list are built in memory at every start
// (two users on one customer never meet on a work file). Only `xtargets`, `buy_map` and the sort
// numbers in `atgrpneu` are kept. Appends go through NETADDREC, changes of existing records through
// the waiting record lock; new master numbers and new targets are taken under the file lock of
// their table, looking again there first, so two users never get one number or two targets for
// one customer and group.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/statistics.h"
#include "targets/fields.h"
#include "platform/values/date.h"
#include "platform/xbase/session.h"
#include "platform/xbase/table.h"

namespace xq::targets {

// The argument "<kdnr6><NAME1>": nullopt when it is shorter than six characters.
struct Customer {
    std::string kdnr;
    std::string name;
};
std::optional<Customer> parseArgument(const std::string& arg);

// The percentage between two values: 100 when b is 0, else a * 100 / max(1, b) - 100.
double NMAKEDIFF(double a, double b);

// A row of the customer's revenue table. Amounts in cents, summed exactly while the table is
// built and then taken to whole euros, as they are shown.
struct RevenueRow {
    std::string artgrp;       // article group or master number
    std::string sfeld;        // sort number
    std::string agname;       // name shown
    int64_t toVvj = 0, toVorj = 0, toLfdj = 0, kdBos = 0;   // cents
    double target = 0;        // whole euros
    uint32_t targetId = 0;    // record of the target in xtargets; 0 = none
};

// {row group, sort number, name} of a group.
struct GroupRowValues {
    std::string group, sfeld, name;
};

// A group of the article-group work list.
struct WorkGroup {
    std::string artgrp, name, sfeld;
    bool mpfl = false;        // member of a master group
};

// An entry of the sort list or of the target choice list.
struct SortEntry {
    std::string group;        // group or master number
    std::string name;
    int sort = 0;
    std::string master;       // master number for a master group, else empty
};

// A master group head or member record.
struct MapRecord {
    uint32_t recno = 0;
    std::string artgrp, master, descr, sfeld;
};

// Durations of the six build steps ("HH:MM:SS").
struct BuildTimes {
    std::vector<std::string> steps;
};

class TargetsData {
public:
    TargetsData(std::filesystem::path folder, Customer customer, xq::Date today = xq::Date::today());
    ~TargetsData();

    // Opens the tables (creating xtargets and buy_map with their tags when missing), reads the
    // work list and the rates. false: error() says why.
    bool LDBSTART();
    const std::string& error() const { return error_; }
    void close();
    // The statistics rates: the rate history's last record, zero rates from the configuration
    // record.
    void GETKURSE();
    const common::StatisticsRates& rates() const { return rates_; }
    // Whether the customer exists among the export customers.
    bool customerExists();

    const Customer& customer() const { return customer_; }
    int year() const { return today_.year(); }
    xbase::Table& targetsTable() { return *tgt_; }
    xbase::Table& mapTable() { return *map_; }
    xbase::Table& groupsTable() { return *ag_; }

    // ---- revenue table ---------------------------------------------------------------------------------
    GroupRowValues AGETGRPMAP(const std::string& group);
    double NGETTARGET(const std::string& group, uint32_t& targetId);
    // Builds the rows (display order: sort number); the durations of the six steps in *times.
    void KDARTGRPUMS(BuildTimes* times = nullptr);
    std::vector<RevenueRow>& rows() { return rows_; }
    // Totals of the amount columns (cents; target in euros).
    RevenueRow totals() const;
    // The timing line appended to Log/Target_TimeTest.log.
    std::string timingLine(const BuildTimes& t, const std::string& sinceStart, const std::string& userWhole,
                           const std::string& now) const;
    void writeTimingLog(const BuildTimes& t, const std::string& sinceStart, const std::string& userWhole);

    // ---- groups ---------------------------------------------------------------------------------------
    std::vector<WorkGroup>& workGroups() { return work_; }
    std::vector<MapRecord> heads();
    std::vector<MapRecord> members(const std::string& master);
    std::string CGETAGNAME(const std::string& group) const;
    bool LISINGRP(const std::string& group);
    std::string CGETNEWMASTERNO();   // "" after A99
    std::string CNEWSORTFELD();
    // A new master group; the number, or "" with *why (empty name, no number left, given up).
    std::string MAKENEWGRP(const std::string& name, std::string* why = nullptr);
    bool GRP2GRP(const std::string& group, const MapRecord& head);
    bool DELGRPFROMGRP(const MapRecord& member);
    bool DELETEGRP(const MapRecord& head);
    // The members' sort numbers into BUY_SORT of their article groups (closing the grouping).
    void writeMemberSorts();
    std::vector<SortEntry> AGETARTGRPS();
    bool WRITE2DB(const std::vector<SortEntry>& list);

    // ---- targets -------------------------------------------------------------------------------------
    // Sets the target of a row (new value >= 0); returns the old target. The row's TARGET and
    // TARGET_ID follow.
    double NEDITTARGET(RevenueRow& row, double newTarget);
    // The groups and master groups without a stored target, in sort order.
    std::vector<SortEntry> AGETKDTARGETS();
    // The customer's stored target of the group, 0 when none.
    double NGETKDTGT(const std::string& group);
    // Stores a new target for an entry of the choice list; the revenue row follows (appended when
    // missing). The record number, 0 when given up.
    uint32_t storeNewTarget(const SortEntry& entry, double target);
    // Deletes the row's target; the deleted value (0 when none).
    double NDELTARGET(RevenueRow& row);

private:
    void readWork();
    std::optional<MapRecord> head(const std::string& master);
    void sortRows();
    RevenueRow& rowFor(const GroupRowValues& v);
    uint32_t findTarget(const std::string& group);
    uint32_t putTarget(const std::string& group, double target);

    std::filesystem::path folder_;
    Customer customer_;
    xq::Date today_;
    std::string error_;
    xbase::Session s_;
    xbase::Table* tgt_ = nullptr;
    xbase::Table* map_ = nullptr;
    xbase::Table* ag_ = nullptr;
    std::optional<TableHandles> f_;   // set by LDBSTART
    common::StatisticsRates rates_;
    std::vector<WorkGroup> work_;
    std::vector<RevenueRow> rows_;
};

// SHIFTENTRY: moves entry `index` of the list (0 top, 1 up, 2 down, 3 bottom) after numbering the
// entries 1..n in their order; the list is re-sorted. Returns the entry's new index.
int SHIFTENTRY(int direction, std::vector<SortEntry>& list, int index);

// Three digits with leading zeros.
std::string sortNumber(int n);

}  // namespace xq::targets
