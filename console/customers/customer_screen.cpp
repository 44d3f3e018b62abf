#include "console/customers/customer_screen.h"

#include <algorithm>
#include <cctype>

#include "common/orders.h"
#include "common/valuehelpers.h"
#include "console/core/buildprofile.h"
#include "console/core/kit_box.h"
#include "console/core/kit_browse.h"
#include "console/core/kit_menu.h"
#include "console/core/notices.h"
#include "console/customers/customer_desk.h"
#include "console/customers/customer_masks.h"
#include "console/customers/customer_ops.h"
#include "platform/textui/browse_table.h"
#include "platform/textui/dialogs.h"
#include "platform/textui/get.h"
#include "platform/textui/keys.h"
#include "platform/textui/utf.h"
#include "platform/values/number.h"
#include "platform/values/text.h"

namespace xq::desk {
using namespace xq::customers;
namespace key = tui::key;

namespace {

// ---- menu line of the builds --------------------------------------------------------------------------
using Act = CustomerAction;
using Item = CustomerMenuItem;

const std::vector<Item>& menuOf(const Desk& d) { return d.profile.customerScreen.menu; }

void drawMenu(Desk& d, const std::vector<Item>& items, int selected) {
    std::vector<MenLineItem> line;
    for (const auto& it : items) line.push_back({std::string(1, it.hot), it.rest, it.help});
    showMenuLine(d.kit, line, selected);
}

FilterForm filterForm(const Desk& d) { return d.profile.customerScreen.filters; }

tui::Attr A(std::string_view c) { return tui::attr(c); }

constexpr int kPanel = 28;          // first column of the data panel
constexpr int kNameWidth = 24;      // the browse's name column
constexpr const char* kPanelColour = "W+/B";
constexpr const char* kLabelColour = "W/B";

// Logical fields in the build's one-letter form.
std::string yn(const Desk& d, bool b) { return flagText(maskVariant(d), b); }

// The memo wrapped at 48 columns, tabs at 4.
std::vector<std::string> wrapMemo(const std::string& text) {
    std::vector<std::string> out;
    std::string line;
    auto flush = [&] {
        while (charCount(line) > 48) {
            std::string head = cutChars(line, 48);
            size_t cut = head.rfind(' ');
            if (cut == std::string::npos || cut == 0) cut = head.size();
            out.push_back(line.substr(0, cut));
            line.erase(0, cut);
            if (!line.empty() && line[0] == ' ') line.erase(0, 1);
        }
        out.push_back(line);
        line.clear();
    };
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r') continue;
        if (c == '\n') flush();
        else if (c == '\t') line.append(size_t(4 - charCount(line) % 4), ' ');
        else line += c;
    }
    if (!line.empty()) flush();
    while (!out.empty() && xq::trim(out.back()).empty()) out.pop_back();
    return out;
}

std::string memoOf(Desk& d, std::string_view kdnr) {
    if (customerHooks().memoText) return customerHooks().memoText(d, kdnr);
    xbase::Table* km = d.session.find("KM");
    if (!km || km->orderCount() == 0) return {};
    KeepPosition keep(*km);
    km->setOrder(common::orders::KM_CUSTOMER);
    if (!km->seek(xq::Value(std::string(xq::alltrim(kdnr))))) return {};
    for (int f = 0; f < km->fieldCount(); ++f)
        if (km->fieldDef(f).type == 'M') return km->memo(f);
    return {};
}

// A label of a value with a quick edit: the build's key of that edit (`edit`) is red inside it.
void sayLabel(const Desk& d, tui::Screen& s, int row, int col, const std::string& label, char edit) {
    s.say(row, col, label, A(kLabelColour));
    char mark = 0;
    for (const auto& q : d.profile.customerScreen.quickEdits)
        if (q.edit == edit) mark = q.mark;
    if (!mark) return;
    size_t at = label.find(mark);
    if (at == std::string::npos)
        at = label.find(char(std::isupper(static_cast<unsigned char>(mark)) ? std::tolower(mark) : std::toupper(mark)));
    if (at != std::string::npos) s.say(row, col + charCount(label.substr(0, at)), std::string(1, label[at]), A("R+/B"));
}

std::string fullNameOf(Desk& d, const std::string& code) {
    xbase::Table* sec = d.session.find("SEC");
    if (!sec) return code;
    KeepPosition keep(*sec);
    auto u = common::findUserRights(*sec, code);
    return u ? u->fullName : code;
}

// The export build's per-user order work table: the user code + "_FAKT.DBF" in the data folder
// with the structure of the order table, created anew and opened exclusively as TMP.
bool openExportWorkTable(Desk& d) {
    xbase::Table* auf = d.session.find("AUF");
    if (!auf) return false;
    std::filesystem::path file = (d.dataDir.empty() ? std::filesystem::path(".") : d.dataDir) / (d.userCode + "_FAKT.DBF");
    std::vector<xbase::FieldDef> fields = auf->fields();
    xbase::Table::create(file, fields, auf->memoKind());
    xbase::TableOptions o;
    o.alias = "TMP";
    o.mode = xbase::OpenMode::Exclusive;
    d.session.open(file, o);
    return true;
}

// Whether the current record is one the browse lists: visible, and in the controlling order.
bool inBrowseOrder(xbase::Table& t) {
    if (t.eof() || !t.visible()) return false;
    const xbase::IndexOrder* o = t.currentOrder();
    if (!o || o->info().forExpr.empty()) return true;
    xq::Value in = t.evaluate(o->info().forExpr);
    return in.isLogical() && in.logical();
}

}  // namespace

// ---- the screen -----------------------------------------------------------------------------------------

CustomerScreen::CustomerScreen(Desk& desk) : d(desk), kd(customerTable(desk)), filter(filterForm(desk)) {}

CustomerScreen::~CustomerScreen() {
    try {
        if (window) close();
    } catch (...) {
    }
}

void CustomerScreen::open() {
    tui::Screen& s = d.screen();
    window = s.open(1, 0, s.rows() - 2, s.cols() - 1);
    s.setColour(std::string(kPanelColour) + ",N/W,,,W/B");
    s.clear();
    kd.setOrder(common::orders::KD_SEARCH);
    kd.goTop();
    browse = std::make_unique<tui::Browse>(s, 0, 0, s.maxRow(), kPanel - 2, tui::tableSource(kd));
    // entries 1-2 the rows, 3 the red title; 4-9 the six display colours of export customers
    browse->setColours("W+/B,N/W,R+/B,W+/B,GR+/B,G+/B,R+/B,BG+/B,RB+/B");
    browse->setHeadSep("─");
    tui::BrowseColumn name;
    name.heading = filter.heading(kNameWidth);
    name.width = kNameWidth;
    name.block = [this] { return cutChars(fieldText(kd, "NAME1"), kNameWidth); };
    browse->addColumn(name);
    const NameMark mark = d.profile.customerScreen.nameMark;
    if (mark != NameMark::None) {
        tui::BrowseColumn fr;
        fr.width = 1;
        if (mark == NameMark::DisplayColour) {
            fr.block = [] { return std::string("-"); };
            fr.colourBlock = [this](const std::string&) {
                return std::vector<int>{3 + std::clamp(int(fieldNum(kd, "DISP_COLOR")), 1, 6), 2};
            };
        } else {
            fr.block = [this] { return fieldFlag(kd, "FRENCH_GUY") ? std::string("-") : std::string(" "); };
        }
        browse->addColumn(fr);
    }
    browse->onHitTop = [this] { d.screen().tone(125, 1); };
    browse->onHitBottom = [this] { d.screen().tone(125, 1); };
}

void CustomerScreen::close() {
    browse.reset();
    tui::Screen& s = d.screen();
    s.select(window);
    s.close();
    window = 0;
}

void CustomerScreen::applyFilter() {
    if (filter.anyOn()) {
        customers::FilterState f = filter;
        kd.setFilter([f](const xbase::Table& t) { return f.passes(t); });
    } else {
        kd.clearFilter();
    }
    browse->column(1).heading = filter.heading(kNameWidth);
    kd.goTop();
    browse->goTop();
    browse->refreshAll();
}

void CustomerScreen::refreshBrowse() {
    kd.skip(0);
    // A customer that has just left the browse (hidden, or out of the filter) gives way to the
    // next one, so that highlight, panel and keys stay on one record.
    if (!kd.eof() && !inBrowseOrder(kd)) {
        kd.skip(1);
        if (kd.eof()) kd.goBottom();
    }
    browse->refreshAll();
}

void CustomerScreen::draw() {
    tui::Screen& s = d.screen();
    drawMenu(d, menuOf(d), menuPos);
    s.select(window);
    browse->column(1).heading = filter.heading(kNameWidth);
    browse->stabilize();
    // the column title in red while a filter is on (a long one takes two heading lines)
    int headRows = filter.heading(kNameWidth).find(';') == std::string::npos ? 1 : 2;
    s.recolour(0, 0, headRows - 1, kPanel - 2, A(filter.titleRed() ? "R+/B" : kPanelColour));
    drawPanel();
}

void CustomerScreen::drawPanel() {
    tui::Screen& s = d.screen();
    s.select(window);
    int right = s.maxCol();
    s.fill(0, kPanel - 1, s.maxRow(), right, U' ', A(kPanelColour));
    if (kd.eof()) return;
    bool en = englishTexts(d);
    std::string kdnr = fieldTrim(kd, "KDNR");
    bool visible = customerVisible(d);

    // title
    std::string title = padChars((en ? "Data of " : "Daten von ") + fieldTrim(kd, "NAME1"), right - kPanel + 2);
    static const char* kDisplayColours[] = {"W+/B", "GR+/B", "G+/B", "R+/B", "BG+/B", "RB+/B"};
    const bool displayColour = d.profile.customerScreen.displayColour;
    // The display colour is a field of the export build's customers only.
    std::string dispColour =
        displayColour ? kDisplayColours[std::clamp(int(fieldNum(kd, "DISP_COLOR")), 1, 6) - 1] : "";
    s.say(0, kPanel - 1, title, displayColour ? A(dispColour) : A(LOPENAUF(d, kdnr) ? "W+/G" : "W+/N*"));

    // address block and credit colours
    bool blocked = fieldFlag(kd, "KDSPERRE");
    double limit = fieldNum(kd, "LIMIT"), saldo = fieldNum(kd, "SALDO");
    CreditColours cc = creditColours(blocked, limit, saldo);
    std::vector<std::string> addr;
    addr.push_back(fieldText(kd, "NAME1"));
    addr.push_back(fieldText(kd, "NAME2"));
    if (hasField(kd, "STRASSE")) addr.push_back(fieldText(kd, "STRASSE"));
    if (hasField(kd, "ADR1")) addr.push_back(fieldText(kd, "ADR1"));
    if (hasField(kd, "ADR2")) addr.push_back(fieldText(kd, "ADR2"));
    addr.push_back(fieldTrim(kd, "PLZ") + " " + fieldTrim(kd, "ORT"));
    if (d.profile.customerScreen.countryInAddress) addr.push_back(fieldText(kd, "LAND"));
    int row = 2;
    for (const auto& l : addr) s.say(row++, kPanel, padChars(l, 30), A(cc.address));
    if (displayColour) {
        s.recolour(2, kPanel, 2, kPanel + 29, A(dispColour));
        sayLabel(d, s, 5, 60, "Color", 'C');
        s.say(5, 66, std::to_string(int(fieldNum(kd, "DISP_COLOR"))), A(kLabelColour));
    }
    if (blocked) {
        std::string b = en ? "!!! LOCKED !!!" : "!!! gesperrt !!!";
        s.say(row, kPanel + (30 - charCount(b)) / 2, b, A("W+/R"));
    }
    // number and head-office role
    s.say(2, 60, en ? "Cust-No." : "Kd-Nr.", A(kLabelColour));
    s.say(3, 60, kdnr, A(kPanelColour));
    // Customer tables without head-office links (the export twins) show no role.
    switch (bossRole(kdnr, hasField(kd, "PARENT_NO") ? fieldText(kd, "PARENT_NO") : std::string())) {
        case BossRole::HeadOffice: s.say(3, 67, " B ", A("W+/R")); break;
        case BossRole::Branch: s.say(3, 67, " F ", A("W+/G")); break;
        case BossRole::None: s.say(3, 67, "   ", A(kPanelColour)); break;
    }

    // credit
    // (a build without a customer view check passes it for every customer)
    bool showCredit = visible;
    std::string cur = currencyFor(maskVariant(d), d.profile.branchCode, int(fieldNum(kd, "PREISLISTE")));
    auto money = [&](double v) { return xq::transform(xq::Value(showCredit ? v : 0.0), "@E 9,999,999"); };
    s.say(9, kPanel, "Limit", A(kLabelColour));
    s.say(9, kPanel + 8, money(limit) + " " + cur, A(kPanelColour));
    s.say(10, kPanel, "Saldo", A(kLabelColour));
    s.say(10, kPanel + 8, money(saldo) + " " + cur, A(kPanelColour));
    s.say(11, kPanel, "====> ", A(kLabelColour));
    s.say(11, kPanel + 8, money(limit - saldo), A(cc.credit));
    s.say(11, kPanel + 18, " " + cur, A(kPanelColour));

    // kind and descriptor cells
    s.say(12, kPanel, xq::trim(CKDTYP(kd)), A("GR+/B"));
    s.say(12, 58, "Rabatt-Anzeige mit F2", A(kLabelColour));
    auto descr = customerHooks().descriptorLines ? customerHooks().descriptorLines(d) : AGETKDDESCR(d);
    for (size_t i = 0; i < descr.size() && i < 12; ++i)
        s.say(13 + int(i % 4), kPanel + int(i / 4) * 17, padChars(descr[i], 16), A("N/BG"));

    // terms
    s.say(17, kPanel, "Zahl.-Art " + cutChars(fieldText(kd, "ZAHLART"), 19), A(kLabelColour));
    s.say(17, 60, "Skonto " + xq::alltrim(xq::str(xq::Number{fieldNum(kd, "SKONTO"), 1, 0})) + "%", A(kLabelColour));
    std::string terms = "Z-Ziele";
    for (const char* z : {"ZZ1", "ZZ2", "ZZ3", "ZZ4"}) terms += " " + xq::transform(xq::Value(fieldNum(kd, z)), "999");
    s.say(18, kPanel, terms, A(kLabelColour));
    // Values the build's customer table lacks are not shown.
    if (hasField(kd, "KURS_KORR")) {
        sayLabel(d, s, 18, 53, "KursKorr.", 'K');
        bool kurs = fieldFlag(kd, "KURS_KORR");
        s.say(18, 63, yn(d, kurs), A(kurs ? "R+/B" : kPanelColour));
    }
    if (hasField(kd, "PRINT_INV")) {
        sayLabel(d, s, 18, 66, "Print Inv", 'P');
        s.say(18, 76, yn(d, fieldFlag(kd, "PRINT_INV")), A(kPanelColour));
    }

    // contact
    std::string mail = fieldTrim(kd, "EMAIL");
    sayLabel(d, s, 19, kPanel, "E-Mail", 'I');
    s.say(19, charCount(mail) > 40 ? kPanel + 6 : kPanel + 10, mail, A(kPanelColour));
    s.say(20, kPanel, "Webseite", A(kLabelColour));
    s.say(20, kPanel + 10, urlShown(fieldText(kd, "URL")), A(kPanelColour));
    s.say(21, kPanel, "Mailsperre " + yn(d, fieldFlag(kd, "MAILSPERRE")), A(kLabelColour));
    if (hasField(kd, "PW4NOS")) {
        s.say(21, 53, "PW für NOS", A(kLabelColour));
        s.say(21, 64, fieldTrim(kd, "PW4NOS").empty() ? std::string(8, ' ') : std::string(8, '*'), A(kPanelColour));
    }
    s.say(22, kPanel, "Inhaber", A(kLabelColour));
    s.say(22, kPanel + 10, fieldTrim(kd, "INHABER"), A(kPanelColour));
    sayLabel(d, s, 23, kPanel, "Telephone", 'T');
    s.say(23, kPanel + 10, fieldTrim(kd, "VORWAHL") + "-" + fieldTrim(kd, "TELEFON"), A(kPanelColour));
    std::string call = fieldText(kd, "LAST_CALL");
    s.say(23, 64, xq::trim(call).empty() ? "    ----    " : padChars(call, 12), A(kPanelColour));
    sayLabel(d, s, 24, kPanel, "Telefax", 'F');
    s.say(24, kPanel + 10, fieldTrim(kd, "VORWAHL") + "-" + fieldTrim(kd, "TELEFAX"), A(kPanelColour));
    s.say(25, kPanel, "weitere Telefon-, Fax-Nummern mit Taste 'F8'", A(kLabelColour));

    // last sale
    s.say(26, kPanel, "letzt. VK " + xq::dtoc(fieldDate(kd, "LETZTVK"), d.profile.dateFormat) + "  " +
                          fieldTrim(kd, "LETZTARTNR"), A(kLabelColour));

    // turnover
    if (visible) {
        int year = d.today.year();
        double t0 = fieldNum(kd, "UMSATZLFDJ"), t1 = fieldNum(kd, "UMSLAST_Y"), t2 = fieldNum(kd, "UMSLLAST_Y");
        double v[3] = {t0, t1, t2};
        for (int i = 0; i < 3; ++i) {
            s.say(27 + i, kPanel, "Ums. " + std::to_string(year - i) + " " +
                                      xq::transform(xq::Value(v[i]), "@E 9,999,999.99") + " " + cur, A(kLabelColour));
            if (i < 2) {
                double p = common::DIFFPROZ(v[i], v[i + 1]);
                s.say(27 + i, 60, "Differenz", A(kLabelColour));
                s.say(27 + i, 70, xq::transform(xq::Value(p), "@E 9999.9") + "%", A(v[i] < v[i + 1] ? "R+/B" : "G+/B"));
            }
        }
    } else {
        s.say(27, kPanel, std::string(50, '-'), A(kLabelColour));
        s.say(28, kPanel + 13, "keine Anzeigeberechtigung", A("R+/B"));
        s.say(29, kPanel, std::string(50, '-'), A(kLabelColour));
    }

    // memo
    auto memo = wrapMemo(memoOf(d, kdnr));
    std::string head = memo.empty() ? " Info - Neu -> F3" : " Info - Ändern F3";
    if (memo.size() > 7) head = "▼" + head.substr(1);
    s.say(31, kPanel, padChars(head, 50), A("N/W"));
    for (size_t i = 0; i < memo.size() && i < 7; ++i) s.say(32 + int(i), kPanel, memo[i], A(kPanelColour));

    s.say(40, kPanel, "Suchwort " + cutChars(fieldText(kd, "SUCHWORT"), 16), A(kLabelColour));
}

void CustomerScreen::orderKey(bool depot) {
    const CustomerScreenProfile& screen = d.profile.customerScreen;
    if (screen.ordersCheckView && !customerVisible(d)) return;
    kd.skip(0);   // the newest values of other desks count
    if (kd.eof()) return;
    bool en = englishTexts(d);
    if (depot && fieldText(kd, "DEPO_TYPE").find('K') == std::string::npos) return;
    if (!depot && screen.ordersRefuseBlocked && fieldFlag(kd, "KDSPERRE")) {
        message(d, en ? "The customer is locked.;you can not place an order for him! ;;"
                      : "Der Kunde ist gesperrt!;Es kann kein Auftrag angelegt werden! ;;", "W+/BG,GR+/R");
        menuPos = 1;
        return;
    }
    MarkResult mark = takeOrderMark(kd, d.userCode);
    if (mark.status == MarkStatus::GivenUp) return;
    if (mark.status == MarkStatus::Busy) {
        std::string name = fullNameOf(d, mark.holder);
        std::string text = en ? "There is already;" + name + "; working with the Backorders of this Customer;"
                              : "Die Aufträge dieses Kunden werden gerade von;" + name + " bearbeitet;";
        if (screen.busyNoticeAsAlert) tui::alert(d.screen(), text);
        else message(d, text);
        menuPos = 1;
        return;
    }
    uint32_t rec = kd.recno();
    auto& hooks = customerHooks();
    // The export build's order screen works on a per-user copy of the order table's structure.
    bool workTable = screen.orderWorkTable && !depot && openExportWorkTable(d);
    struct CloseWork {
        Desk& d;
        bool open;
        ~CloseWork() {
            if (open && d.session.find("TMP")) d.session.close("TMP");
        }
    } closeWork{d, workTable};
    try {
        if (!hooks.KDAUFUNCS) notAvailable(d);
        else if (depot) {
            if (hooks.SWITCHAUDBF) hooks.SWITCHAUDBF(d, true);
            hooks.KDAUFUNCS(d, true);
            if (hooks.SWITCHAUDBF) hooks.SWITCHAUDBF(d, false);
        } else {
            hooks.KDAUFUNCS(d, false);
        }
    } catch (const DeskEnded&) {
        throw;   // the tables are closed already; the mark stays as after any abnormal end
    } catch (...) {
        releaseOrderMark(kd, rec, d.userCode);
        throw;
    }
    releaseOrderMark(kd, rec, d.userCode);
    kd.goTo(rec);
    if (depot) refreshBrowse();
}

// The customer view check refused a key: the figures and actions of this customer belong to
// another seller or a higher customer class.
void CustomerScreen::refusedView() {
    refusedForRight(d, englishTexts(d) ? "the view of this customer;(seller number or customer class)"
                                       : "die Anzeigeberechtigung;für diesen Kunden (Verkäufer-Nr.;oder Kundenklasse)");
}

void CustomerScreen::quickEdit(char letter) {
    if (kd.eof()) return;
    tui::Screen& s = d.screen();
    s.select(window);
    tui::Read read(s, d.kit.entry);
    struct Target {
        std::string field;
        int row, col;
    };
    std::vector<Target> targets;
    bool flag = false, number = false;
    switch (letter) {
        case 'I': {
            auto& g = read.add(19, kPanel + 10, xq::Value(fieldText(kd, "EMAIL")), "@KS40");
            g.valid = [](tui::Read&, tui::Get& get) { return mailFieldValid(get.current().str()); };
            targets.push_back({"EMAIL", 19, kPanel + 10});
            break;
        }
        case 'T':
        case 'F': {
            std::string second = letter == 'T' ? "TELEFON" : "TELEFAX";
            int row = letter == 'T' ? 23 : 24;
            s.fill(row, kPanel + 10, row, kPanel + 34, U' ', A(kPanelColour));
            read.add(row, kPanel + 10, xq::Value(padChars(fieldText(kd, "VORWAHL"), 10)), "9999999999");
            s.say(row, kPanel + 20, "-", A(kPanelColour));
            read.add(row, kPanel + 21, xq::Value(padChars(fieldText(kd, second), 10)), "9999999999");
            targets.push_back({"VORWAHL", row, 0});
            targets.push_back({second, row, 0});
            break;
        }
        case 'C': {
            // KDPUTDISPCOLOR: the export customer's display colour, 1 to 6.
            auto& g = read.add(5, 66, xq::Value(fieldNum(kd, "DISP_COLOR"), 1, 0), "9");
            g.valid = [](tui::Read&, tui::Get& get) {
                double c = get.current().isNum() ? get.current().dbl() : 0;
                return c >= 1 && c <= 6;
            };
            targets.push_back({"DISP_COLOR", 5, 66});
            number = true;
            break;
        }
        case 'P':
        case 'K': {
            flag = true;
            std::string field = letter == 'P' ? "PRINT_INV" : "KURS_KORR";
            auto& g = read.add(18, letter == 'P' ? 76 : 63, xq::Value(yn(d, fieldFlag(kd, field))), "!");
            g.valid = [v = maskVariant(d)](tui::Read&, tui::Get& get) { return flagValid(v, get.current().str()); };
            targets.push_back({field, 0, 0});
            break;
        }
        default:
            return;
    }
    if (!hasField(kd, targets.front().field)) return;
    tui::ReadOptions opt;
    opt.confirm = true;
    read.run(opt);
    // The record is written even after Esc (then with the old values): the edit flag tells the
    // outside reader that someone looked at the entry.
    common::TableLock lock = common::heldWaitingLock(kd);
    if (!lock) return;
    for (size_t i = 0; i < targets.size(); ++i) {
        const xq::Value& v = read[i].value();
        if (number) putNumber(kd, targets[i].field, v.isNum() ? v.dbl() : 0);
        else if (flag) putFlag(kd, targets[i].field, flagValue(maskVariant(d), v.str()));
        else putText(kd, targets[i].field, xq::trim(v.str()));
    }
    if (!flag && !number) putFlag(kd, "ISEDIT", true);
    lock.release();
}

bool CustomerScreen::handleKey(int k) {
    const auto& items = menuOf(d);
    int n = int(items.size());
    auto rights = currentRights(d);
    const CustomerScreenProfile& screen = d.profile.customerScreen;

    if (tui::key::toChar(k) != 0 && k > 32 && k < 256 && !(k >= '0' && k <= '9')) {
        char c = char(std::toupper(k));
        // quick edits first: their letters differ per build
        for (const auto& q : screen.quickEdits)
            if (q.key == c) {
                if (screen.quickEditsNeedEditRight && !rights.kdEdit) refusedForRight(d, "KD_EDIT");
                else quickEdit(q.edit);
                return true;
            }
        for (int i = 0; i < n; ++i)
            if (std::toupper(items[size_t(i)].hot) == c) {
                menuPos = i + 1;
                break;
            }
        return true;
    }
    switch (k) {
        case key::kEsc:
            return false;
        case key::kLeft:
            menuPos = menuPos == 1 ? n : menuPos - 1;
            return true;
        case key::kRight:
            menuPos = menuPos == n ? 1 : menuPos + 1;
            return true;
        case key::kEnter: {
            Act act = items[size_t(menuPos - 1)].act;
            auto& hooks = customerHooks();
            switch (act) {
                case Act::Back:
                case Act::Endorser:
                    return false;
                case Act::Search:
                    KDSUCH(d);
                    refreshBrowse();
                    break;
                case Act::Orders:
                case Act::Depot:
                    if (screen.ordersCheckView && !customerVisible(d)) refusedView();
                    else orderKey(act == Act::Depot);
                    break;
                case Act::Turnover:
                    if (customerVisible(d)) hooks.KDUMS ? hooks.KDUMS(d) : notAvailable(d);
                    else refusedView();
                    break;
                case Act::Conditions:
                    hooks.exportConditions ? hooks.exportConditions(d) : notAvailable(d);
                    break;
                case Act::Edit:
                    if (!screen.editNeedsEditRight || rights.kdEdit) {
                        EDITKD(d);
                        refreshBrowse();
                    } else {
                        refusedForRight(d, "KD_EDIT");
                    }
                    break;
                case Act::Lists:
                    if (customerVisible(d)) KDOUT(d);
                    else refusedView();
                    refreshBrowse();
                    break;
                case Act::Mail:
                    KDMAIL(d, fieldText(kd, "EMAIL"));
                    break;
            }
            menuPos = 1;
            return true;
        }
        default:
            break;
    }
    auto& hooks = customerHooks();
    // Ctrl+F arrives as the code of End, Ctrl+B as that of Ctrl+Right: the head-office keys come
    // before the browse's own keys, and only the vertical moves reach the browse.
    if (k == key::kF1) {
        if (screen.headOfficeKeys) KDF1SCREEN(d);
    } else if (k == key::kF2) {
        if (screen.f2StartsTargets) {
            runOutside(d, kTargetsProgram, "targets.exe", {fieldText(kd, "KDNR") + fieldTrim(kd, "NAME1")});
        } else if (customerVisible(d)) {
            hooks.SHOWKONDINFO ? hooks.SHOWKONDINFO(d, fieldTrim(kd, "KDNR")) : notAvailable(d);
        } else {
            refusedView();
        }
    } else if (k == key::kF3) {
        hooks.KDMEMO ? hooks.KDMEMO(d) : notAvailable(d);
    } else if (k == key::kF8) {
        hooks.CALLKDTELNR ? hooks.CALLKDTELNR(d, 0) : notAvailable(d);
    } else if (k == key::kF4) {
        if (filter.pressF4()) applyFilter();
    } else if (k == key::kF5 || k == key::kF6 || k == key::kF7) {
        int fk = k == key::kF5 ? 5 : k == key::kF6 ? 6 : 7;
        if (screen.f7SurchargeViewer && fk == 7) {
            if (userInList(d, kSurchargeUsers))
                runOutside(d, kSurchargeProgram, "surchargeview.exe", {fieldText(kd, "KDNR"), fieldText(kd, "NAME1")},
                           "'surchargeview.exe' ( Aufschlagwerte zeigen ) NICHT gefunden !;");
        } else if (filter.pressDepotKey(fk)) {
            applyFilter();
        }
    } else if (k == key::kF9) {
        runOutside(d, kBuildViewProgram, "custbuildview.exe", {fieldText(kd, "KDNR") + fieldTrim(kd, "NAME1")});
    } else if (screen.headOfficeKeys && k == key::ctrl('B')) {
        std::string kdnr = fieldTrim(kd, "KDNR"), parent = fieldTrim(kd, "PARENT_NO");
        if (parent.empty() || parent == kdnr) {
            copiedBoss = kdnr;
            NMYALERT(d.kit, "Kunden-Nummer wurde kopiert;", {"OK"});
        } else {
            NMYALERT(d.kit, "Dieser Kunde ist schon 'Filiale' von;;" + CGETKDNAMORT(kd, parent) +
                                ";;und kann nicht zum Hauptgeschäft werden", {"OK"});
        }
    } else if (screen.headOfficeKeys && k == key::ctrl('V')) {
        if (!copiedBoss.empty() && copiedBoss != fieldTrim(kd, "KDNR")) PUTBOSSNO(d, copiedBoss);
    } else if (screen.headOfficeKeys && k == key::ctrl('N')) {
        std::string kdnr = fieldTrim(kd, "KDNR"), parent = fieldTrim(kd, "PARENT_NO");
        if (!parent.empty() && parent != kdnr) DELBOSSNO(d, parent);
    } else if (screen.headOfficeKeys && k == key::ctrl('F')) {
        SHOWFILSTRUC(d);
    } else if (LVERTICALKEY(k)) {
        browse->applyKey(k);
    }
    return true;
}

void CustomerScreen::run() {
    for (;;) {
        draw();
        int k = d.screen().inkey(0);
        if (!handleKey(k)) break;
    }
}

void KDFUNCS(Desk& d) {
    CustomerScreen screen(d);
    screen.open();
    screen.run();
    screen.close();
}

// ---- search window ---------------------------------------------------------------------------------------

void KDSUCH(Desk& d) {
    xbase::Table& kd = customerTable(d);
    bool en = englishTexts(d);
    tui::Screen& s = d.screen();
    MWinArgs a;
    a.height = 5;
    a.width = 40;
    a.title = en ? "Please enter Searchkey" : "Bitte Suchbegriff eingeben";
    a.colour = "W+/B,N/W,,,W+/B";
    a.frame = true;
    MWIN(d.kit, a);
    const char* labels[3] = {"Suchwort", "Kunden-Nr.", "PLZ"};
    const char* enLabels[3] = {"Searchkey", "Customer#", "ZIP Code"};
    int widths[3] = {15, 6, 10};
    tui::Read read(s, d.kit.entry);
    for (int i = 0; i < 3; ++i) {
        s.say(1 + i, 1, en ? enLabels[i] : labels[i]);
        read.add(1 + i, 13, xq::Value(std::string(size_t(widths[i]), ' ')), "@!K");
    }
    bool changed = read.run();
    s.close();
    if (read.escaped()) return;
    if (en && !changed) return;
    int pick = -1;
    for (int i = 0; i < 3; ++i) {
        if (xq::alltrim(read[size_t(i)].value().str()).empty()) continue;
        if (en) {
            if (pick < 0) pick = i;   // the first non-empty field decides in the English form
        } else {
            pick = i;                 // the last one in the home form
        }
    }
    if (pick < 0) {
        kd.goTop();
        return;
    }
    std::string value = xq::alltrim(read[size_t(pick)].value().str());
    kd.setOrder(pick + 1);
    kd.seek(xq::Value(fromUtf8(value, kd.codePage())), true);
    const char* keyField = pick == 0 ? "SUCHWORT" : pick == 1 ? "KDNR" : "PLZ";
    if (searchMissed(kd.eof(), kd.eof() ? std::string() : fieldText(kd, keyField), value)) {
        OKWORDS(d.kit, true);
        if (en) ABFRBOX(d.kit, {"Customer not found with", value}, {"OK"});
        else ABFRBOX(d.kit, {"Kunde mit", value + " nicht gefunden"}, {"OK"});
        if (kd.eof()) kd.goBottom();
    }
}

// ---- help window ------------------------------------------------------------------------------------------

void KDF1SCREEN(Desk& d) {
    static const std::pair<const char*, const char*> kLines[] = {
        {"i", "Direkteingabe Emailadresse"},
        {"t", "Direkteingabe Telefon-Nummer"},
        {"f", "Direkteingabe Fax-Nummer"},
        {"", ""},
        {"F1", "Anzeige dieses Hilfsfensters"},
        {"F2", "Anzeige der EK-Konditionen des ausgewählten Kunden"},
        {"F3", "Änderung oder Neuanlage eines Kunden-Memos"},
        {"F4", "Es werden nur Kunden mit der Zahlungsart 'Nachnahme' angezeigt"},
        {"F5", "Es werden nur Brelton A - Händler gelistet"},
        {"F6", "Es werden nur Brelton B - Händler gelistet"},
        {"F7", "Es werden nur Händler mit Kommilager gelistet"},
        {"F8", "Anzeige aller Ansprechpartner des ausgewählten Händlers"},
        {"F9", "Listet, falls vorhanden, offene Produktionsaufträge"},
        {"", ""},
        {"Strg B", "Kunden-Nummer als Boss-Nummer kopieren"},
        {"Strg V", "kopierte Boss-Nummer dem ausgewählten Händler zuordnen"},
        {"Strg N", "Entfernen der Boss-Nummer des ausgewählten Händlers"},
        {"Strg F", "Unter-/übergeordnete Filialen dieses Händlers anzeigen"},
    };
    MWinArgs a;
    a.height = int(std::size(kLines)) + 2;
    a.width = 76;
    a.title = "Tasten für dieses Fenster";
    a.colour = "N/W";
    a.frame = true;
    MWIN(d.kit, a);
    tui::Screen& s = d.screen();
    int row = 1;
    for (auto [k, text] : kLines) {
        s.say(row, 2, k, A("R/W"));
        s.say(row, 10, text);
        ++row;
    }
    s.inkey(0);
    s.close();
}

// ---- lists menu -------------------------------------------------------------------------------------------

namespace {
int pickList(Desk& d, const std::vector<std::string>& items, const std::string& title = {}) {
    tui::Screen& s = d.screen();
    int width = 0;
    for (const auto& i : items) width = std::max(width, charCount(i));
    width = std::max(width, charCount(title));
    MWinArgs a;
    a.height = int(items.size()) + 1;
    a.width = width + 2;
    a.title = title.empty() ? " " : title;
    a.colour = "N/W,W+/N";
    a.frame = true;
    MWIN(d.kit, a);
    int chosen = tui::chooseFromList(s, 1, 0, s.maxRow(), s.maxCol(), items);
    s.close();
    return chosen;
}
}  // namespace

void KDOUT(Desk& d) {
    xbase::Table& kd = customerTable(d);
    tui::Screen& s = d.screen();
    // 1. the kinds
    const char* kinds[6] = {"Einzelhändler", "Hersteller", "Musikschule", "Werkstatt", "Endkunden", "Endorser"};
    MWinArgs a;
    a.height = 7;
    a.width = 24;
    a.title = "Bitte markieren";
    a.colour = "W+/B,N/W,,,W+/B";
    a.frame = true;
    MWIN(d.kit, a);
    tui::Read read(s, d.kit.entry);
    for (int i = 0; i < 6; ++i) {
        s.say(1 + i, 1, kinds[i]);
        auto& g = read.add(1 + i, 18, xq::Value(std::string(i == 0 ? "J" : "N")), "!");
        g.valid = [](tui::Read&, tui::Get& get) {
            std::string v = xq::upper(get.current().str());
            return v == "J" || v == "N";
        };
    }
    tui::ReadOptions ro;
    ro.confirm = false;
    read.run(ro);
    s.close();
    if (read.escaped()) return;
    ListRequest req;
    for (int i = 0; i < 6; ++i) req.kinds.push_back(xq::upper(read[size_t(i)].value().str()) == "J");

    // 2. the list and its sort
    KeepPosition keep(kd);
    struct Cleanup {
        xbase::Table& kd;
        ~Cleanup() {
            try {
                kd.clearFilter();
            } catch (...) {
            }
        }
    } cleanup{kd};
    int main = pickList(d, {"1 Kunden-Etiketten", "2 Kunden-Listen", "3 Rückstandslisten", "4 Umsatzlisten"});
    if (main == 0) return;
    int sub = pickList(d, main <= 2 ? std::vector<std::string>{"1 nach PLZ", "2 nach Vertreter"}
                                    : std::vector<std::string>{"1 nach Vertreter", "2 gesamt"});
    if (sub == 0) return;
    req.code = 100 * main + sub;
    std::string title;
    kd.clearFilter();
    if (req.code == 101 || req.code == 201) {
        MWinArgs w;
        w.height = 4;
        w.width = 34;
        w.title = "Bitte PLZ-Gebiet definieren";
        w.colour = "W+/B,N/W,,,W+/B";
        w.frame = true;
        MWIN(d.kit, w);
        tui::Read plz(s, d.kit.entry);
        s.say(1, 1, "von PLZ");
        s.say(2, 1, "bis PLZ");
        s.say(3, 1, " ┘ = alle PLZ ");
        plz.add(1, 10, xq::Value(std::string(10, ' ')), "@!");
        auto& to = plz.add(2, 10, xq::Value(std::string(10, ' ')), "@!");
        to.when = [](tui::Read& r, tui::Get&) { return !xq::alltrim(r[0].current().str()).empty(); };
        plz.run();
        s.close();
        if (plz.escaped()) return;
        std::string from = xq::alltrim(plz[0].value().str()), upto = xq::alltrim(plz[1].value().str());
        kd.setOrder(kOrderPostcode);
        if (from.empty()) kd.goTop();
        else kd.seek(xq::Value(fromUtf8(from, kd.codePage())), true);
        title = from.empty() ? "nach PLZ geordnet" : "von PLZ " + from + " bis PLZ " + upto;
        req.upperBound = from.empty() ? std::string("999999999") : upto;
    } else if (req.code == 102 || req.code == 202 || req.code == 301 || req.code == 401) {
        int area = pickList(d, {"Gebiet 1", "Gebiet 2", "Gebiet 3", "Gebiet 4", "Gebiet 5", "Gebiet 6", "alle"},
                            "Gebiete");
        if (area == 0) return;
        kd.setOrder(kOrderPostcode);
        if (area <= 6) {
            kd.setFilter([area](const xbase::Table& t) { return int(fieldNum(t, "VERTR")) == area; });
            title = "für Vertreter-Gebiet " + std::to_string(area);
        } else {
            title = "nach Vertretergebieten geordnet";
        }
        kd.goTop();
    } else {
        title = "gesamt";
    }
    static const char* kNames[] = {"Kunden-Etiketten ", "Kunden-Liste ", "Rückstands-Liste ", "Umsatz-Liste "};
    req.title = kNames[main - 1] + title;
    int previous = s.selected();
    s.select(0);
    s.say(s.rows() - 1, 0, std::string(tui::toUtf8(tui::padCentre(tui::toU32(req.title), s.cols()))), A("N/W"));
    s.select(previous);
    if (customerHooks().printList) customerHooks().printList(d, req);
    else notAvailable(d);
}

}  // namespace xq::desk
