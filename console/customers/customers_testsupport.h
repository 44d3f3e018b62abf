#pragma once
// Small customer data folders for the tests: a temporary folder, the customer table with its eight
// index files attached as the order desk attaches them, and customers made from field lists.
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "common/records_testsupport.h"
#include "console/core/desk.h"
#include "console/customers/customer_layout.h"
#include "platform/textui/memory_backend.h"
#include "platform/textui/screen.h"
#include "platform/values/temp_folder_testsupport.h"
#include "platform/xbase/session.h"

namespace xq::customers::testing {

using TempFolder = xq::testkit::TempFolder;

// Creates kunden.dbf (when missing) in `dir` and opens it as KD in `s` with the plain family as
// orders 1-4 (restrictedFirst = false) or the family without blocked-and-hidden customers first.
xbase::Table& openCustomers(xbase::Session& s, const std::filesystem::path& dir, bool restrictedFirst = true,
                            LayoutVariant v = LayoutVariant::Home);

// Creates kd_telnr.dbf (when missing) and opens it as TEL with its customer-number order.
xbase::Table& openContacts(xbase::Session& s, const std::filesystem::path& dir);

// Records from field lists (common test support): addRecord() appends one, setFields() changes the current one.
using common::testing::addRecord;
using common::testing::FieldValues;
using common::testing::setFields;

}  // namespace xq::customers::testing

// ---- an order desk on the in-memory screen with the customer tables open -----------------------------------

namespace xq::customers::testing {

struct UserSpec {
    const char* code = "ABC";
    const char* fullName = "Anna Beispiel";
    bool kdEdit = true;
    bool kdZahlart = true;
    const char* vkbnrDe = "";
    const char* vkbnrAt = "";
    int kdClass = 9;
    int kdOnly = 0;
};

// A desk of a build on a 43 x 80 memory screen, its data folder a temporary folder with the
// customer table (KD), the users table (SEC, on the user's record), the configuration record (CNF,
// pick-up folder "g:\\david\\fax\\" mapped to <folder>/pickup) and the contacts (TEL).
class TestDesk {
public:
    explicit TestDesk(std::string_view program = "deskhome", std::string_view ini = {}, UserSpec user = {});
    ~TestDesk();

    TempFolder dir;
    tui::MemoryBackend backend{43, 80};
    tui::Screen screen{backend};
    std::unique_ptr<desk::Desk> desk;
    desk::Desk& d() { return *desk; }
    xbase::Table& kd() { return desk->session.area("KD"); }
    std::filesystem::path pickup() const { return dir.path() / "pickup"; }

    // Adds a user without touching the current user's position.
    void addUser(const UserSpec& u);
    // Runs `f` until it ends or waits for a key the script does not hold; true when it waited.
    template <typename F>
    bool runUntilWaiting(F&& f) { return tui::runUntilWaiting(std::forward<F>(f)); }
    // The whole screen as text.
    std::string text() const { return screen.dump(); }
};

}  // namespace xq::customers::testing
