#pragma once
// A branch or US desk on the in-memory screen for the article screen tests: a temporary folder
// with the article, group, supplier, factor, dealer and user tables made from the catalogue's
// layouts and opened under the aliases the screens use; the user MKL with the rights of a case.
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/records_testsupport.h"
#include "console/core/desk.h"
#include "platform/textui/memory_backend.h"
#include "platform/textui/peek_backend_testsupport.h"
#include "platform/textui/screen.h"
#include "platform/values/temp_folder_testsupport.h"

namespace xq::branch::testing {

// Appends a record from a field list (common test support).
using common::testing::addRecord;
using common::testing::FieldValues;

using tui::testing::PeekBackend;

class ArticleDesk {
public:
    explicit ArticleDesk(std::string_view program);
    ~ArticleDesk();
    xq::testkit::TempFolder dir{"branch"};
    PeekBackend dev;
    tui::Screen screen{dev};
    std::unique_ptr<desk::Desk> desk;
    desk::Desk& d() { return *desk; }
    xbase::Table& area(std::string_view alias) { return desk->session.area(alias); }
    // Sets fields of the user's record (MKL) and stands on it.
    void rights(FieldValues values);
    // The text of the data window's row and columns (window row 0 = screen row 2, column 0 = 22).
    std::string data(int row, int col, int width) const;
    std::string colour(int row, int col) const;
};

}  // namespace xq::branch::testing
