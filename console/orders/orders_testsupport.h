#pragma once
// An order desk of a build on the in-memory screen for the order tests: a temporary data folder
// with the tables the order screens use, created from the catalogue's layouts and opened with
// every index the build's catalogue lists, the user's record current in SEC and the
// configuration record in CNF.
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "common/records_testsupport.h"
#include "console/core/desk.h"
#include "platform/textui/memory_backend.h"
#include "platform/textui/screen.h"
#include "platform/values/temp_folder_testsupport.h"

namespace xq::orders::testing {

// Records from field lists (common test support): addRecord() appends one, setFields() changes the current one.
using common::testing::addRecord;
using common::testing::FieldValues;
using common::testing::setFields;

struct UserSpec {
    const char* code = "ABC";
    const char* vknr = "11";
    bool auDelete = true;
    bool auPreis = false;
};

class OrderDesk {
public:
    explicit OrderDesk(std::string_view program = "deskhome", std::string_view ini = {}, UserSpec user = {},
                       Date today = Date::fromYmd(2024, 1, 15));
    ~OrderDesk();

    xq::testkit::TempFolder dir{"orders"};
    tui::MemoryBackend backend{43, 80};
    tui::Screen screen{backend};
    std::unique_ptr<desk::Desk> desk;
    desk::Desk& d() { return *desk; }
    xbase::Table& area(std::string_view alias) { return desk->session.area(alias); }
    std::filesystem::path data() const { return dir.path() / "data"; }

    // Closes every table and opens them again (a forked child must not share its parent's locks).
    void reopen();

    // A customer (KD stays on it) and an article (ART stays on it).
    void addCustomer(FieldValues values);
    void addArticle(FieldValues values);
    void selectCustomer(std::string_view kdnr);
    void selectArticle(std::string_view code);
    // Field values of the article with the code.
    double articleNum(std::string_view code, const char* field);
    // Makes the table of `alias` again, empty, in its layout without `field`, and opens it again
    // with its indexes: a data set whose table lacks the field. The field must be in no key.
    void dropField(std::string_view alias, std::string_view field);
    // Runs `f` until it ends or waits for a key the script does not hold; true when it waited.
    template <typename F>
    bool runUntilWaiting(F&& f) { return tui::runUntilWaiting(std::forward<F>(f)); }
    std::string text() const { return screen.dump(); }

private:
    void openTables();
};

}  // namespace xq::orders::testing
