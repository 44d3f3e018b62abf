#include "orderpad/tables.h"

#include <gtest/gtest.h>

#include "orderpad/orderpad_testsupport.h"

namespace fs = std::filesystem;

namespace xq::orderpad {
namespace {

class Startup : public OrderPadFixture {
protected:
    // A second start of the program in the same folder.
    StartResult startAs(const std::string& user, std::unique_ptr<OrderPad>& q) {
        q = std::make_unique<OrderPad>();
        q->settings = p.settings;
        q->paths = p.paths;
        q->workDir = p.workDir;
        return OPENDBF(*q, user);
    }
};

TEST_F(Startup, TheBuyerTheWorkTablesAndTheUserCode) {
    EXPECT_EQ(p.user, "DEM");
    EXPECT_NE(p.buyer, "Besteller");   // the full name from the users table
    for (const char* suffix : {"_POB", "_PO2", "_BST"}) EXPECT_TRUE(fs::exists(workTableFile(p, suffix))) << suffix;
    EXPECT_TRUE(p.area("TMP").exclusive());
    EXPECT_EQ(p.area("WRK").fields().size(), p.area("BP").fields().size());   // the layout of bestpos

    std::unique_ptr<OrderPad> q;
    StartResult none = startAs("", q);
    EXPECT_FALSE(none.ok);
    EXPECT_EQ(none.message, "Environment variable 'XQ_NAME';is not set !\r\nProgram can not run !");
    EXPECT_FALSE(startAs("1AB", q).ok);   // no file is named after anything but letters
    StartResult unknown = startAs("ZZZ", q);
    ASSERT_TRUE(unknown.ok) << unknown.message;
    EXPECT_EQ(q->buyer, "Besteller");
    q->session.closeAll();
    // A second copy under the same user cannot have the work tables.
    StartResult twice = startAs("DEM", q);
    EXPECT_FALSE(twice.ok);
    EXPECT_NE(twice.message.find("No access to user-temp-dbf !"), std::string::npos);
}

TEST_F(Startup, MissingSupplierIndexesAndOrderTagsAreBuilt) {
    p.session.closeAll();
    for (const char* f : {"lfname.ntx", "lfnr.ntx", "bestsys.cdx", "bs_info.cdx", "bs_info.dbf", "bs_info.fpt"})
        fs::remove(root.path() / f);
    std::unique_ptr<OrderPad> q;
    StartResult r = startAs("DEM", q);
    ASSERT_TRUE(r.ok) << r.message;
    for (const char* f : {"lfname.ntx", "lfnr.ntx", "bestsys.cdx", "bs_info.cdx", "bs_info.dbf"})
        EXPECT_TRUE(fs::exists(root.path() / f)) << f;
    EXPECT_EQ(CGETLFNAME(*q, "001"), "Shenzhen Sound Co., Export Division");
    EXPECT_EQ(CGETLFNAME(*q, "0ZZ"), "Unknown Supplier");
    q->session.closeAll();
}

}  // namespace
}  // namespace xq::orderpad
