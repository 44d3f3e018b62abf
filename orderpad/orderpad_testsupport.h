#pragma once
// A small demo root opened as the buyer DEM sees it, for the tests of the program: boxes answered
// by a hook (yes to every question unless a test says otherwise), the scripted mode on, a fixed
// day and time.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/fields.h"
#include "orderpad/orderpad.h"
#include "platform/values/temp_folder_testsupport.h"
#include "platform/winui/msgbox.h"

namespace xq::orderpad {

// The tests seed and check records by field name (the program reads and writes through the
// handles of orderpad/fields.h); a name the table lacks throws, naming table and field.
inline std::string text(const xbase::Table& t, std::string_view f) { return common::fieldTrim(t, f); }
inline double number(const xbase::Table& t, std::string_view f) { return common::fieldNum(t, f); }
inline Date date(const xbase::Table& t, std::string_view f) { return common::fieldDate(t, f); }
inline bool logical(const xbase::Table& t, std::string_view f) { return common::fieldFlag(t, f); }
inline void put(xbase::Table& t, std::string_view f, std::string_view v) { common::putText(t, f, v); }
inline void put(xbase::Table& t, std::string_view f, const char* v) { common::putText(t, f, v); }
inline void put(xbase::Table& t, std::string_view f, const std::string& v) { common::putText(t, f, v); }
inline void put(xbase::Table& t, std::string_view f, double v) { common::putNumber(t, f, v); }
inline void put(xbase::Table& t, std::string_view f, int v) { common::putNumber(t, f, v); }
inline void put(xbase::Table& t, std::string_view f, bool v) { common::putFlag(t, f, v); }
inline void put(xbase::Table& t, std::string_view f, Date v) { common::putDay(t, f, v); }

class OrderPadFixture : public ::testing::Test {
protected:
    xq::testkit::TempFolder root{"orderpad"};
    OrderPad p;
    winui::MessageHook previous;
    std::vector<std::string> asked;   // the texts of the boxes shown
    bool answerYes = true;

    void SetUp() override;
    void TearDown() override;

    // Contents of a file.
    static std::string slurp(const std::filesystem::path& file);
    // The job files in the demo's pick-up folder.
    std::vector<std::filesystem::path> jobs() const;
    // Compares with the golden file orderpad/testdata/<name>; XQ_UPDATE_GOLDEN=1 rewrites it.
    static void golden(const std::string& name, const std::string& content);
    // The first article of the supplier "01" in article order, made a known article: supplier
    // unit 10, price 5.00 EUR, 20 pieces per master box of 0.05 m3, texts with HTML characters.
    std::string knownArticle();
    // Puts lines (article, pieces) into the order work table for the supplier.
    void workLines(const std::string& lfnr, const std::vector<std::pair<std::string, double>>& lines);
    // Sets fields of a record of an open table (by alias), found by seek in an order.
    void change(const char* alias, const char* order, const std::string& key,
                const std::vector<std::pair<std::string, std::string>>& textFields,
                const std::vector<std::pair<std::string, double>>& numberFields = {});
};

}  // namespace xq::orderpad
