// The suppliers' workbooks of "Mail To China": one per supplier with the reminder of the others,
// the copy without prices, the mail jobs, and the messages for unknown suppliers.
#include "chainbill/workbooks.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "chainbill/chainbill_testsupport.h"
#include "chainbill/notice.h"
#include "platform/settings/settings.h"
#include "platform/sheet/xlsx_testsupport.h"
#include "platform/values/golden_testsupport.h"
#include "platform/xbase/table.h"

using namespace xq::chainbill;
using xq::chainbill::testing::ChainRoot;
namespace fs = std::filesystem;

namespace {

void expectGolden(const std::string& name, const std::string& text) {
    xq::testkit::expectGoldenFile(fs::path(XQ_SOURCE_DIR) / "chainbill" / "testdata" / name, text);
}

std::vector<fs::path> jobsIn(const fs::path& dir) {
    std::vector<fs::path> out;
    if (!fs::exists(dir)) return out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".fax") out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

std::string slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

TEST(ChainWorkbooks, TwoSuppliersWithRemindersAndACopyWithoutPrices) {
    ChainRoot root;
    root.customer("600001", "Alpha Music");
    for (auto [code, sup, price] : {std::tuple{"GT-1", "12", 7.5}, std::tuple{"GT-2", "34", 3.25}})
        root.add("artikel", {{"ARTCODE", xq::Value(code)}, {"ARTGRP", xq::Value("040")}, {"LIEFERANT", xq::Value(sup)},
                             {"BEZ", xq::Value(std::string("Guitar ") + code)}, {"IMPPREISLW", xq::Value(price, 10, 4)},
                             {"IMPCURR", xq::Value("RMB")}});
    root.supplier("012", "sales@twelve.example");
    root.supplier("034", "sales@thirtyfour.example");
    {
        auto t = xq::xbase::Table::open(root.path() / "liefer.dbf", {});
        t->goBottom();
        t->lockRecord();
        t->put(t->field("CP_NOPRICE"), xq::Value("noprice@thirtyfour.example"));
        t->commit();
        t->unlock();
    }
    root.order("600001", "000101", {{"GT-1", 10, 60, "012", "040", "00010101"}, {"GT-2", 20, 20, "034", "040", "00010102"}}, true);
    {
        auto t = xq::xbase::Table::open(root.path() / "fx_pos.dbf", {});
        for (t->goTop(); !t->eof(); t->skip()) {
            t->lockRecord();
            t->put(t->field("MBOX_QTY"), xq::Value(2.0, 6, 0));
            t->put(t->field("MB_VOLUME"), xq::Value(0.25, 8, 3));
            t->put(t->field("MB_WEIGHT"), xq::Value(12.0, 8, 3));
            t->commit();
            t->unlock();
        }
    }
    xq::settings::setCurrent(xq::settings::Settings(xq::settings::IniFile::parse(
        "[chainbill]\nsender = export@xq.example\ncontact = Anna Berg\ncompany = XQ Musik GmbH\nphone = +49 1\nfax = +49 2\n")));
    NoticeHook old = setNoticeHook([](const std::string&, double) {});
    ChainBill& cb = root.start();
    std::vector<std::string> asked;
    EXPECT_FALSE(DOMAIL2CHN(cb, "000101", [&](const std::string& t) {
        asked.push_back(t);
        return false;
    }));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(DOMAIL2CHN(cb, "000101", [](const std::string&) { return true; }));
    setNoticeHook(old);
    xq::settings::setCurrent(xq::settings::Settings());
    for (const char* f : {"00010112.xlsx", "00010134.xlsx", "00010134_npr.xlsx"})
        EXPECT_TRUE(fs::exists(root.path() / "faxe" / (std::string("000101") + (f + 6)))) << f;
    expectGolden("workbook_012.xml", xq::sheet::testing::zipEntry(root.path() / "faxe" / "00010112.xlsx", "xl/worksheets/sheet1.xml"));
    expectGolden("workbook_034_npr.xml",
                 xq::sheet::testing::zipEntry(root.path() / "faxe" / "00010134_npr.xlsx", "xl/worksheets/sheet1.xml"));
    auto jobs = jobsIn(root.path() / "fax");
    ASSERT_EQ(jobs.size(), 3u);
    expectGolden("supplier_mail.fax", slurp(jobs[0]));
    EXPECT_NE(slurp(jobs[2]).find("@@NRL noprice@thirtyfour.example"), std::string::npos);
    EXPECT_EQ(root.records("fx_head", {"MAIL2CHN"}).front(), "MAIL2CHN=20261217");
}

}  // namespace
