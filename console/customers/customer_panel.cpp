// The customer screen's data panel beside the browse (the current customer's address, credit,
// terms, contacts, turnover and memo) and the quick edits that write single values of it in place.
#include "console/customers/customer_screen.h"

#include <algorithm>
#include <cctype>

#include "common/desk_fields.h"
#include "common/fields.h"
#include "common/orders.h"
#include "common/valuehelpers.h"
#include "console/core/buildprofile.h"
#include "console/core/notices.h"
#include "console/customers/customer_desk.h"
#include "console/customers/customer_masks.h"
#include "console/customers/customer_ops.h"
#include "platform/textui/get.h"
#include "platform/textui/utf.h"
#include "platform/values/number.h"
#include "platform/values/text.h"

namespace xq::desk {
using namespace xq::customers;

namespace {

tui::Attr A(std::string_view c) { return tui::attr(c); }

// Logical fields in the build's one-letter form.
std::string yn(const Desk& d, bool b) { return flagText(maskVariant(d), b); }

// The memo wrapped at 48 columns, tabs at 4.
std::vector<std::string> wrapMemo(const std::string& text) {
    // Lengths are counted in characters and cuts are made in bytes. The two agree because `head`
    // is a prefix of `line` and a blank is one byte, so its offset holds in both.
    std::vector<std::string> out;
    std::string line;
    auto flush = [&] {
        // Cuts at the last blank within the first 48 characters and drops that blank: 60
        // characters with a blank at offset 40 become lines of 40 and 19. A word longer than 48 is
        // cut hard, and a blank at offset 0 counts as none, since it would give an empty line.
        while (charCount(line) > 48) {
            std::string head = cutChars(line, 48);
            size_t cut = head.rfind(' ');
            if (cut == std::string::npos || cut == 0) cut = head.size();
            out.push_back(line.substr(0, cut));
            line.erase(0, cut);
            if (!line.empty() && line[0] == ' ') line.erase(0, 1);
        }
        // Also pushes an empty rest, which keeps blank lines inside the memo.
        out.push_back(line);
        line.clear();
    };
    // Carriage returns are skipped, so both line-end styles wrap alike. A tab fills up to the next
    // multiple of 4: after 5 characters it adds 3 blanks, after 8 it adds 4.
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r') continue;
        if (c == '\n') flush();
        else if (c == '\t') line.append(size_t(4 - charCount(line) % 4), ' ');
        else line += c;
    }
    // The last line may lack a line end. Blank lines at the end are then dropped, so a memo of
    // line breaks alone comes back empty and gets the heading for a new memo.
    if (!line.empty()) flush();
    while (!out.empty() && xq::trim(out.back()).empty()) out.pop_back();
    return out;
}

std::string memoOf(Desk& d, std::string_view kdnr) {
    // A hook replaces the table lookup completely. Without one, a missing memo table, a table
    // without orders or an unknown number gives an empty text.
    if (customerHooks().memoText) return customerHooks().memoText(d, kdnr);
    xbase::Table* km = d.session.find("KM");
    if (!km || km->orderCount() == 0) return {};
    // Other code may be using this table's position, so order and record are put back on every
    // return below.
    KeepPosition keep(*km);
    km->setOrder(common::orders::KM_CUSTOMER);
    if (!km->seek(xq::Value(std::string(xq::alltrim(kdnr))))) return {};
    // The text is taken from the first memo field, whatever its name.
    for (int f = 0; f < km->fieldCount(); ++f)
        if (km->fieldDef(f).type == 'M') return km->memo(f);
    return {};
}

// A label of a value with a quick edit: the build's key of that edit (`edit`) is red inside it.
void sayLabel(const Desk& d, tui::Screen& s, int row, int col, const std::string& label, char edit) {
    s.say(row, col, label, A(CustomerScreen::kLabelColour));
    // Stays 0 when the build has no such quick edit; the label is then drawn without a red letter.
    char mark = 0;
    for (const auto& q : d.profile.customerScreen.quickEdits)
        if (q.edit == edit) mark = q.mark;
    if (!mark) return;
    size_t at = label.find(mark);
    if (at == std::string::npos)
        at = label.find(char(std::isupper(static_cast<unsigned char>(mark)) ? std::tolower(mark) : std::toupper(mark)));
    if (at != std::string::npos) s.say(row, col + charCount(label.substr(0, at)), std::string(1, label[at]), A("R+/B"));
}

}  // namespace

// ---- the panel ------------------------------------------------------------------------------------------

void CustomerScreen::drawPanel() {
    tui::Screen& s = d.screen();
    s.select(window);
    int right = s.maxCol();
    // Cleared before the end-of-file test, so that an empty browse does not leave the last
    // customer's data standing.
    s.fill(0, kPanel - 1, s.maxRow(), right, U' ', A(kPanelColour));
    if (kd.eof()) return;
    // The customer handles, resolved once per drawing; the optional ones (-1) are the fields some
    // builds' tables lack (the head-office link, the NOS password, the last call, the display
    // colour, the street lines, PRINT_INV, KURS_KORR).
    const common::CustomerFields pf(kd);
    const CustomerPanelTexts& tx = d.profile.customerScreen.panel;
    std::string kdnr = xq::trim(kd.str(pf.KDNR));
    // Decides below whether the credit amounts and the turnover are shown.
    bool visible = customerVisible(d);

    // title
    std::string title = padChars(tx.dataOf + xq::trim(kd.str(pf.NAME1)), right - kPanel + 2);
    // Indexed by the stored value minus 1 after clamping to 1..6: a missing field or 0 gives the
    // first colour, 9 the last.
    static const char* kDisplayColours[] = {"W+/B", "GR+/B", "G+/B", "R+/B", "BG+/B", "RB+/B"};
    const bool displayColour = d.profile.customerScreen.displayColour;
    // The display colour is a field of the export build's customers only.
    std::string dispColour =
        displayColour ? kDisplayColours[std::clamp(pf.DISP_COLOR >= 0 ? int(kd.num(pf.DISP_COLOR)) : 0, 1, 6) - 1] : "";
    s.say(0, kPanel - 1, title, displayColour ? A(dispColour) : A(LOPENAUF(d, kdnr) ? "W+/G" : "W+/N*"));

    // address block and credit colours
    bool blocked = kd.logical(pf.KDSPERRE);
    double limit = kd.num(pf.LIMIT), saldo = kd.num(pf.SALDO);
    CreditColours cc = creditColours(blocked, limit, saldo);
    std::vector<std::string> addr;
    addr.push_back(kd.str(pf.NAME1));
    addr.push_back(kd.str(pf.NAME2));
    // A street line the table lacks takes no row, so the lines after it move up.
    for (int line : {pf.STRASSE, pf.ADR1, pf.ADR2})
        if (line >= 0) addr.push_back(kd.str(line));
    addr.push_back(xq::trim(kd.str(pf.PLZ)) + " " + xq::trim(kd.str(pf.ORT)));
    if (d.profile.customerScreen.countryInAddress) addr.push_back(kd.str(pf.LAND));
    // Ends on the first row below the address, where the blocked notice goes; that row depends on
    // how many lines the build has.
    int row = 2;
    for (const auto& l : addr) s.say(row++, kPanel, padChars(l, 30), A(cc.address));
    if (displayColour) {
        // Comes after the address is written, because it replaces the credit colour on the name
        // line only.
        s.recolour(2, kPanel, 2, kPanel + 29, A(dispColour));
        sayLabel(d, s, 5, 60, "Color", 'C');
        // Shows the stored number unclamped: a customer with 0 reads 0 although the title uses the
        // first colour.
        s.say(5, 66, std::to_string(pf.DISP_COLOR >= 0 ? int(kd.num(pf.DISP_COLOR)) : 0), A(kLabelColour));
    }
    if (blocked) {
        // Centred under the 30-column address: a text of 10 characters starts 10 columns in.
        s.say(row, kPanel + (30 - charCount(tx.blocked)) / 2, tx.blocked, A("W+/R"));
    }
    // number and head-office role
    s.say(2, 60, tx.customerNo, A(kLabelColour));
    s.say(3, 60, kdnr, A(kPanelColour));
    // Customer tables without head-office links (the export twins) show no role.
    switch (bossRole(kdnr, pf.PARENT_NO >= 0 ? kd.str(pf.PARENT_NO) : std::string())) {
        case BossRole::HeadOffice: s.say(3, 67, " B ", A("W+/R")); break;
        case BossRole::Branch: s.say(3, 67, " F ", A("W+/G")); break;
        case BossRole::None: s.say(3, 67, "   ", A(kPanelColour)); break;
    }

    // credit
    // (a build without a customer view check passes it for every customer)
    bool showCredit = visible;
    std::string cur = d.profile.customers.listCurrencies.of(int(kd.num(pf.PREISLISTE)));
    // Without permission the three amounts read 0, and the rows keep their layout.
    auto money = [&](double v) { return xq::transform(xq::Value(showCredit ? v : 0.0), "@E 9,999,999"); };
    s.say(9, kPanel, "Limit", A(kLabelColour));
    s.say(9, kPanel + 8, money(limit) + " " + cur, A(kPanelColour));
    s.say(10, kPanel, tx.balance, A(kLabelColour));
    s.say(10, kPanel + 8, money(saldo) + " " + cur, A(kPanelColour));
    s.say(11, kPanel, "====> ", A(kLabelColour));
    s.say(11, kPanel + 8, money(limit - saldo), A(cc.credit));
    s.say(11, kPanel + 18, " " + cur, A(kPanelColour));

    // kind and descriptor cells
    s.say(12, kPanel, xq::trim(CKDTYP(kd, tx.kinds)), A("GR+/B"));
    s.say(12, 58, tx.discountsKey, A(kLabelColour));
    auto descr = customerHooks().descriptorLines ? customerHooks().descriptorLines(d) : AGETKDDESCR(d);
    // Fills column by column, four rows each and at most 12 cells: entry 5 lands on row 14, 17
    // columns in.
    for (size_t i = 0; i < descr.size() && i < 12; ++i)
        s.say(13 + int(i % 4), kPanel + int(i / 4) * 17, padChars(descr[i], 16), A("N/BG"));

    // terms
    s.say(17, kPanel, tx.paymentKind + cutChars(kd.str(pf.ZAHLART), 19), A(kLabelColour));
    s.say(17, 60, tx.skonto + xq::alltrim(xq::str(xq::Number{kd.num(pf.SKONTO), 1, 0})) + "%", A(kLabelColour));
    std::string terms = tx.terms;
    for (int z : {pf.ZZ1, pf.ZZ2, pf.ZZ3, pf.ZZ4}) terms += " " + xq::transform(xq::Value(kd.num(z)), "999");
    s.say(18, kPanel, terms, A(kLabelColour));
    // Values the build's customer table lacks are not shown.
    if (pf.KURS_KORR >= 0) {
        sayLabel(d, s, 18, 53, tx.rateCorrection, 'K');
        bool kurs = kd.logical(pf.KURS_KORR);
        s.say(18, 63, yn(d, kurs), A(kurs ? "R+/B" : kPanelColour));
    }
    if (pf.PRINT_INV >= 0) {
        sayLabel(d, s, 18, 66, "Print Inv", 'P');
        s.say(18, 76, yn(d, kd.logical(pf.PRINT_INV)), A(kPanelColour));
    }

    // contact
    std::string mail = xq::trim(kd.str(pf.EMAIL));
    sayLabel(d, s, 19, kPanel, "E-Mail", 'I');
    // An address of more than 40 characters starts four columns further left, directly after the
    // label, to gain room.
    s.say(19, charCount(mail) > 40 ? kPanel + 6 : kPanel + 10, mail, A(kPanelColour));
    s.say(20, kPanel, tx.website, A(kLabelColour));
    s.say(20, kPanel + 10, urlShown(kd.str(pf.URL)), A(kPanelColour));
    s.say(21, kPanel, tx.mailLock + yn(d, kd.logical(pf.MAILSPERRE)), A(kLabelColour));
    if (pf.PW4NOS >= 0) {
        s.say(21, 53, tx.nosPassword, A(kLabelColour));
        // Tells only whether a password is set: eight stars whatever its length.
        s.say(21, 64, xq::trim(kd.str(pf.PW4NOS)).empty() ? std::string(8, ' ') : std::string(8, '*'), A(kPanelColour));
    }
    s.say(22, kPanel, tx.owner, A(kLabelColour));
    s.say(22, kPanel + 10, xq::trim(kd.str(pf.INHABER)), A(kPanelColour));
    sayLabel(d, s, 23, kPanel, "Telephone", 'T');
    s.say(23, kPanel + 10, xq::trim(kd.str(pf.VORWAHL)) + "-" + xq::trim(kd.str(pf.TELEFON)), A(kPanelColour));
    std::string call = pf.LAST_CALL >= 0 ? kd.str(pf.LAST_CALL) : std::string();
    s.say(23, 64, xq::trim(call).empty() ? "    ----    " : padChars(call, 12), A(kPanelColour));
    sayLabel(d, s, 24, kPanel, tx.fax, 'F');
    s.say(24, kPanel + 10, xq::trim(kd.str(pf.VORWAHL)) + "-" + xq::trim(kd.str(pf.TELEFAX)), A(kPanelColour));
    s.say(25, kPanel, tx.moreNumbers, A(kLabelColour));

    // last sale
    s.say(26, kPanel, tx.lastSale + xq::dtoc(kd.date(pf.LETZTVK), d.profile.dateFormat) + "  " +
                          xq::trim(kd.str(pf.LETZTARTNR)), A(kLabelColour));

    // turnover
    if (visible) {
        // The three fields are read as this year, last year and the year before. With a date in
        // 2026 the rows are labelled 2026, 2025 and 2024.
        int year = d.today.year();
        double t0 = kd.num(pf.UMSATZLFDJ), t1 = kd.num(pf.UMSLAST_Y), t2 = kd.num(pf.UMSLLAST_Y);
        double v[3] = {t0, t1, t2};
        for (int i = 0; i < 3; ++i) {
            s.say(27 + i, kPanel, tx.turnover + std::to_string(year - i) + " " +
                                      xq::transform(xq::Value(v[i]), "@E 9,999,999.99") + " " + cur, A(kLabelColour));
            // The oldest year has nothing to be compared with, so only two differences are drawn.
            if (i < 2) {
                double p = common::DIFFPROZ(v[i], v[i + 1]);
                s.say(27 + i, 60, tx.difference, A(kLabelColour));
                // Red means a drop against the year before; equal turnover counts as green.
                s.say(27 + i, 70, xq::transform(xq::Value(p), "@E 9999.9") + "%", A(v[i] < v[i + 1] ? "R+/B" : "G+/B"));
            }
        }
    } else {
        s.say(27, kPanel, std::string(50, '-'), A(kLabelColour));
        s.say(28, kPanel + (51 - charCount(tx.noPermission)) / 2, tx.noPermission, A("R+/B"));
        s.say(29, kPanel, std::string(50, '-'), A(kLabelColour));
    }

    // memo
    auto memo = wrapMemo(memoOf(d, kdnr));
    std::string head = memo.empty() ? tx.memoNew : tx.memoChange;
    // Signals that more than the seven lines below exist. The arrow replaces the first byte of the
    // heading, so both heading texts must begin with a single-byte character.
    if (memo.size() > 7) head = "▼" + head.substr(1);
    s.say(31, kPanel, padChars(head, 50), A("N/W"));
    for (size_t i = 0; i < memo.size() && i < 7; ++i) s.say(32 + int(i), kPanel, memo[i], A(kPanelColour));

    s.say(40, kPanel, tx.searchWord + cutChars(kd.str(pf.SUCHWORT), 16), A(kLabelColour));
}

// ---- quick edits -----------------------------------------------------------------------------------------
// Each quick edit asks its value on the panel and writes it under the record lock; the record is
// written even after Esc (then with the old values): the edit flag tells the outside reader that
// someone looked at the entry.

namespace {

// Selects how an entry is converted before it is written, and whether the edit flag is set.
enum class Stored { Text, Number, Flag };
constexpr int kPanel = CustomerScreen::kPanel;
constexpr const char* kPanelColour = CustomerScreen::kPanelColour;

// `targets` holds field positions in the order the entries were added to `read`: entry i is
// written to targets[i]. The record must not change between building the entries and this call.
void storeQuickEdit(Desk& d, xbase::Table& kd, tui::Read& read, const std::vector<int>& targets, Stored kind) {
    common::FieldResolver field(kd);
    // Resolved for every kind and before the input starts, so that a table without the field fails
    // before the user has typed anything.
    const int edited = field("ISEDIT");
    tui::ReadOptions opt;
    opt.confirm = true;
    // The outcome is not looked at.
    read.run(opt);
    // Taken only after the input, so that nobody else waits for this record while the user types.
    // If the lock is given up, the entry is dropped and nothing is written.
    common::TableLock lock = common::heldWaitingLock(kd);
    if (!lock) return;
    for (size_t i = 0; i < targets.size(); ++i) {
        const xq::Value& v = read[i].value();
        // A value that is not a number is stored as 0.
        if (kind == Stored::Number) kd.putNum(targets[i], v.isNum() ? v.dbl() : 0);
        else if (kind == Stored::Flag) kd.putLogical(targets[i], flagValue(maskVariant(d), v.str()));
        else kd.putStr(targets[i], xq::trim(v.str()));
    }
    // Only text edits set the flag; the display colour and the J/N values leave it as it was.
    if (kind == Stored::Text) kd.putLogical(edited, true);
    lock.release();
}

// The area code and a number ("TELEFON" or "TELEFAX") on `row`.
void putPhoneNumber(Desk& d, xbase::Table& kd, const char* numberField, int row) {
    tui::Screen& s = d.screen();
    tui::Read read(s, d.kit.entry);
    common::FieldResolver field(kd);
    const int area = field("VORWAHL"), second = field(numberField);
    // The panel shows the number trimmed and joined, while the entries have fixed columns: area
    // code from 10 to 19, the dash at 20, the number from 21 to 30. Clearing up to 34 removes what
    // the joined form left behind.
    s.fill(row, kPanel + 10, row, kPanel + 34, U' ', A(kPanelColour));
    // Padded to 10 so that a short or empty code still offers the full width for typing.
    read.add(row, kPanel + 10, xq::Value(padChars(kd.str(area), 10)), "9999999999");
    s.say(row, kPanel + 20, "-", A(kPanelColour));
    read.add(row, kPanel + 21, xq::Value(padChars(kd.str(second), 10)), "9999999999");
    storeQuickEdit(d, kd, read, {area, second}, Stored::Text);
}

// A J/N flag of the branch and home customers (the export and US customers have neither; there
// the key does nothing).
void putFlag(Desk& d, xbase::Table& kd, const char* flagField, int col) {
    const int target = common::FieldResolver(kd).optional(flagField);
    if (target < 0) return;
    tui::Read read(d.screen(), d.kit.entry);
    auto& g = read.add(18, col, xq::Value(yn(d, kd.logical(target))), "!");
    // The variant is worked out once and held by value, so the check does not reach back to the
    // desk.
    g.valid = [v = maskVariant(d)](tui::Read&, tui::Get& get) { return flagValid(v, get.current().str()); };
    storeQuickEdit(d, kd, read, {target}, Stored::Flag);
}

}  // namespace

void KDPUTEMAIL(Desk& d, xbase::Table& kd) {
    tui::Read read(d.screen(), d.kit.entry);
    const int mail = common::FieldResolver(kd)("EMAIL");
    // The entry scrolls in a window of 40 columns, so longer addresses can be edited. The field is
    // passed untrimmed, which keeps its full length available.
    auto& g = read.add(19, kPanel + 10, xq::Value(kd.str(mail)), "@KS40");
    g.valid = [](tui::Read&, tui::Get& get) { return mailFieldValid(get.current().str()); };
    storeQuickEdit(d, kd, read, {mail}, Stored::Text);
}

// The row must match the one drawPanel uses for the telephone; the same holds for the fax on row
// 24.
void KDPUTTELNUM(Desk& d, xbase::Table& kd) { putPhoneNumber(d, kd, "TELEFON", 23); }

void KDPUTFAXNUM(Desk& d, xbase::Table& kd) { putPhoneNumber(d, kd, "TELEFAX", 24); }

void KDPUTDISPCOLOR(Desk& d, xbase::Table& kd) {
    // Only the export customers have a display colour; elsewhere the key does nothing.
    const int colour = common::CustomerFields(kd).DISP_COLOR;
    if (colour < 0) return;
    tui::Read read(d.screen(), d.kit.entry);
    auto& g = read.add(5, 66, xq::Value(kd.num(colour), 1, 0), "9");
    // Only 1 to 6 are accepted. A customer still at 0 shows 0 in the entry but cannot be confirmed
    // with it.
    g.valid = [](tui::Read&, tui::Get& get) {
        double c = get.current().isNum() ? get.current().dbl() : 0;
        return c >= 1 && c <= 6;
    };
    storeQuickEdit(d, kd, read, {colour}, Stored::Number);
}

// Columns 76 and 63 are where drawPanel shows these two flags on row 18, so the entry opens on top
// of the value.
void KDPUTPRINTINVJN(Desk& d, xbase::Table& kd) { putFlag(d, kd, "PRINT_INV", 76); }

void KDKURSKORRJN(Desk& d, xbase::Table& kd) { putFlag(d, kd, "KURS_KORR", 63); }

// `letter` names the edit, not the key pressed: the profile's quick edits pair it with the mark
// shown in the label. Letters outside the six are ignored.
void CustomerScreen::quickEdit(char letter) {
    if (kd.eof()) return;
    // The edits use positions inside this window, so it has to be selected before one of them
    // starts.
    d.screen().select(window);
    switch (letter) {
        case 'I': KDPUTEMAIL(d, kd); break;
        case 'T': KDPUTTELNUM(d, kd); break;
        case 'F': KDPUTFAXNUM(d, kd); break;
        case 'C': KDPUTDISPCOLOR(d, kd); break;
        case 'P': KDPUTPRINTINVJN(d, kd); break;
        case 'K': KDKURSKORRJN(d, kd); break;
        default: break;
    }
}

}  // namespace xq::desk
