#include "console/lists/orderdocs/orderdocs.h"

#include <gtest/gtest.h>

#include "console/lists/orderdocs/docs_testsupport.h"
#include "console/orders/order_screen.h"
#include "console/orders/orders.h"
#include "console/orders/invoice_journal.h"
#include "console/lists/document_hooks.h"
#include "platform/textui/keys.h"

namespace xq::lists {
namespace {

using testing::DocDesk;
namespace key = tui::key;

// Restores the call points the installation fills, so that other tests see them unset.
struct Installed {
    explicit Installed(desk::Desk& d) { installOrderDocuments(d); }
    ~Installed() {
        orders::orderHooks() = {};
        orders::invoiceHooks() = {};
        documentHooks() = {};
    }
};

TEST(OrderDocuments, EndOfAMarkingRunMailsTheConfirmation) {
    DocDesk od;
    od.standardWorld();
    Installed hooks(od.d());
    // "drucken", "erst markieren", mark both lines, End, "Email/Fax", the mail's message.
    od.screen.keyboard(std::vector<int>{'d', key::kEnter, key::kRight, key::kRight, key::kEnter, key::kSpace, key::kUp,
                                        key::kSpace, key::kEnd, key::kRight, key::kEnter, key::kEnter});
    ASSERT_TRUE(od.runUntilWaiting([&] { orders::KDAUFUNCS(od.d(), false); }));
    // The archiver is not configured here: its message, after the archive was written.
    EXPECT_NE(od.text().find("Das Programm 'confarchiver.exe' konnte nicht gefunden/gestartet werden."), std::string::npos)
        << od.text();
    std::string job = od.onlyJob();
    EXPECT_NE(job.find("@@AN einkauf@musikhaus.example"), std::string::npos);
    EXPECT_NE(job.find("A0001"), std::string::npos);
    EXPECT_NE(job.find("A0002"), std::string::npos);
    auto archived = od.archive();
    ASSERT_FALSE(archived.empty());
    EXPECT_EQ(archived.front()[0], "00000042");
    EXPECT_EQ(archived.front()[2], "DE");
}

// The run ends when the archiver's box is answered: no mark, no marking hint and no box are left on
// the order screen, which waits for the next key.
TEST(OrderDocuments, AfterTheMailAndTheArchiverBoxNoMarkIsLeftOnTheScreen) {
    DocDesk od;
    od.standardWorld();
    Installed hooks(od.d());
    // "drucken", "erst markieren", mark both lines, End, "Email/Fax", the mail's message, the
    // archiver's box
    od.screen.keyboard(std::vector<int>{'d', key::kEnter, key::kRight, key::kRight, key::kEnter, key::kSpace, key::kUp,
                                        key::kSpace, key::kEnd, key::kRight, key::kEnter, key::kEnter, key::kEnter});
    ASSERT_TRUE(od.runUntilWaiting([&] { orders::KDAUFUNCS(od.d(), false); }));
    EXPECT_EQ(od.text().find("│#"), std::string::npos) << od.text();
    EXPECT_EQ(od.text().find("markieren mit Leertaste"), std::string::npos) << od.text();
    EXPECT_EQ(od.text().find("confarchiver"), std::string::npos) << od.text();
    EXPECT_EQ(od.jobs().size(), 1u);
}

}  // namespace
}  // namespace xq::lists
