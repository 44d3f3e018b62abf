/*
 * Computes a customer's turnovers per article group for three years and shows them in a list with
 * print and detail view. The turnover form chosen by the profile decides where the figures come
 * from: stored yearly sums, sums plus the current invoice lines, or the invoice lines of all three
 * years. AKDARTGRPUMS gathers, sorts and merges the rows, turnoverLines turns them into text, and
 * KDUMS displays that text while KDUMSFKT answers the keys. The row vector carries the total as
 * its last element, and the formatting, the storing of the year's total and the detail view all
 * rely on that position.
 */
#include "console/customers/turnover.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include "common/desk_fields.h"
#include "common/config.h"
#include "common/fields.h"
#include "common/handover.h"
#include "common/keepposition.h"
#include "common/netlock.h"
#include "common/orders.h"
#include "common/rates.h"
#include "common/tableopen.h"
#include "common/valuehelpers.h"
#include "console/core/buildprofile.h"
#include "console/core/kit_box.h"
#include "console/core/printhub_start.h"
#include "console/core/startup.h"
#include "console/customers/customer_desk.h"
#include "console/customers/customer_rules.h"
#include "console/customers/turnover_tables.h"
#include "platform/textui/dialogs.h"
#include "platform/textui/keys.h"
#include "platform/textui/utf.h"
#include "platform/values/number.h"
#include "platform/values/text.h"

namespace xq::desk {
namespace fs = std::filesystem;
namespace key = tui::key;
namespace ho = common::handover;
using common::fieldDate;
using common::fieldNum;
using common::fieldText;
using common::fieldTrim;
using customers::padChars;

const settings::Setting kCusttallyProgram{"customers", "custtally_program", "custtally",
                                          "customer-statistics tool started from the turnover view"};

namespace {

// Here writesTotal is off, so KDUMS leaves the customer's stored total alone, and custtally is
// off, so F9 is treated like any other key in the list.
TurnoverForm englishForm() {
    TurnoverForm f;
    f.source = TurnoverSource::Stored;
    f.writesTotal = false;
    f.english = true;
    f.title = "Turnovers of ";
    f.titleIn = " ( ";
    f.titleTail = " )  F3=Print";
    f.headGroup = "Product Group          ";
    f.headTail = "Diff%  recentl.";
    f.printHead = "Turnover of  '";
    f.total = "total  ";
    f.noTurnover = "No Turnovers for this Customer !;";
    f.custtally = false;
    f.detailQuestion = "Show Details about this Product for the Year;;";
    f.detailTitle = " Sales ( in ";
    f.noDetail = "No Product Turnovers found";
    f.detailHead = "Article                 Qty.    Turnover    recently   Inv. No.";
    return f;
}

double priceList(Desk& d) {
    xbase::Table& kd = customerTable(d);
    return common::numberAt(kd, common::CustomerFields(kd).PREISLISTE);
}

// The E function of the picture swaps the separators: 1234.5 comes out as 1.234,50, right-aligned
// in 12 places, which keeps the columns straight.
std::string money(double v) { return xq::transform(xq::Value(v), "@E 9,999,999.99"); }

}  // namespace

// The forms are built once and live until the program ends, so callers may keep the reference. The
// home form consists of the defaults of TurnoverForm.
const TurnoverForm& turnoverForm(const Desk& d) {
    static const TurnoverForm home = [] {
        TurnoverForm f;
        return f;
    }();
    static const TurnoverForm exp = [] {
        TurnoverForm f;
        f.source = TurnoverSource::ExportLines;
        f.custtally = false;
        return f;
    }();
    static const TurnoverForm english = englishForm();
    switch (d.profile.customers.turnover) {
        case TurnoverSource::Recompute: return home;
        case TurnoverSource::ExportLines: return exp;
        // Leaves the switch for the return below, which hands out the English form.
        case TurnoverSource::Stored: break;
    }
    return english;
}

std::string turnoverCurrency(Desk& d, bool groupView) {
    const CustomerSideProfile& c = d.profile.customers;
    // The export group view sums amounts converted to EUR; the detail view shows them as stored.
    if (groupView && c.turnoverGroupInEuro) return "EUR";
    // The customer's price list number selects the currency.
    return c.listCurrencies.of(int(priceList(d)));
}

// ---- the rows ------------------------------------------------------------------------------------------------

namespace {

// When found is false, sortKey and name are empty, and callers supply their own substitute.
struct GroupInfo {
    bool found = false;
    std::string sortKey, name;
};

GroupInfo groupInfo(Desk& d, std::string_view group) {
    GroupInfo g;
    xbase::Table* ag = d.session.find("AG");
    if (!ag) return g;
    // The lookup also runs while the view is open, so the table is put back to its earlier place
    // afterwards.
    common::KeepPosition keep(*ag);
    ag->setOrder(common::orders::AG_GROUP);
    // A seek may also stop on a longer key that merely begins with the searched one, as 01 would
    // on 012. Comparing the trimmed field rules that out.
    if (ag->seek(xq::Value(std::string(group))) && xq::trim(fieldText(*ag, "ARTGRP")) == xq::trim(group)) {
        g.found = true;
        g.sortKey = fieldText(*ag, "SFELD");
        g.name = fieldText(*ag, "NAME");
    }
    return g;
}

// Returns the first entry for the group, or null when the group is not mapped. The pointer refers
// into d.groupMap and holds only as long as that list is unchanged.
const GroupMapEntry* mapEntry(const Desk& d, std::string_view group) {
    for (const auto& e : d.groupMap)
        if (xq::trim(e.artgrp) == xq::trim(group)) return &e;
    return nullptr;
}

// Converts line amounts with rates read once at construction, so all lines of one run use the same
// rates. The table choice tells NCOMPEURO whether it serves the home or the export view.
class Converter {
public:
    Converter(Desk& d, common::EuroTable table) : d_(d), table_(table) {
        // Without the table or a readable record, rates_ keeps its default values.
        if (xbase::Table* cnf = d.session.find("CNF")) {
            common::KeepPosition keep(*cnf);
            if (auto c = common::readConfigRecord(*cnf)) rates_ = common::statisticsRatesOf(*c);
        }
    }
    // Swiss francs stay francs: the view of a franc customer is shown in francs, beside the two
    // earlier years that invoicing keeps in francs, and its total becomes the customer's revenue
    // of the year, which invoicing raises in francs as well.
    double euro(double amount, std::string_view currency) {
        xbase::Table* cnf = d_.session.find("CNF");
        // Without the configuration table the amount passes through unconverted.
        if (!cnf) return amount;
        common::KeepPosition keep(*cnf);
        return common::NCOMPEURO(amount, currency, false, *cnf, rates_, table_);
    }

private:
    Desk& d_;
    common::EuroTable table_;
    common::EuroRates rates_;
};

struct Rows {
    std::vector<TurnoverRow> rows;
    TurnoverRow total{"total", 0, 0, 0, Date(), "", '0', ""};
    // Finds the row of a group or adds one. The sort key counts only when the row is new; later
    // calls for the same group keep the first. The reference is valid until the next call, because
    // adding a row can move the others.
    TurnoverRow& of(const std::string& group, const std::string& sortKey) {
        for (auto& r : rows)
            if (r.group == group) return r;
        rows.push_back({group, 0, 0, 0, Date(), sortKey, '0', {}});
        return rows.back();
    }
};

}  // namespace

// Gathers the rows in four steps: stored sums, invoice lines, sorting by group map or article
// group, and merging of equal neighbours. The total is summed while reading and appended last, so
// the result is never empty, even for a customer without turnover. An unknown group is reported
// through tellIn, or in an alert box when none is given, and its amounts are still counted.
std::vector<TurnoverRow> AKDARTGRPUMS(Desk& d, std::string_view kdnrIn, const std::function<void(const std::string&)>& tellIn) {
    auto tell = [&](const std::string& m) {
        if (tellIn) tellIn(m);
        else NMYALERT(d.kit, m, {"OK"});
    };
    const TurnoverForm& f = turnoverForm(d);
    std::string kdnr(xq::alltrim(kdnrIn));
    tui::Screen& s = d.screen();
    int wait = MSGWAIT(d.kit, "please wait ...");
    // Selects window 0 while the wait window stays open. Its handle is needed at the end, because
    // close acts on the selected window.
    s.select(0);
    Rows rs;
    // In the recomputing form the prefix tells which source held the unknown group: 1- for the
    // stored sums, 2- for the invoice lines.
    auto lookup = [&](const std::string& group, const char* prefix) {
        GroupInfo g = groupInfo(d, group);
        if (!g.found) tell(prefix + f.unknownGroup + group + " nicht gefunden !");
        return g;
    };
    // The export form takes all three years from invoice lines; adding the stored sums as well
    // would count the two earlier years twice.
    if (f.source != TurnoverSource::ExportLines) {
        if (xbase::Table* kdu = d.session.find("KDU")) {
            common::KeepPosition keep(*kdu);
            common::FieldResolver field(*kdu);
            const int fGroup = field("ARTGRP"), fY2 = field("UMS_VVJ"), fY1 = field("UMS_VORJ"), fLatest = field("ZULETZT");
            // Only the stored form asks for this field. For the recomputing form -1 makes the
            // current year 0 here, and the invoice lines fill it afterwards.
            const int fY0 = f.source == TurnoverSource::Stored ? field("UMS_LFDJ") : -1;   // the stored form's own year
            forCustomerRecords(*kdu, kdnr, false, [&](xbase::Table& t) {
                std::string group = xq::trim(t.str(fGroup));
                GroupInfo g = lookup(group, f.source == TurnoverSource::Stored ? "" : "1-");
                TurnoverRow& r = rs.of(group, g.found ? g.sortKey : f.source == TurnoverSource::Stored ? "???" : "");
                // With the name set here, rowName does not look the group up again.
                if (!g.found && f.source == TurnoverSource::Stored) r.name = group + " unknown ";
                double y2 = t.num(fY2), y1 = t.num(fY1);
                double y0 = fY0 >= 0 ? t.num(fY0) : 0;
                r.y2 += y2, r.y1 += y1, r.y0 += y0;
                rs.total.y2 += y2, rs.total.y1 += y1, rs.total.y0 += y0;
                r.latest = std::max(r.latest, t.date(fLatest));
            });
        }
    }
    // Adds the invoice lines of one table to one year's column: 0 is the current year, 1 the one
    // before, 2 the one before that. A table that is not there adds nothing.
    auto addLines = [&](xbase::Table* t, int year, Converter& conv) {
        if (!t) return;
        common::KeepPosition keep(*t);
        common::FieldResolver field(*t);
        const int fGroup = field("ARTGRP"), fTotal = field("GESAMT"), fCurrency = field("CURR"),
                  fDate = field("FAKT_DATUM");
        forCustomerRecords(*t, kdnr, true, [&](xbase::Table& l) {
            std::string group = xq::trim(l.str(fGroup));
            GroupInfo g = lookup(group, f.source == TurnoverSource::Recompute ? "2-" : "");
            TurnoverRow& r = rs.of(group, g.found ? g.sortKey : "");
            double amount = conv.euro(l.num(fTotal), l.str(fCurrency));
            // The same year is picked in the row and in the total, and both get the same converted
            // amount, so the column sums agree with the total.
            double& slot = year == 0 ? r.y0 : year == 1 ? r.y1 : r.y2;
            double& all = year == 0 ? rs.total.y0 : year == 1 ? rs.total.y1 : rs.total.y2;
            slot += amount;
            all += amount;
            r.latest = std::max(r.latest, l.date(fDate));
        });
    };
    if (f.source == TurnoverSource::Recompute) {
        Converter conv(d, common::EuroTable::Home);
        // Only the current year is read from lines here; the two earlier ones came from the stored
        // sums above.
        addLines(d.session.find("AUF"), 0, conv);
    } else if (f.source == TurnoverSource::ExportLines) {
        Converter conv(d, common::EuroTable::Export);
        LineSources src(d);
        addLines(src.year(0), 0, conv);
        addLines(src.year(1), 1, conv);
        addLines(src.year(2), 2, conv);
    }
    // The group map overrides the sort key of the article group table. The flag keeps mapped and
    // unmapped rows apart, so they are not merged even when their sort keys are equal.
    for (auto& r : rs.rows) {
        if (const GroupMapEntry* e = mapEntry(d, r.group)) {
            r.sortKey = e->sfeld;
            r.flag = '1';
        } else {
            r.flag = '0';
        }
    }
    // Brings rows with the same sort key and flag next to each other, which the merge below needs
    // because it looks only at the last row written. The stable sort leaves equal rows in the
    // order they were read, so the first one read gives the merged row its group and name.
    std::stable_sort(rs.rows.begin(), rs.rows.end(), [](const TurnoverRow& a, const TurnoverRow& b) {
        return a.sortKey + a.flag < b.sortKey + b.flag;
    });
    std::vector<TurnoverRow> out;
    for (const auto& r : rs.rows) {
        // Two mapped groups with the same sfeld and 100 and 50 in the current year become one row
        // of 150, with the later of their two dates.
        if (!out.empty() && out.back().sortKey == r.sortKey && out.back().flag == r.flag) {
            TurnoverRow& m = out.back();
            m.y2 += r.y2, m.y1 += r.y1, m.y0 += r.y0;
            m.latest = std::max(m.latest, r.latest);
            continue;
        }
        out.push_back(r);
    }
    // The amounts of the total are complete already; only its latest date is still missing.
    for (const auto& r : out) rs.total.latest = std::max(rs.total.latest, r.latest);
    out.push_back(rs.total);
    s.select(wait);
    s.close();
    return out;
}

// Takes the row's own name first, then the group map's description for mapped rows, then the
// article group's name. Each way gives 12 characters, the width the list columns are built on.
std::string rowName(Desk& d, const TurnoverRow& r) {
    if (!r.name.empty()) return padChars(r.name, 12);
    if (r.flag == '1') {
        const GroupMapEntry* e = mapEntry(d, r.group);
        return e ? padChars(e->descr, 12) : "Unbekannt   ";
    }
    GroupInfo g = groupInfo(d, r.group);
    return padChars(g.found ? g.name : "unbekannt", 12);
}

// Produces head, rule, one line per group and the total line, used alike by the screen and the
// print. The years in the head run from the oldest to the current one, in the order y2, y1, y0 of
// the line.
TurnoverLines turnoverLines(Desk& d, const std::vector<TurnoverRow>& rows) {
    const TurnoverForm& f = turnoverForm(d);
    int year = d.today.year();
    TurnoverLines out;
    out.head = f.headGroup + std::to_string(year - 2) + std::string(11, ' ') + std::to_string(year - 1) +
               std::string(11, ' ') + std::to_string(year) + std::string(4, ' ') + f.headTail;
    out.rule = tui::toUtf8(std::u32string(76, U'─'));
    auto line = [&](const std::string& name, const TurnoverRow& r) {
        return name + " │ " + money(r.y2) + " │ " + money(r.y1) + " │ " + money(r.y0) + " │" +
               xq::transform(xq::Value(common::DIFFPROZ(r.y0, r.y1)), "@E 9999.99") + " │" +
               dtoc(r.latest, d.profile.dateFormat);
    };
    // Stops before the last row, which is the total. Writing the test as i + 1 also holds for an
    // empty vector, where size minus one would wrap around.
    for (size_t i = 0; i + 1 < rows.size(); ++i) out.rows.push_back(line(rowName(d, rows[i]), rows[i]));
    if (!rows.empty()) out.total = line(padChars(f.total, 12), rows.back());
    return out;
}

// Writes the print list into a line table whose name is formed from the user code and the
// profile's tag. The name is handed back before the write, so the caller has it even when false is
// returned.
bool KDUMS_TMP(Desk& d, const TurnoverLines& l, std::string* legacyName) {
    const TurnoverForm& f = turnoverForm(d);
    xbase::Table& kd = customerTable(d);
    const common::CustomerFields c(kd);
    std::vector<std::string> lines = {f.printHead + kd.str(c.KDNR) + "'  " + common::textAt(kd, c.NAME1), l.head,
                                      l.rule};
    lines.insert(lines.end(), l.rows.begin(), l.rows.end());
    lines.push_back(l.rule);
    lines.push_back(l.total);
    std::string legacy = ho::lineTableName(d.userCode, "_KD" + d.profile.printLists.lineTableTag + ".DBF");
    if (legacyName) *legacyName = legacy;
    return ho::writeLineTable(ho::mapPath(d.paths, d.userCode, legacy), lines);
}

// The key function of the group view's list: Enter the detail view of the row, F3 the print,
// F9 the customer statistics, Esc leaves; other keys jump to a row.
tui::ChooserAction KDUMSFKT(Desk& d, tui::ChooserMode mode, int index, const std::vector<TurnoverRow>& rows,
                            const TurnoverLines& l) {
    const TurnoverForm& f = turnoverForm(d);
    xbase::Table& kd = customerTable(d);
    // Only keys the chooser does not handle itself are dealt with here; its other calls just let
    // it go on.
    if (mode != tui::ChooserMode::Exception) return tui::ChooserAction::Continue;
    int k = d.screen().lastKey();
    if (k == key::kEsc) return tui::ChooserAction::Abort;
    if (k == key::kEnter) {
        // The chooser counts rows from 1, the row vector from 0.
        KDARTUMS(d, rows, size_t(index - 1));
        return tui::ChooserAction::Continue;
    }
    if (k == key::kF3) {
        std::string legacy;
        fs::path file;
        if (!KDUMS_TMP(d, l, &legacy)) {
            NMYALERT(d.kit, "KdUms_Tmp  -  NetError", {"OK ┘"});
            ENDE(d);
        }
        startPrintHub(d, ho::lineTable(d.profile.printCode, legacy, d.profile.customers.turnoverHeadLines));
        // The line table is only a handover to the print and goes once startPrintHub has returned.
        // With the error code, a failed removal raises no exception.
        std::error_code ec;
        fs::remove(ho::mapPath(d.paths, d.userCode, legacy), ec);
        return tui::ChooserAction::Continue;
    }
    // Without custtally in the form the key falls through to the jump below.
    if (k == key::kF9 && f.custtally) {
        const common::CustomerFields c(kd);
        runOutside(d, kCusttallyProgram, "custtally.exe", {kd.str(c.KDNR) + kd.str(c.NAME1)});
        return tui::ChooserAction::Continue;
    }
    return tui::ChooserAction::GoTo;
}

void KDUMS(Desk& d) {
    const TurnoverForm& f = turnoverForm(d);
    xbase::Table& kd = customerTable(d);
    const common::CustomerFields c(kd);
    std::string kdnr = common::textAt(kd, c.KDNR);
    std::vector<TurnoverRow> rows = AKDARTGRPUMS(d, kdnr);
    // The total is always there, so one row means that no group was found. Only the stored form
    // stops here.
    if (f.source == TurnoverSource::Stored && rows.size() <= 1) {
        NMYALERT(d.kit, f.noTurnover, {"OK"});
        return;
    }
    // Stores the current year's total in the customer record, rounded to cents. When the lock is
    // given up the view still opens and the stored figure stays as it was.
    if (f.writesTotal && common::waitRecordLock(kd)) {
        kd.putNum(c.UMSATZLFDJ, xq::round(rows.back().y0, 2));
        kd.commit();
        kd.unlock();
    }
    TurnoverLines l = turnoverLines(d, rows);
    std::string currency = turnoverCurrency(d, true);
    tui::Screen& s = d.screen();
    int previous = s.selected();
    int n = int(l.rows.size());
    // Ten screen lines are kept back, so 25 lines leave room for at most 15 rows; a longer list
    // scrolls. At least one row is kept so that the window has a body.
    int visible = std::max(1, std::min(n, s.rows() - 10));
    // Title, head, two rules and the total take five lines, and one line stays free below. Four
    // groups give a window ten lines high.
    int height = visible + 6;
    s.open(2, 0, 2 + height - 1, s.cols() - 1);
    s.setColour("W+/B,N/W,,,W/B");
    s.clear();
    s.say(0, 0, padChars(" " + f.title + common::textAt(kd, c.NAME1) + f.titleIn + currency + f.titleTail, s.cols()),
          tui::attr("N/W*"));
    s.say(1, 1, l.head);
    s.say(2, 1, l.rule);
    s.say(3 + visible, 1, l.rule);
    s.say(4 + visible, 1, l.total);
    tui::ChooserOptions o;
    // The handler holds references to rows and l, which stay alive because the chooser returns
    // before this function does.
    o.handler = [&](tui::ChooserMode mode, int current, int) { return KDUMSFKT(d, mode, current, rows, l); };
    if (n > 0) tui::chooseFromList(s, 3, 1, 3 + visible - 1, s.maxCol() - 1, l.rows, o);
    s.close();
    s.select(previous);
}

// ---- the detail view ------------------------------------------------------------------------------------------

std::vector<std::string> detailLines(xbase::Table& t, std::string_view kdnr, std::string_view groups,
                                     const DateFormat& df) {
    std::vector<std::string> out;
    // The caller's table is left at its earlier record once the lines are collected.
    common::KeepPosition keep(t);
    common::FieldResolver field(t);
    const int fGroup = field("ARTGRP"), fArticle = field("ARTNR"), fCount = field("ANZ"), fTotal = field("GESAMT"),
              fDate = field("FAKT_DATUM"), fInvoice = field("FAKT_NR");
    forCustomerRecords(t, xq::alltrim(kdnr), true, [&](xbase::Table& l) {
        std::string g = xq::trim(l.str(fGroup));
        // A line without a group is passed over first, because the search text would then be a
        // bare comma, which a group list contains anyway.
        if (g.empty() || std::string(groups).find("," + g) == std::string::npos) return;
        // The amount is shown as stored, without conversion, which is why the detail view asks for
        // its currency separately.
        out.push_back(l.str(fArticle) + " │ " + xq::transform(xq::Value(l.num(fCount)), "9,999") + " │ " +
                      xq::transform(xq::Value(l.num(fTotal)), "999,999.99") + " │ " + dtoc(l.date(fDate), df) + " │ " +
                      l.str(fInvoice));
    });
    return out;
}

void KDARTUMS(Desk& d, const std::vector<TurnoverRow>& rows, size_t index) {
    // Refuses the last row, the total, as well as an index past the end. Adding to the index
    // avoids an underflow with an empty vector.
    if (index + 1 >= rows.size()) return;
    const TurnoverForm& f = turnoverForm(d);
    const TurnoverRow& row = rows[index];
    std::string groups, name;
    // A mapped row stands for its whole master group, so the articles of all groups under the same
    // master are listed. Groups are collected with a leading comma each, as in ",005,012".
    if (const GroupMapEntry* e = mapEntry(d, row.group)) {
        for (const auto& m : d.groupMap)
            if (m.masterGrp == e->masterGrp) groups += "," + xq::trim(m.artgrp);
        name = e->descr;
    } else {
        groups = "," + row.group;
        name = rowName(d, row);
    }
    int year = d.today.year();
    // Two digits with a leading zero: 2007 is offered as '07.
    auto yy = [](int y) { return " '" + xq::strZero(y % 100, 2) + " "; };
    int choice = NMYALERT(d.kit, f.detailQuestion, {yy(year), yy(year - 1), yy(year - 2), "Abbruch"});
    // The fourth button and leaving the question without a choice both end here.
    if (choice < 1 || choice > 3) return;
    // Counts back from the current year, so the first button gives 0 and the third 2, matching the
    // years LineSources expects.
    int back = choice - 1;
    std::vector<std::string> lines;
    {
        int wait = MSGWAIT(d.kit, "bitte warten ...");
        // The sources stay alive while detailLines reads their table. The block also ends the wait
        // window before the next message or the list appears.
        LineSources src(d);
        if (xbase::Table* t = src.year(back)) lines = detailLines(*t, common::textAt(customerTable(d), common::CustomerFields(customerTable(d)).KDNR), groups,
                                                                  d.profile.dateFormat);
        d.screen().select(wait);
        d.screen().close();
    }
    if (lines.empty()) {
        NMYALERT(d.kit, f.noDetail, {"OK"});
        return;
    }
    std::string currency = turnoverCurrency(d, false);
    std::string shownYear = std::to_string(year - back);
    tui::Screen& s = d.screen();
    int previous = s.selected();
    int visible = s.rows() - 8;
    s.open(3, 2, 3 + visible + 3, s.cols() - 3);
    s.setColour("W+/BG,N/W");
    s.clear();
    s.say(0, 0, padChars(" " + xq::trim(name) + f.detailTitle + currency + " ) " + shownYear, s.maxCol() + 1),
          tui::attr("N/W*"));
    s.say(1, 1, f.detailHead);
    int n = int(lines.size());
    // The view opens with the cursor on the last line collected.
    int cur = n - 1;
    int top = std::max(0, n - 30);
    bool print = false;
    for (;;) {
        // Moves the visible part just far enough to contain the cursor. With 40 lines and 17
        // visible, top starts at 10 and the cursor at 39, so top becomes 39 - 17 + 1 = 23.
        if (cur < top) top = cur;
        if (cur >= top + visible) top = cur - visible + 1;
        for (int i = 0; i < visible; ++i) {
            int at = top + i;
            // Places past the end are drawn as blank lines, so a short list leaves nothing old on
            // the screen.
            s.say(2 + i, 0, padChars(at < n ? " " + lines[size_t(at)] : "", s.maxCol() + 1),
                  tui::attr(at == cur ? "N/W" : "W+/BG"));
        }
        int k = s.inkey(0);
        int was = cur;
        if (k == key::kEsc) break;
        if (k == key::kF3) {
            print = true;
            break;
        }
        // Each movement is clamped to the first or last line, so cur stays a valid index; lines is
        // known not to be empty here.
        if (k == key::kUp) cur = std::max(0, cur - 1);
        else if (k == key::kDown) cur = std::min(n - 1, cur + 1);
        else if (k == key::kPgUp) cur = std::max(0, cur - visible);
        else if (k == key::kPgDn) cur = std::min(n - 1, cur + visible);
        else if (k == key::kCtrlPgUp) cur = 0;
        else if (k == key::kCtrlPgDn) cur = n - 1;
        else continue;
        // The tone tells that the cursor already stood at the end it was sent to. Keys without a
        // meaning here are skipped before this point and stay silent.
        if (cur == was) s.tone(880, 1);
    }
    s.close();
    s.select(previous);
    // Printing waits until the window is closed and the previous one selected, so anything it
    // shows does not land in the detail window. The print function is a hook that may be unset.
    if (print) {
        if (customerHooks().PRARTUMS) customerHooks().PRARTUMS(d, name, lines, currency, shownYear);
        else notAvailable(d);
    }
}

}  // namespace xq::desk
