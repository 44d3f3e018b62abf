#pragma once
// A small data root for chainbill's tests: every table of its list made from the layouts, a few
// customers, articles, groups and suppliers, the configuration records, and boxes answered by a
// script that records what they said.
#include <QString>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "chainbill/chainbill.h"
#include "common/records_testsupport.h"
#include "platform/values/temp_folder_testsupport.h"
#include "platform/values/value.h"
#include "platform/winui/msgbox.h"

namespace xq::chainbill::testing {

using common::testing::Fields;

class ChainRoot {
public:
    ChainRoot();
    ~ChainRoot();
    const std::filesystem::path& path() const { return dir_.path(); }

    // Records added before start(), without index files (start() builds them).
    void add(const std::string& table, const Fields& record);
    // Rewrites fields of the records of `table` whose `key` field holds `value` (before start()).
    void change(const std::string& table, const char* key, const std::string& value, const Fields& fields);
    void customer(const std::string& kdnr, const std::string& name, int dispColor = 0);
    void article(const std::string& code, const std::string& group, const std::string& supplier, double price4,
                 double packsize = 10, double volume = 0.1, double weight = 5, int minFob = 0, double price16 = 0);
    void group(const std::string& group, bool autoJunior);
    void supplier(const std::string& lfnr, const std::string& email);
    // A stored order with lines {article, qty, price}; `sent` sets MAIL2CHN.
    struct Line {
        Line(std::string a, double q, double p, std::string lf = "001", std::string g = "001", std::string id = "")
            : artnr(std::move(a)), qty(q), price(p), lfnr(std::move(lf)), artgrp(std::move(g)), recId(std::move(id)) {}
        std::string artnr;
        double qty;
        double price;
        std::string lfnr;
        std::string artgrp;
        std::string recId;
    };
    void order(const std::string& kdnr, const std::string& poNo, const std::vector<Line>& lines, bool sent = false,
               bool credit = false, const std::string& invNo = "", double valEuro = 0);

    // Builds the index files and starts the program's tables (user DEM, fixed clock).
    ChainBill& start(const std::string& user = "DEM");
    ChainBill& cb() { return *cb_; }

    // Boxes: each is recorded as "title|text|buttons"; answered from the queue of button indexes,
    // else with its default.
    std::vector<std::string> boxes;
    std::deque<int> answers;

    // Every record of a table (deleted ones hidden) as name=value lines, read through a fresh open.
    std::vector<std::string> records(const std::string& table, const std::vector<std::string>& fields) const;

private:
    xq::testkit::TempFolder dir_{"chainbill"};
    std::unique_ptr<ChainBill> cb_;
    winui::MessageHook previous_;
};

// The whole content of a file.
std::string slurp(const std::filesystem::path& p);
// The files of a folder with the extension `ext` (".fax"), sorted; none when the folder is missing.
std::vector<std::filesystem::path> filesIn(const std::filesystem::path& dir, const std::string& ext);
// Compares with the golden file of that name in chainbill/testdata.
void expectGolden(const std::string& name, const std::string& text);

}  // namespace xq::chainbill::testing
