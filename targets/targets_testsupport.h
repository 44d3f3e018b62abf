#pragma once
// A small data root for the sales-target tests: the program's tables made from the layouts with
// their index files, and records added in code.
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/records_testsupport.h"
#include "platform/values/temp_folder_testsupport.h"
#include "platform/values/value.h"
#include "targets/targetsdata.h"

namespace xq::targets::testing {

using common::testing::Fields;

class TargetRoot {
public:
    TargetRoot();
    const std::filesystem::path& path() const { return dir_.path(); }
    void add(const std::string& table, const Fields& record);
    void customer(const std::string& kdnr, const std::string& name);
    void group(const std::string& artgrp, const std::string& name, const std::string& buySort);
    void member(const std::string& artgrp, const std::string& master, const std::string& descr, const std::string& sfeld);
    void line(const std::string& table, const std::string& kdnr, const std::string& artgrp, double amount,
              const std::string& curr, xq::Date fakt, const std::string& faktNr = "");
    void chain(const std::string& kdnr, const std::string& artgrp, double valEuro, xq::Date inv);
    void target(const std::string& kdnr, const std::string& artgrp, double target);
    void rates(double usd);
    // Builds the index files and starts the tables for the customer.
    std::unique_ptr<TargetsData> open(const std::string& kdnr, const std::string& name, xq::Date today);

private:
    void buildIndexes();
    xq::testkit::TempFolder dir_{"targets"};
    bool indexed_ = false;
};

}  // namespace xq::targets::testing
