/*
 * Exercises endorser numbering, saving, checking and picking on tables created afresh for each
 * desk. A test that stores endorsers first creates the three tables, then opens them through
 * EndorserFiles and hands its ed, eb and ec tables to saveEndorser together. The new id returned
 * by the save links the band and mail records to their endorser. The pick list tests feed keys in
 * beforehand, and runUntilWaiting tells whether the dialog ended with those keys or still waits
 * for more, in which case the screen can be read.
 */
#include "console/orders/endorsers.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "common/catalogue.h"
#include "common/fields_testsupport.h"
#include "common/orders.h"
#include "common/tableopen.h"
#include "console/core/buildprofile.h"
#include "console/orders/orders_testsupport.h"
#include "platform/textui/keys.h"
#include "platform/values/children_testsupport.h"
#include "platform/values/text.h"

namespace xq::orders {
namespace {

using testing::OrderDesk;
namespace key = tui::key;

// Waits for a lock as long as it takes: every question is answered "warten".
class WaitingUi : public common::LockUi {
public:
    int ask(const common::LockQuestion&) override { return 1; }
};

// Returns void because ASSERT_NE leaves the function with a plain return. It must run before
// EndorserFiles is constructed on the desk.
void createEndorserTables(OrderDesk& od) {
    common::Place place{od.data(), &od.d().paths};
    for (const char* name : {"endorser", "endoband", "endorcom"}) {
        const common::TableDef* def = od.d().profile.catalogue.find(name);
        ASSERT_NE(def, nullptr) << name;
        common::createTable(common::tableFile(place, *def), *common::tableLayout(def->layoutName()));
    }
}

EndorserEntry entry(const std::string& name) {
    EndorserEntry e;
    e.name = name;
    e.adresse1 = "Hauptstr. 1";
    e.plz = "D-10115";
    e.ort = "Berlin";
    e.email = xq::lower(name) + "@example.com";
    e.band1 = "Band of " + name;
    return e;
}

TEST(Endorsers, IdsFollowTheHighestAsElevenDigits) {
    OrderDesk od("deskexport");
    createEndorserTables(od);
    EndorserFiles files(od.d());
    ASSERT_EQ(files.failure(), "");
    // An empty table starts the numbering at 1.
    EXPECT_EQ(nextEndorserId(files.ed(), "endoid", "ENDOID"), "00000000001");
    testing::addRecord(files.ed(), {{"ENDOID", "00000000041"}, {"NAME1", "Old"}});
    // The lower id is added last on purpose: the highest id plus one gives 42, whereas the last
    // record would give 8 and the record count 3.
    testing::addRecord(files.ed(), {{"ENDOID", "00000000007"}, {"NAME1", "Older"}});
    EXPECT_EQ(nextEndorserId(files.ed(), "endoid", "ENDOID"), "00000000042");

    EndorserEntry e = entry("Jimi");
    e.band2 = "Second Band";
    e.email = "";
    auto id = saveEndorser(files.ed(), files.eb(), files.ec(), e, "600001");
    ASSERT_TRUE(id);
    EXPECT_EQ(*id, "00000000042");
    // Two bands are stored, and the lookup answers with band1. Id 41 was put straight into ED
    // without a band record, so it gets the fallback text.
    EXPECT_EQ(CGETBAND(files.eb(), *id), "Band of Jimi");
    EXPECT_EQ(CGETBAND(files.eb(), "00000000041"), "unknown Band");
    // One record for band1 and one for band2.
    EXPECT_EQ(files.eb().lastRec(), 2u);
    EXPECT_EQ(files.ec().lastRec(), 0u);   // no address, no mail record
    // Case and surrounding blanks do not matter, but the whole name must match: "Jim" is only the
    // beginning of the stored "Jimi".
    EXPECT_TRUE(endorserNameExists(files.ed(), " jimi "));
    EXPECT_FALSE(endorserNameExists(files.ed(), "Jim"));
}

// The three tables' fields are resolved before the first record is drawn: a table lacking one
// stops the save naming table and field, and no table gets a record.
TEST(Endorsers, ATableLackingAFieldStopsTheSaveBeforeAnythingIsWritten) {
    const std::pair<const char*, const char*> cases[] = {
        {"ED", "BIRTHDAY"}, {"ED", "ADRESSE3"}, {"EB", "B_NAME"}, {"EC", "EMAIL"}};
    for (auto [alias, field] : cases) {
        SCOPED_TRACE(std::string(alias) + " " + field);
        // A fresh desk for each case, so the counts below start from empty tables.
        OrderDesk od("deskexport");
        createEndorserTables(od);
        EndorserFiles files(od.d());
        ASSERT_EQ(files.failure(), "");
        common::testing::TableWithout without(od.d().session, alias, field);
        common::testing::expectUnknownField(
            [&] { saveEndorser(files.ed(), files.eb(), files.ec(), entry("Jimi"), "600001"); }, alias, field);
        // All three tables are counted because a save that looked up EC's fields only on reaching
        // EC could already have left records in ED and EB.
        EXPECT_EQ(files.ed().lastRec(), 0u);
        EXPECT_EQ(files.eb().lastRec(), 0u);
        EXPECT_EQ(files.ec().lastRec(), 0u);
    }
}

// Two child processes save 50 endorsers each into the same tables at the same time; the parent
// then reads everything back and looks for repeated ids and crossed links.
TEST(Endorsers, TwoDesksNeverDrawOneId) {
    constexpr int kEach = 50;
    OrderDesk od("deskexport");
    createEndorserTables(od);
    std::vector<pid_t> children;
    for (int child = 0; child < 2; ++child) {
        pid_t pid = ::fork();
        if (pid == 0) {
            // The exit code tells the parent what went wrong: 1 for a save without an id, 2 for
            // tables that did not open, 3 for an exception. Leaving through _exit keeps the child
            // from running the destructors and exit handlers it inherited from the parent.
            int rc = 0;
            try {
                // A forked child shares the parent's open files and their read positions, so it
                // needs handles of its own before touching the tables.
                od.reopen();
                // With both processes competing for locks, a question must be answered by waiting
                // on, or a save could be given up and count as a failure.
                WaitingUi ui;
                EndorserFiles files(od.d());
                if (!files.failure().empty()) ::_exit(2);
                for (int i = 0; i < kEach && rc == 0; ++i) {
                    // A0 to A49 and B0 to B49 never coincide, so a name identifies one save.
                    std::string name = std::string(child ? "B" : "A") + std::to_string(i);
                    if (!saveEndorser(files.ed(), files.eb(), files.ec(), entry(name), "600001", ui)) rc = 1;
                }
            } catch (...) {
                rc = 3;
            }
            ::_exit(rc);
        }
        children.push_back(pid);
    }
    testkit::expectChildrenSucceed(children);

    od.reopen();
    EndorserFiles files(od.d());
    std::map<std::string, std::string> nameOf;   // ENDOID -> name
    xbase::Table& ed = files.ed();
    // Natural order walks the records themselves rather than an index, so each stored record is
    // examined.
    for (ed.setOrder(common::orders::NATURAL), ed.goTop(); !ed.eof(); ed.skip()) {
        std::string id = ed.str(ed.field("ENDOID"));
        // emplace reports false when the id is already in the map, which means two saves received
        // it.
        EXPECT_TRUE(nameOf.emplace(id, xq::trim(ed.str(ed.field("NAME1")))).second) << "id drawn twice: " << id;
    }
    // Together with the uniqueness above, 100 entries show that no save was lost.
    EXPECT_EQ(nameOf.size(), size_t(2 * kEach));
    // For each record of a linked table, its own id must be unique, its ENDOID must belong to a
    // saved endorser, and its value must be the one derived from that endorser's name. A band
    // record owned by "B3" has to hold "Band of B3", so records mixed up between the two processes
    // show here.
    auto checkLinks = [&](xbase::Table& t, const char* idField, const char* valueField, auto expected) {
        std::set<std::string> ids;
        size_t n = 0;
        for (t.setOrder(common::orders::NATURAL), t.goTop(); !t.eof(); t.skip(), ++n) {
            EXPECT_TRUE(ids.insert(t.str(t.field(idField))).second) << idField << " drawn twice";
            auto owner = nameOf.find(t.str(t.field("ENDOID")));
            // Must be fatal: the next line dereferences owner. It leaves only the lambda, not the
            // test.
            ASSERT_NE(owner, nameOf.end());
            EXPECT_EQ(xq::trim(t.str(t.field(valueField))), expected(owner->second));
        }
        EXPECT_EQ(n, size_t(2 * kEach));
    };
    checkLinks(files.eb(), "BANDID", "B_NAME", [](const std::string& n) { return "Band of " + n; });
    checkLinks(files.ec(), "COMID", "EMAIL", [](const std::string& n) { return xq::lower(n) + "@example.com"; });
}

TEST(Endorsers, EntryFaultsAreToldAndNothingIsWritten) {
    struct Case {
        const char* what;
        void (*spoil)(EndorserEntry&);
        const char* fault;
    } cases[] = {
        {"complete", [](EndorserEntry&) {}, ""},
        {"no name", [](EndorserEntry& e) { e.name = "  "; }, "Bitte einen Namen eintragen !"},
        {"no address", [](EndorserEntry& e) { e.adresse1 = ""; }, "Bitte die Adresse eintragen !"},
        {"no postcode", [](EndorserEntry& e) { e.plz = ""; }, "Bitte LKZ / PLZ eintragen !"},
        {"no town", [](EndorserEntry& e) { e.ort = ""; }, "Bitte den Ort eintragen !"},
    };
    // Each case spoils a new, complete entry, so the message comes from that one change; a name of
    // blanks counts as missing.
    for (const auto& c : cases) {
        EndorserEntry e = entry("Jimi");
        c.spoil(e);
        EXPECT_EQ(endorserEntryFault(e), c.fault) << c.what;
    }
}

TEST(Endorsers, PickListSelectsAddsAndLeaves) {
    OrderDesk od("deskexport");
    createEndorserTables(od);
    od.addCustomer({{"KDNR", "600001"}});
    od.selectCustomer("600001");
    {
        EndorserFiles files(od.d());
        ASSERT_TRUE(saveEndorser(files.ed(), files.eb(), files.ec(), entry("Zappa"), "600001"));
        // Bowie is saved second and gets id 2 but sorts before Zappa. Down therefore reaches Zappa
        // with id 1, which shows that the list runs by name and not by id.
        ASSERT_TRUE(saveEndorser(files.ed(), files.eb(), files.ec(), entry("Bowie"), "600001"));
    }
    // "ED:" texts come back unchanged, without a list
    std::string id;
    EXPECT_EQ(CPICKENDORSER(od.d(), "ED:someone", id), "ED:someone");

    // Down to the second by name, "s" selects it
    od.screen.keyboard(std::vector<int>{key::kDown, 's'});
    std::string got;
    EXPECT_FALSE(od.runUntilWaiting([&] { got = CPICKENDORSER(od.d(), "free text", id); }));
    // The text is "ED:", the name and the first band, padded with blanks to 62 characters.
    EXPECT_EQ(got, xq::padr("ED:Zappa, Band of Zappa", 62));
    EXPECT_EQ(id, "00000000001");

    // Esc leaves the text as it was
    id.clear();
    od.screen.keyboard(std::vector<int>{key::kEsc});
    EXPECT_FALSE(od.runUntilWaiting([&] { got = CPICKENDORSER(od.d(), "free text", id); }));
    EXPECT_EQ(got, "free text");
    EXPECT_EQ(id, "");
}

// The list's hint names all three keys; the window is wide enough for the whole of it.
TEST(Endorsers, PickListShowsItsWholeHint) {
    OrderDesk od("deskexport");
    createEndorserTables(od);
    od.addCustomer({{"KDNR", "600001"}});
    od.selectCustomer("600001");
    {
        EndorserFiles files(od.d());
        ASSERT_TRUE(saveEndorser(files.ed(), files.eb(), files.ec(), entry("Zappa"), "600001"));
    }
    // Without keys the list stays open and waiting, which leaves it on the screen to be read.
    od.screen.keyboard(std::vector<int>{});
    std::string id;
    ASSERT_TRUE(od.runUntilWaiting([&] { CPICKENDORSER(od.d(), "free text", id); }));
    EXPECT_NE(od.text().find("select Endorser= 's'  new Endorser = 'Einfg'  edit Endorser = 'e'"), std::string::npos)
        << od.text();
}

TEST(Endorsers, ADuplicateNameIsAskedAndRefusedByDefault) {
    OrderDesk od("deskexport");
    createEndorserTables(od);
    od.addCustomer({{"KDNR", "600001"}});
    od.selectCustomer("600001");
    {
        EndorserFiles files(od.d());
        ASSERT_TRUE(saveEndorser(files.ed(), files.eb(), files.ec(), entry("Bowie"), "600001"));
    }
    // Ins opens the mask; the name "Bowie" asks; Enter takes the default "no"; Esc leaves the mask
    // and the list.
    std::vector<int> keys = {key::kIns, key::kEnter};
    // Typed in capitals although "Bowie" is stored, so the question also proves that case is
    // ignored.
    for (char c : std::string("BOWIE")) keys.push_back(c);
    keys.push_back(key::kEnter);
    od.screen.keyboard(keys);
    std::string id, got;
    bool waited = od.runUntilWaiting([&] { got = CPICKENDORSER(od.d(), "x", id); });
    // The keys ran out while the question stood open, so its text can be checked next.
    EXPECT_TRUE(waited);
    EXPECT_NE(od.text().find("Es existiert schon ein Endorser mit dem Namen"), std::string::npos) << od.text();
    od.screen.keyboard(std::vector<int>{key::kEnter, key::kEsc, key::kEsc});
    EXPECT_FALSE(od.runUntilWaiting([&] {}));
}

}  // namespace
}  // namespace xq::orders
