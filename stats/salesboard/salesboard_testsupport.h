#pragma once
// A small data root for the sales statistics' tests: the tables made from the catalogue's layouts,
// lines added by hand, the index files built from the catalogue's definitions.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/statistics.h"
#include "platform/values/date.h"
#include "platform/values/temp_folder_testsupport.h"
#include "platform/xbase/session.h"
#include "stats/salesboard/building.h"

namespace xq::salesboard::testing {

struct Line {
    std::string kdnr;
    std::string vknr;
    std::string artgrp;
    double gesamt = 0;
    std::string curr = "EUR";
    Date aufVom;
    Date faktDatum;
    bool provision = true;
    double anz = 1;
};

struct ChainLine {
    std::string custId;
    std::string artgrp;
    double valEuro = 0;
    Date subDate, invDate;
    std::string salesArea = "5";
};

struct User {
    std::string code, vknr, fullName;
    long rights = 0;
};

class StatsRoot {
public:
    StatsRoot();
    const std::filesystem::path& root() const { return root_; }

    // Lines of a table of the catalogue "salesboard" by alias (AUF, POVJ, AUFUK, XAUF, XPOVJ, ...).
    void lines(const std::string& alias, const std::vector<Line>& lines);
    void chain(const std::vector<ChainLine>& lines);
    void users(const std::vector<User>& users);
    void mapGroup(const std::string& artgrp, const std::string& master, const std::string& descr,
                  const std::string& sfeld);
    void group(const std::string& artgrp, const std::string& name, const std::string& sfeld, bool noStat = false);
    void customer(const std::string& kdnr, const std::string& name, const std::string& nation);
    // Creates every table of the list that is still missing and builds every index file.
    void finish();
    // Replaces a table by an empty one without `field`, its index files removed (finish() builds
    // them again).
    void makeWithout(const std::string& alias, const std::string& field);

    xbase::Session session;
    common::GroupLookups lookups;   // read by finish()
    common::StatisticsRates rates{2, 25, 4, 1.25, 0.8, 8};
    RunContext context();

private:
    std::unique_ptr<xbase::Table> open(const std::string& alias);

    testkit::TempFolder folder_{"salesboard"};
    std::filesystem::path root_;
};

}  // namespace xq::salesboard::testing
