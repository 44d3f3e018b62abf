/*
 * Runs the customer screen as a loop of draw(), inkey() and handleKey() that ends when handleKey()
 * returns false. Browse, data panel and actions share the current record of kd, so an action that
 * moves or changes that record is followed by refreshBrowse() or applyFilter(). open() has to come
 * before the loop, as it makes the window and the browse that draw() paints. What differs between
 * builds is read from the desk's profile, and work done elsewhere is reached through
 * customerHooks(), with a notice where a hook is not set. The order and depot keys hold a mark on
 * the customer's record while their hook runs.
 */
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

// selected counts from 1, as menuPos does, so menuPos can be handed over unchanged.
void drawMenu(Desk& d, const std::vector<Item>& items, int selected) {
    std::vector<MenLineItem> line;
    for (const auto& it : items) line.push_back({std::string(1, it.hot), it.rest, it.help});
    showMenuLine(d.kit, line, selected);
}

FilterForm filterForm(const Desk& d) { return d.profile.customerScreen.filters; }

tui::Attr A(std::string_view c) { return tui::attr(c); }

constexpr int kNameWidth = 24;      // the browse's name column

// Falls back to the bare user code when SEC is not open or has no entry for it, so the busy notice
// still has something to show. The position guard is there because the lookup moves about in SEC.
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
    // Without the order table there is no structure to copy. The false result also tells
    // orderKey() that there is no TMP to close afterwards.
    if (!auf) return false;
    // User ABC gets ABC_FAKT.DBF, in the current folder when no data folder is set.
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
    // The end-of-file test comes first because there is no record there to evaluate.
    if (t.eof() || !t.visible()) return false;
    const xbase::IndexOrder* o = t.currentOrder();
    // An order without a FOR expression takes in every record, so visibility alone has decided by
    // now.
    if (!o || o->info().forExpr.empty()) return true;
    xq::Value in = t.evaluate(o->info().forExpr);
    // A result that is not logical counts as outside the order.
    return in.isLogical() && in.logical();
}

}  // namespace

// ---- the screen -----------------------------------------------------------------------------------------

CustomerScreen::CustomerScreen(Desk& desk) : d(desk), kd(customerTable(desk)), kf(kd), filter(filterForm(desk)) {}

// Closes the screen when an exception skipped the regular close(). Exceptions are swallowed
// because one leaving a destructor would end the program. After a regular close() window is 0 and
// nothing happens here.
CustomerScreen::~CustomerScreen() {
    try {
        if (window) close();
    } catch (...) {
    }
}

void CustomerScreen::open() {
    tui::Screen& s = d.screen();
    // The window starts at screen row 1, below the menu line, and leaves the last row free. Browse
    // and panel coordinates count from its corner, so window row 0 is screen row 1.
    window = s.open(1, 0, s.rows() - 2, s.cols() - 1);
    s.setColour(std::string(kPanelColour) + ",N/W,,,W/B");
    s.clear();
    // The order has to be active before goTop(), or the first record would be that of another
    // order.
    kd.setOrder(common::orders::KD_SEARCH);
    kd.goTop();
    // The browse covers columns 0 to 26, which leaves column 27 free before the panel at column
    // 28.
    browse = std::make_unique<tui::Browse>(s, 0, 0, s.maxRow(), kPanel - 2, tui::tableSource(kd));
    // entries 1-2 the rows, 3 the red title; 4-9 the six display colours of export customers
    browse->setColours("W+/B,N/W,R+/B,W+/B,GR+/B,G+/B,R+/B,BG+/B,RB+/B");
    browse->setHeadSep("─");
    tui::BrowseColumn name;
    // The name column has to be added first: applyFilter() and draw() change the heading of column
    // 1.
    name.heading = filter.heading(kNameWidth);
    name.width = kNameWidth;
    name.block = [this] { return cutChars(kd.str(kf.NAME1), kNameWidth); };
    browse->addColumn(name);
    const NameMark mark = d.profile.customerScreen.nameMark;
    if (mark != NameMark::None) {
        tui::BrowseColumn fr;
        fr.width = 1;
        if (mark == NameMark::DisplayColour) {
            fr.block = [] { return std::string("-"); };
            fr.colourBlock = [this](const std::string&) {
                // The clamp keeps the index inside the colour list whatever the field holds: 0
                // gives entry 4, 3 gives entry 6, 9 is cut to 6 and gives entry 9. The 2 is the
                // highlight colour of the selected row.
                return std::vector<int>{3 + std::clamp(int(common::numberAt(kd, kf.DISP_COLOR)), 1, 6), 2};
            };
        } else {
            fr.block = [this] { return common::flagAt(kd, kf.FRENCH_GUY) ? std::string("-") : std::string(" "); };
        }
        browse->addColumn(fr);
    }
    browse->onHitTop = [this] { d.screen().tone(125, 1); };
    browse->onHitBottom = [this] { d.screen().tone(125, 1); };
}

// Needs an open window. The browse goes first because it works on the screen whose window is
// closed next.
void CustomerScreen::close() {
    browse.reset();
    tui::Screen& s = d.screen();
    // Makes sure that this window is the one closed, whichever is current at the moment.
    s.select(window);
    s.close();
    // Tells the destructor that there is nothing left to close.
    window = 0;
}

void CustomerScreen::applyFilter() {
    if (filter.anyOn()) {
        kd.setFilter(filter.filterOf(kd));
    } else {
        kd.clearFilter();
    }
    browse->column(1).heading = filter.heading(kNameWidth);
    // The record shown so far may not pass the new filter, so table and browse both start again at
    // the first customer that does.
    kd.goTop();
    browse->goTop();
    browse->refreshAll();
}

void CustomerScreen::refreshBrowse() {
    // Moves nowhere but reads the record again, so the test below sees what an action has just
    // stored.
    kd.skip(0);
    // A customer that has just left the browse (hidden, or out of the filter) gives way to the
    // next one, so that highlight, panel and keys stay on one record.
    if (!kd.eof() && !inBrowseOrder(kd)) {
        // At the end of the list there is no next customer, so the last listed one takes over:
        // hiding the fourth of four puts the highlight on the third.
        kd.skip(1);
        if (kd.eof()) kd.goBottom();
    }
    browse->refreshAll();
}

void CustomerScreen::draw() {
    tui::Screen& s = d.screen();
    drawMenu(d, menuOf(d), menuPos);
    // From here on rows and columns count inside the window; the menu line above it is drawn
    // before.
    s.select(window);
    // A new heading (a filter set or cleared) lays the browse out anew; a move does not.
    if (const std::string heading = filter.heading(kNameWidth); heading != shownHeading) {
        browse->column(1).heading = heading;
        shownHeading = heading;
    }
    // Has to come before the recolouring, which would otherwise be painted over, and before
    // drawPanel(), which shows the record the browse has settled on.
    browse->stabilize();
    // the column title in red while a filter is on (a long one takes two heading lines)
    int headRows = filter.heading(kNameWidth).find(';') == std::string::npos ? 1 : 2;
    // Also repaints the title in the panel colour once the filter is off. A heading with a
    // semicolon colours rows 0 and 1, any other row 0 alone.
    s.recolour(0, 0, headRows - 1, kPanel - 2, A(filter.titleRed() ? "R+/B" : kPanelColour));
    drawPanel();
}

void CustomerScreen::orderKey(bool depot) {
    const CustomerScreenProfile& screen = d.profile.customerScreen;
    // Returns without a word; handleKey() makes the same test beforehand and shows the refusal.
    if (screen.ordersCheckView && !customerVisible(d)) return;
    kd.skip(0);   // the newest values of other desks count
    if (kd.eof()) return;
    bool en = englishTexts(d);
    // The K may stand anywhere in the field: NK opens the depot, W does not, and the key then does
    // nothing.
    if (depot && kd.str(kf.DEPO_TYPE).find('K') == std::string::npos) return;
    // The lock stops new orders but not the depot, and just in builds whose profile asks for it.
    if (!depot && screen.ordersRefuseBlocked && kd.logical(kf.KDSPERRE)) {
        message(d, en ? "The customer is locked.;you can not place an order for him! ;;"
                      : "Der Kunde ist gesperrt!;Es kann kein Auftrag angelegt werden! ;;", "W+/BG,GR+/R");
        menuPos = 1;
        return;
    }
    // The two early returns below leave without holding the mark, so they must not release it.
    // Past them, the mark is ours until releaseOrderMark().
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
    // The order screen may move kd, so the record number is kept for releasing the mark on the
    // right customer and for coming back to him.
    uint32_t rec = kd.recno();
    auto& hooks = customerHooks();
    // The export build's order screen works on a per-user copy of the order table's structure.
    bool workTable = screen.orderWorkTable && !depot && openExportWorkTable(d);
    struct CloseWork {
        Desk& d;
        bool open;
        // Runs on return and on exception alike. TMP is looked up first because it may be closed
        // already, for instance when the desk has ended.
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
        // Without this the customer would stay busy for the other users after a failure in the
        // order screen.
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

// Tries letters first, then the menu keys, then function and Ctrl keys, and last the browse. Esc
// and the entries Back and Endorser give false; a key without a use gives true and the loop goes
// on.
bool CustomerScreen::handleKey(int k) {
    const auto& items = menuOf(d);
    int n = int(items.size());
    auto rights = currentRights(d);
    const CustomerScreenProfile& screen = d.profile.customerScreen;

    // Printable characters end in this branch whether or not they match, so they do not reach the
    // browse. Space and the digits are left out of it.
    if (tui::key::toChar(k) != 0 && k > 32 && k < 256 && !(k >= '0' && k <= '9')) {
        // Typed letters are raised to capitals, so the quick-edit keys of a profile have to be
        // capitals to match.
        char c = char(std::toupper(k));
        // quick edits first: their letters differ per build
        for (const auto& q : screen.quickEdits)
            if (q.key == c) {
                // A refused quick edit still uses up the key, so the same letter is not tried on
                // the menu afterwards.
                if (screen.quickEditsNeedEditRight && !rights.kdEdit) refusedForRight(d, "KD_EDIT");
                else quickEdit(q.edit);
                return true;
            }
        for (int i = 0; i < n; ++i)
            if (std::toupper(items[size_t(i)].hot) == c) {
                // A letter just moves the highlight to the first entry with it; Enter starts the
                // action.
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
                    // The search leaves kd on another customer and possibly in another order, so
                    // the browse has to follow.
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
                    KDMAIL(d, kd.str(kf.EMAIL));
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
            // Number and name travel as one argument with nothing put between them.
            runOutside(d, kTargetsProgram, "targets.exe", {kd.str(kf.KDNR) + common::textAt(kd, kf.NAME1)});
        } else if (customerVisible(d)) {
            hooks.SHOWKONDINFO ? hooks.SHOWKONDINFO(d, common::textAt(kd, kf.KDNR)) : notAvailable(d);
        } else {
            refusedView();
        }
    } else if (k == key::kF3) {
        hooks.KDMEMO ? hooks.KDMEMO(d) : notAvailable(d);
    } else if (k == key::kF8) {
        hooks.CALLKDTELNR ? hooks.CALLKDTELNR(d, 0) : notAvailable(d);
    } else if (k == key::kF4) {
        // False means the key changed nothing, as for F4 while the F7 filter is on; the browse
        // then keeps its place.
        if (filter.pressF4()) applyFilter();
    } else if (k == key::kF5 || k == key::kF6 || k == key::kF7) {
        int fk = k == key::kF5 ? 5 : k == key::kF6 ? 6 : 7;
        // In these builds F7 starts the viewer and is no filter key. For a user outside the list
        // it does nothing.
        if (screen.f7SurchargeViewer && fk == 7) {
            if (userInList(d, kSurchargeUsers))
                runOutside(d, kSurchargeProgram, "surchargeview.exe", {kd.str(kf.KDNR), kd.str(kf.NAME1)},
                           "'surchargeview.exe' ( Aufschlagwerte zeigen ) NICHT gefunden !;");
        } else if (filter.pressDepotKey(fk)) {
            applyFilter();
        }
    } else if (k == key::kF9) {
        runOutside(d, kBuildViewProgram, "custbuildview.exe", {kd.str(kf.KDNR) + common::textAt(kd, kf.NAME1)});
    } else if (screen.headOfficeKeys && k == key::ctrl('B')) {
        std::string kdnr = common::textAt(kd, kf.KDNR), parent = common::textAt(kd, kf.PARENT_NO);
        // A head office carries its own number as parent, so both an empty parent and its own
        // number mean that this customer is no branch.
        if (parent.empty() || parent == kdnr) {
            copiedBoss = kdnr;
            NMYALERT(d.kit, "Kunden-Nummer wurde kopiert;", {"OK"});
        } else {
            NMYALERT(d.kit, "Dieser Kunde ist schon 'Filiale' von;;" + CGETKDNAMORT(kd, parent) +
                                ";;und kann nicht zum Hauptgeschäft werden", {"OK"});
        }
    } else if (screen.headOfficeKeys && k == key::ctrl('V')) {
        // handleKey() does not clear copiedBoss after use, so one copied number can be put on
        // several customers in turn.
        if (!copiedBoss.empty() && copiedBoss != common::textAt(kd, kf.KDNR)) PUTBOSSNO(d, copiedBoss);
    } else if (screen.headOfficeKeys && k == key::ctrl('N')) {
        std::string kdnr = common::textAt(kd, kf.KDNR), parent = common::textAt(kd, kf.PARENT_NO);
        // A head office, whose parent is itself, is passed over: there is no branch link to
        // remove.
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
    // Called here and not left to the destructor, where an exception from closing would be lost.
    screen.close();
}

}  // namespace xq::desk
