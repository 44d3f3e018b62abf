// The customer and article handles: every layout of the table resolves them, and a table lacking
// a required field fails naming table and field.
#include "common/desk_fields.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/catalogue.h"
#include "platform/values/temp_folder_testsupport.h"

namespace xq::common {
namespace {

// A table of the layout without the named fields, opened.
std::unique_ptr<xbase::Table> tableWithout(const testkit::TempFolder& dir, const std::string& layout,
                                           std::initializer_list<std::string_view> dropped) {
    // The field list starts from the catalogue's layout and leaves out the dropped names, so a
    // test states only what is missing. A dropped name the layout does not have changes nothing.
    std::vector<xbase::FieldDef> fields;
    for (auto f : tableLayout(layout)->fields)
        if (std::find(dropped.begin(), dropped.end(), f.name) == dropped.end()) {
            // `f` is a copy, so the catalogue's own layout stays as it is. Its offset belongs to
            // the complete record: with a 10-byte field dropped, each later offset would be 10 too
            // high.
            f.offset = 0;
            fields.push_back(f);
        }
    // Each call uses the same file name in the folder, and tests keep earlier tables open while
    // building others. Deleting the old file first gives the new table a file of its own instead
    // of writing over the one behind an open handle.
    std::filesystem::path file = dir / "t.dbf";
    std::filesystem::remove(file);
    xbase::Table::create(file, fields);
    return xbase::Table::open(file);
}

// Checks both directions for each layout: the complete table must construct `Fields`, and the
// table must be refused once a single required field is gone. `Fields` therefore has to be
// constructible from a table alone. For the customers this makes 4 complete tables and 4 x 30 =
// 120 reduced ones.
template <class Fields>
void expectEachRequiredFieldNamed(const std::vector<std::string>& layouts, const std::vector<std::string>& required) {
    testkit::TempFolder dir("deskfields");
    for (const std::string& layout : layouts) {
        { auto t = tableWithout(dir, layout, {}); EXPECT_NO_THROW(Fields{*t}) << layout; }
        // One field is dropped at a time, so the exception can only be about that field. A name
        // misspelt in `required` is noticed too: nothing is dropped, the construction succeeds and
        // the failure below is reported.
        for (const std::string& field : required) {
            auto t = tableWithout(dir, layout, {field});
            try {
                Fields f{*t};
                // A non-fatal failure, so the loop goes on and one run reports all the fields that
                // were wrongly accepted.
                ADD_FAILURE() << layout << " without " << field << " was accepted";
            } catch (const UnknownFieldError& e) {
                // Only UnknownFieldError is caught; an exception of another type leaves the helper
                // and fails the test at once.
                EXPECT_EQ(e.field, field) << layout;
                // The table is searched for the file name rather than compared with it, as the
                // text may carry the folder's path as well.
                EXPECT_NE(e.table.find("t.dbf"), std::string::npos) << e.what();
            }
        }
    }
}

// Shared by the required-field test and the street test. A layout added here must satisfy the
// whole required list, and the street test expects ADR1 of it unless its condition is extended.
const std::vector<std::string> kCustomerLayouts = {"kunden", "kunden@branch", "kunden@us", "xkd"};

TEST(DeskFields, EveryCustomerLayoutHasTheRequiredFieldsAndALackingTableIsNamed) {
    // A field belongs in this list only if all four layouts have it. Fields that some layouts lack
    // are checked for -1 in the tests below.
    expectEachRequiredFieldNamed<CustomerFields>(
        kCustomerLayouts, {"KDNR", "NAME1", "NAME2", "NATION", "PLZ", "ORT", "VERTR", "PREISLISTE", "ZAHLART", "SALDO",
                           "LIMIT", "EUROID", "VERSICH", "VERPACK", "VERSANDPER", "UMSATZLFDJ", "LETZTVK", "LETZTARTNR",
                           "KDSPERRE", "DEPO_TYPE", "KD_CLASS", "WERKSTATT", "EMAIL",
                           "AUFAKTVON", "ERFASSTAM", "ZZ4", "URL", "SICZAHLART", "UMSLAST_Y", "UMSLLAST_Y"});
}

TEST(DeskFields, TheStreetIsStrasseOrTheFirstAddressLineAndOneOfThemIsRequired) {
    testkit::TempFolder dir("deskfields");
    for (const std::string& layout : kCustomerLayouts) {
        auto t = tableWithout(dir, layout, {});
        CustomerFields c(*t);
        // Fatal on purpose: the next line uses the index to look up the field, and -1 is no field.
        ASSERT_GE(c.street(), 0) << layout;
        EXPECT_EQ(t->fieldDef(c.street()).name, layout == "kunden" || layout == "xkd" ? "STRASSE" : "ADR1");
    }
    // This layout's street comes from ADR1, so without it neither of the two names is left and the
    // constructor must throw.
    auto t = tableWithout(dir, "kunden@branch", {"ADR1"});
    EXPECT_THROW(CustomerFields{*t}, UnknownFieldError);
    // All five are dropped together and construction must still succeed; each handle then holds
    // -1, the mark of an absent field that callers have to test before reading.
    auto optional = tableWithout(dir, "kunden", {"PRINT_INV", "KURS_KORR", "QK_DRUCK", "ADR2", "IS4USCA"});
    CustomerFields c(*optional);
    EXPECT_EQ(c.IS4USCA, -1);
    EXPECT_EQ(c.PRINT_INV, -1);
    EXPECT_EQ(c.KURS_KORR, -1);
    EXPECT_EQ(c.QK_DRUCK, -1);
    EXPECT_EQ(c.ADR2, -1);
    // The US customers have no seller of a sales area.
    auto us = tableWithout(dir, "kunden@us", {});
    EXPECT_EQ(CustomerFields(*us).VKBNR, -1);
    // The counterpart to the check above: "kunden" does have the field, so -1 for the US table is
    // a property of that layout and not of the handle.
    EXPECT_GE(CustomerFields(*optional).VKBNR, 0);
    // The export customers have no head-office links.
    EXPECT_EQ(CustomerFields(*tableWithout(dir, "xkd", {})).PARENT_NO, -1);
    EXPECT_GE(CustomerFields(*tableWithout(dir, "kunden@us", {})).PARENT_NO, 0);
}

// The fields only some builds' customer tables have: where each layout has them.
TEST(DeskFields, TheCustomerFieldsOfSomeBuildsAreWhereTheirLayoutsHaveThem) {
    testkit::TempFolder dir("deskfields");
    // One row per layout with the expected presence of each group. For "xkd" the row reads: no
    // `nos` fields, IBAN and DISP_COLOR present, FRENCH_GUY absent.
    const struct {
        const char* layout;
        bool nos, iban, colour, french;
    } cases[] = {{"kunden", true, true, false, true},
                 {"kunden@branch", true, true, false, false},
                 {"kunden@us", false, false, false, false},
                 {"xkd", false, true, true, false}};
    for (const auto& c : cases) {
        auto t = tableWithout(dir, c.layout, {});
        const CustomerFields f(*t);
        // Presence is compared with the expectation instead of merely being required, so a field
        // that turns up in a layout marked false fails as well. `nos` stands for two fields,
        // PW4NOS and LAST_CALL, which come and go together.
        EXPECT_EQ(f.PW4NOS >= 0, c.nos) << c.layout;
        EXPECT_EQ(f.LAST_CALL >= 0, c.nos) << c.layout;
        EXPECT_EQ(f.IBAN >= 0, c.iban) << c.layout;
        EXPECT_EQ(f.DISP_COLOR >= 0, c.colour) << c.layout;
        EXPECT_EQ(f.FRENCH_GUY >= 0, c.french) << c.layout;
    }
}

TEST(DeskFields, TheContactTablesHaveTheRequiredFieldsAndALackingTableIsNamed) {
    // Both contact layouts are held to the same list, so one struct can serve either table.
    expectEachRequiredFieldNamed<ContactFields>({"kd_telnr", "xkdtelnr"},
                                                {"KDNR", "AP_FUER", "AP_NAME", "AP_ANREDE", "VORWAHL", "TELEFON",
                                                 "TELEFAX", "MOBIL", "EMAIL", "GEBDAT", "IS_EK", "GEB_DONE"});
}

TEST(DeskFields, TheArticleTableHasTheRequiredFieldsAndALackingTableIsNamed) {
    // With a single layout the check comes down to one complete table and one reduced table per
    // name.
    expectEachRequiredFieldNamed<ArticleFields>(
        {"artikel"}, {"ARTCODE", "ART_ID", "ARTGRP", "AKTBESTAND", "EURO_BASIC", "RABATT", "AUSLAUF", "LETZT_VK",
                      "MWST_SATZ", "IMPCURR", "IMPPREISLW", "FRACHTANTL", "ZOLLANTEIL", "ARTCODE_US", "BEZ",
                      "ZUSTEXT", "LIEFERANT", "EXPSTOCK", "TMP_STOCK", "LF_UNIT", "VPE", "MINVKANZ", "PACKSIZE",
                      "QTY_RABATT", "VKLOCKEXP", "LANDED_EUR", "EURO_GER", "CH_SFR", "LFBESTNR", "SINGLEVOL",
                      "MIN_BEST", "MIN_ORD", "MAX_ORD", "CALCBETR1", "CALCBETR2", "ANZ_VK_GER", "ANZ_VK_FX", "ANZ_BO_FX",
                      "UMS_LFDJ", "NXT_DELIV", "NXT_LF_QTY"});
}

TEST(DeskFields, TheOrderLinesHaveTheRequiredFieldsAndALackingTableIsNamed) {
    // One struct reads seven layouts, so each of the 34 names has to exist in all seven: 238
    // reduced tables. A field added to only some of them would have to be optional in the struct.
    expectEachRequiredFieldNamed<OrderLineFields>(
        {"auftrag", "au_depot", "posvorj", "auvvj", "xauftrag", "xposvorj", "xauvvj"},
        {"KDNR", "AUF_NR", "AUF_VOM", "AUF_ART", "VKNR", "BEARB", "ARTNR", "ARTGRP", "ANZ", "RABATT", "M_RABATT",
         "GESAMT", "CURR", "ZZ1", "ZZ2", "ZZ3", "SKONTO", "GSART", "LFTERMIN", "VERTR", "PROVISION", "EKNAME",
         "AUFNRKD", "PAKETBEARB", "LF_ADR", "MARKIERT", "FAKT_NR", "FAKT_DATUM", "TIMESTAMP", "ANPROD", "AN_MGR",
         "FAX", "REMIND", "RAB_ALARM"});
}

TEST(DeskFields, TheSupplierOrderLinesHaveTheRequiredFieldsAndALackingTableIsNamed) {
    // The list is this table's own, although names such as ARTNR and TIMESTAMP also occur in the
    // customers' order lines.
    expectEachRequiredFieldNamed<SupplierLineFields>(
        {"bestpos"}, {"ARTNR", "BESTANZ", "BESTAM", "CONF_DATE", "ERLEDIGTAM", "FOR_EXP", "BESTNR", "LFNR",
                      "LFBESTNR", "EK_SINGLE", "EK_CURR", "GET_ANZ", "QTY_MISS", "LF_TERMIN", "ENTREEDONE",
                      "AKTBESTAND", "TIMESTAMP", "HANDLE_BY"});
}

TEST(DeskFields, TheSupplierOrderHeadersHaveTheRequiredFieldsAndALackingTableIsNamed) {
    // Seven names and one layout: eight tables are built, of which only the complete one may be
    // accepted.
    expectEachRequiredFieldNamed<SupplierOrderFields>(
        {"bestsys"}, {"BESTNR", "LFNR", "BESTAM", "ERLEDIGTAM", "COMPLETE", "PARTIAL", "DELIVERY"});
}

TEST(DeskFields, TheSuppliersHaveTheRequiredFieldsAndALackingTableIsNamed) {
    // The numbered names are separate fields, so EMAIL1 to EMAIL5 are each dropped in turn; having
    // one does not make up for another.
    expectEachRequiredFieldNamed<SupplierFields>(
        {"liefer"}, {"LFNR", "NAME1", "NAME2", "STRASSE", "ZIP", "ORT", "LAND", "PHONE", "FAX", "AP", "EMAIL1",
                     "EMAIL2", "EMAIL3", "EMAIL4", "EMAIL5", "ANREDE1", "ANREDE2", "ENDETXT1", "ENDETXT2",
                     "COPY2BUY", "COPY2CHN", "COPY2PTN", "HIDE_BUY", "CP_NOPRICE"});
}

// The direct-dispatch addresses of documents and of order lines: one struct, the number field
// named by the table.
struct DocumentDispatch : DispatchFields {
    // The helper constructs its type from a table alone, while DispatchFields also needs the name
    // of the number field. This wrapper and the next one fix that second argument.
    explicit DocumentDispatch(const xbase::Table& t) : DispatchFields(t, "BELEGNUM") {}
};
struct LineDispatch : DispatchFields {
    explicit LineDispatch(const xbase::Table& t) : DispatchFields(t, "AUFNR") {}
};

TEST(DeskFields, TheDispatchAddressesHaveTheRequiredFieldsAndALackingTableIsNamed) {
    // STRASSE and ADR1 are left out here because the layouts differ in which one they have; the
    // street is checked separately below.
    const std::vector<std::string> common = {"KDNR", "DATUM", "ANREDE", "NAME", "PLZ", "ORT", "LAND"};
    std::vector<std::string> documents = common, lines = common;
    documents.push_back("BELEGNUM");
    lines.push_back("AUFNR");
    expectEachRequiredFieldNamed<DocumentDispatch>({"fakt_dv", "fakt_dv@branch"}, documents);
    expectEachRequiredFieldNamed<LineDispatch>({"auf_dv", "auf_dv@branch"}, lines);

    testkit::TempFolder dir("deskfields");
    // The street follows the same rule as for the customers: STRASSE in the home layout, ADR1 in
    // the branch layout, where ADR2 exists too.
    auto home = tableWithout(dir, "fakt_dv", {});
    EXPECT_EQ(home->fieldDef(DocumentDispatch(*home).street()).name, "STRASSE");
    EXPECT_EQ(DocumentDispatch(*home).ADR2, -1);
    auto branch = tableWithout(dir, "auf_dv@branch", {});
    EXPECT_EQ(branch->fieldDef(LineDispatch(*branch).street()).name, "ADR1");
    EXPECT_GE(LineDispatch(*branch).ADR2, 0);
    // No STRASSE can step in here, so dropping ADR1 leaves no street and the constructor must
    // refuse the table.
    auto noStreet = tableWithout(dir, "auf_dv@branch", {"ADR1"});
    EXPECT_THROW(LineDispatch{*noStreet}, UnknownFieldError);
}

TEST(DeskFields, TheDeletionLogHasTheRequiredFieldsAndALackingTableIsNamed) {
    // Many names match the order lines, but DEL_BY, DELDATE, DELTIME and NAT are required in
    // addition, so the log is checked with its own struct.
    expectEachRequiredFieldNamed<DeletionLogFields>(
        {"logaudel"}, {"KDNR", "AUF_NR", "AUF_VOM", "AUF_ART", "VKNR", "BEARB", "ARTNR", "ARTGRP", "ANZ", "RABATT",
                       "GESAMT", "CURR", "FAKT_NR", "FAKT_DATUM", "ANPROD", "AN_MGR", "DEL_BY", "DELDATE", "DELTIME",
                       "NAT"});
}

}  // namespace
}  // namespace xq::common
