/*
 * Hooks the customer screens into the order desk and supplies the operations with boxes that those
 * screens share. Installation sets a main-menu target, fills the export-conditions hook where the
 * build's menu offers that item, and queues a layout check of the customer table. Afterwards the
 * helpers work on the current record of table KD, so callers must position it before asking for
 * rights, visibility or head-office links. Texts, button words and permission forms follow the
 * build profile held by the desk. Hooks live in one shared object, and a changed link, search word
 * or debtor notice is reported to the user from here rather than by the caller.
 */
#include "console/customers/customer_desk.h"

#include <fstream>

#include "common/fields.h"
#include "common/handover.h"
#include "console/core/printhub_start.h"
#include "common/netlock.h"
#include "common/orders.h"
#include "console/core/buildprofile.h"
#include "console/core/kit_box.h"
#include "console/core/notices.h"
#include "console/core/startup.h"
#include "console/customers/customer_extras.h"
#include "console/customers/customer_ops.h"
#include "console/customers/export_conditions.h"
#include "platform/textui/dialogs.h"
#include "platform/values/codepage.h"
#include "platform/values/text.h"

namespace xq::desk {
using namespace xq::customers;

const settings::Setting kLimitUsers{"customers", "limit_users", "",
                                    "user codes who may enter a customer's credit limit and see the balance"};
const settings::Setting kHideUsers{"customers", "hide_users", "",
                                   "user codes who may block a customer totally or hide it"};
const settings::Setting kDeleteUsers{"customers", "delete_users", "", "user codes who may delete customers"};
const settings::Setting kExportDeleteUsers{"customers", "export_delete_users", "",
                                           "user codes who may delete export customers"};
// While this is empty, EML2FIBU writes no job and tells the user to inform accounting in person.
const settings::Setting kAccountingMail{"customers", "accounting_mail", "",
                                        "mail address of accounting for changed debtor data"};
const settings::Setting kOfficeSender{"customers", "office_sender", "",
                                      "sender address of the notice to accounting"};
// The default is empty, unlike the viewers below, which come with a program name. An empty command
// is treated by runOutside like a program that failed to start.
const settings::Setting kMailProgram{"customers", "mail_program", "",
                                     "desktop mail program started with a new mail to a customer"};
const settings::Setting kBuildViewProgram{"customers", "buildview_program", "custbuildview",
                                          "viewer of a customer's open production orders"};
const settings::Setting kCountryPicker{"customers", "countrypicker_program", "countrypicker",
                                       "country-code tool offered by the address page"};
const settings::Setting kTargetsProgram{"customers", "targets_program", "targets",
                                        "sales-target program (export build)"};
const settings::Setting kSurchargeProgram{"customers", "surcharge_program", "surchargeview",
                                          "surcharge viewer (export build)"};
const settings::Setting kSurchargeUsers{"customers", "surcharge_users", "",
                                        "user codes who may start the surcharge viewer"};

// The object is created on the first call and lives until the program ends. Since a reference is
// returned, a hook assigned by one module is seen by every later caller, whichever desk it passes.
CustomerHooks& customerHooks() {
    static CustomerHooks hooks;
    return hooks;
}

// Declared by hand in this namespace, so the signature must stay in step with the definition or
// the program will not link.
void KDFUNCS(Desk& d);   // customer_screen.cpp

void installCustomerScreen(Desk& d) {
    d.targets[1] = [](Desk& desk) { KDFUNCS(desk); };
    // The export conditions, where the build's customer menu offers them.
    for (const CustomerMenuItem& item : d.profile.customerScreen.menu)
        if (item.act == CustomerAction::Conditions) customerHooks().exportConditions = [](Desk& desk) { KDKOND(desk); };
    installCustomerExtras(d);
    // Appended rather than assigned, so checks queued by other modules stay in place.
    d.openChecks.push_back([](Desk& desk) { KDSTARTCHECK(desk); });
}

// Returns quietly when KD is not open, has no catalogue entry or has no known layout, because
// there is nothing to compare then. Only the first missing field is reported.
void KDSTARTCHECK(Desk& d) {
    xbase::Table* kd = d.session.find("KD");
    const common::TableDef* def = d.profile.catalogue.findAlias("KD");
    if (!kd || !def) return;
    const common::TableLayout* layout = common::tableLayout(def->layoutName());
    if (!layout) return;
    // Every field the customer screens read must be there: a missing one ends the program here,
    // naming table and field, instead of showing empty values or writing nothing later.
    if (auto missing = common::firstMissingField(*kd, *layout)) {
        // The box comes before ENDE, so the user can read which field is missing before the
        // program stops. Semicolons in the text separate its lines.
        NMYALERT(d.kit, "Die Kundendatei hat ein falsches Feldlayout:;" + common::missingFieldMessage(*kd, *missing) +
                            ";Programmausführung wird abgebrochen !", {"OK ┘"});
        ENDE(d);
    }
}

// ---- helpers ------------------------------------------------------------------------------------------

xbase::Table& customerTable(Desk& d) { return d.session.area("KD"); }

// Reads the rights afresh from the current record of SEC on each call, so that table must stand on
// the user's record. Without the table the caller gets a default-constructed set of rights.
common::UserRights currentRights(Desk& d) {
    if (xbase::Table* sec = d.session.find("SEC")) return common::readUserRights(*sec);
    return {};
}

// Both sides are raised to upper case, so a listed "ab" matches the user code "AB". Blanks are not
// trimmed here, and a list without entries gives false.
bool userInList(Desk& d, const settings::Setting& list) {
    for (const auto& code : d.settings.list(list))
        if (xq::upper(code) == xq::upper(d.userCode)) return true;
    return false;
}

void notAvailable(Desk& d) { NMYALERT(d.kit, d.profile.notAvailable, {"OK ┘"}); }

// Any build that is not German counts as English; there is no third language.
bool englishTexts(const Desk& d) { return !d.profile.german; }

MaskVariant maskVariant(const Desk& d) { return d.profile.customers.mask; }

ViewCheckForm viewCheckForm(const Desk& d) { return d.profile.customers.viewCheck; }

// Builds without a view check show every customer and never read the rights. In the others the
// decision is left to customerViewCheck, which gets the user's rights and the current KD record.
bool customerVisible(Desk& d) {
    auto form = viewCheckForm(d);
    if (form == ViewCheckForm::None) return true;
    auto rights = currentRights(d);
    std::string market;
    // The profile holds a pointer to a member of the rights record, which picks the field that
    // carries the user's market. It must be tested before use, since following a null member
    // pointer is undefined. In the other forms, or without such a pointer, the market stays empty.
    if (auto seller = d.profile.customers.marketSeller; form == ViewCheckForm::Market && seller) market = rights.*seller;
    return customerViewCheck(rights, customerViewOf(customerTable(d)), form, market);
}

// A supplied hook replaces the whole lookup. Otherwise the result tells whether the index finds
// the customer number, and a missing table or index gives false just as an unsuccessful search
// does.
bool LOPENAUF(Desk& d, std::string_view kdnr) {
    if (customerHooks().LOPENAUF) return customerHooks().LOPENAUF(d, kdnr);
    // The order lines' first order holds the open lines by customer number.
    xbase::Table* auf = d.session.find("AUF");
    if (!auf || auf->orderCount() == 0) return false;
    // Must be created before the order is switched and the search moves the record, so that it
    // captures the caller's place in AUF and can put it back on leaving.
    KeepPosition keep(*auf);
    auf->setOrder(common::orders::AUF_OPEN_BY_CUSTOMER);
    return auf->seek(xq::Value(std::string(xq::alltrim(kdnr))));
}

void message(Desk& d, std::string_view text, std::string_view colours) {
    tui::alert(d.screen(), text, {"OK"}, colours);
}

// ---- number check and search word ----------------------------------------------------------------------

bool LKDNRFREE(Desk& d, std::string_view kdnr, bool* flag) {
    // Set at the start so that the flag has a definite value on both ways out. It may be null when
    // the caller needs only the return value.
    if (flag) *flag = true;
    std::string owner;
    // The owner's name is used only when the number is taken, to tell the user who has it.
    if (kdnrFree(customerTable(d), kdnr, &owner)) return true;
    OKWORDS(d.kit, true);
    ABFRBOX(d.kit, {"Die Kunden-Nummer", std::string(xq::alltrim(kdnr)), "ist schon für", owner, "vergeben !!"}, {"OK"});
    if (flag) *flag = false;
    return false;
}

bool LTESTSUCHWORT(Desk& d, std::string& word, int width) {
    std::string fixed = searchWordOf(word, width);
    // Compared without padding, so a difference in filling blanks alone neither beeps nor rewrites
    // the caller's word. On a real change both forms are shown and the word is replaced in place.
    if (xq::trim(fixed) != xq::trim(word)) {
        d.screen().tone(125, 1);
        d.screen().tone(125, 1);
        NMYALERT(d.kit, searchWordChangedMessage(xq::trim(word), xq::trim(fixed)), {"OK"});
        word = fixed;
    }
    // Tests the word as it stands after the rule. An entry of blanks alone therefore gives false,
    // even when no message was shown.
    return !xq::alltrim(word).empty();
}

// ---- head-office links ----------------------------------------------------------------------------------

void PUTBOSSNO(Desk& d, std::string_view h) {
    // The current record is the future branch, while `h` is the number of the head office it will
    // be linked to.
    xbase::Table& kd = customerTable(d);
    bool en = englishTexts(d);
    std::string text = en ? "Shall this customer become branch of;;" + CGETKDNAMORT(kd, h) + "?"
                          : "Soll dieser Kunde dem Händler;;" + CGETKDNAMORT(kd, h) + ";;als 'Filiale' zugeordnet werden?";
    std::vector<std::string> buttons = en ? std::vector<std::string>{"yes", " no "}
                                          : std::vector<std::string>{" ja ", "nein"};
    // The answer is the position of the button, counted from 1. Anything but the first button,
    // "yes" or "ja", leaves both customers untouched.
    if (NMYALERT(d.kit, text, buttons) != 1) return;
    // The branch's own record is written first. If that fails, the head office is not marked for a
    // link that does not exist.
    if (!writeParent(kd, xq::alltrim(h))) return;
    SETASBOSS(kd, h);
}

void DELBOSSNO(Desk& d, std::string_view h) {
    xbase::Table& kd = customerTable(d);
    bool en = englishTexts(d);
    std::string text = en ? "Remove branch status of ;;" + CGETKDNAMORT(kd, h) + " ?"
                          : "Soll die Zuordnung als 'Filiale' von;;" + CGETKDNAMORT(kd, h) + ";;aufgehoben werden?";
    std::vector<std::string> buttons = en ? std::vector<std::string>{"yes", " no "}
                                          : std::vector<std::string>{" ja ", "nein"};
    if (NMYALERT(d.kit, text, buttons) != 1) return;
    // An empty parent number dissolves the link. The head office is dealt with only after this
    // write succeeded, in the same order as in PUTBOSSNO.
    if (!writeParent(kd, "")) return;
    REMBOSS(kd, h);
}

// The role follows from the customer's own number and its parent number. An unlinked customer or a
// branch gets a single box and the function ends; only a head office goes on to the window listing
// its branches.
void SHOWFILSTRUC(Desk& d) {
    xbase::Table& kd = customerTable(d);
    bool en = englishTexts(d);
    // Reached through the head-office keys, which only builds with head-office links have.
    common::FieldResolver field(kd);
    const int fNumber = field("KDNR"), fParent = field("PARENT_NO"), fName = field("NAME1");
    std::string kdnr = xq::trim(kd.str(fNumber));
    std::string parent = xq::trim(kd.str(fParent));
    std::string me = CGETKDNAMORT(kd, kdnr);
    switch (bossRole(kdnr, parent)) {
        case BossRole::None:
            tui::alert(d.screen(), (en ? "The customer;;" : "Der Kunde;;") + me +
                                       (en ? ";;is neither main shop nor branch shop." : ";;ist weder Hauptgeschäft noch Filiale."));
            return;
        case BossRole::Branch:
            NMYALERT(d.kit, (en ? "The customer;;" : "Der Kunde;;") + me + (en ? ";;is a branch of;;" : ";;ist Filiale von;;") +
                                CGETKDNAMORT(kd, parent) + ";;", {"OK"});
            return;
        case BossRole::HeadOffice: break;
    }
    auto lines = branchLines(kd, kdnr, kd.recno());
    // Four rows are added for the frame, the rule and the prompt. Three branches give height 7,
    // with names in rows 1 to 3, the rule in row 4 and the prompt in row 5. The limit keeps the
    // window four rows smaller than the screen.
    int height = std::min<int>(int(lines.size()) + 4, d.screen().rows() - 4);
    MWinArgs a;
    a.height = height;
    a.width = 66;
    a.title = (en ? "Branches of " : "Filialen von ") + xq::trim(kd.str(fName));
    a.colour = "W+/B";
    a.frame = true;
    MWIN(d.kit, a);
    tui::Screen& s = d.screen();
    int row = 1;
    for (const auto& l : lines) {
        if (row > height - 3) break;
        s.say(row++, 1, l);
    }
    s.say(row++, 1, std::string(62, '-'));
    std::string cont = en ? "any key to continue ..." : "weiter mit beliebiger Taste ...";
    // Centres the prompt under the 62-character rule, counting characters rather than bytes. The
    // German text has 31 characters and so gets (62 - 31) / 2 = 15 leading blanks.
    s.say(row, 1, std::string((62 - charCount(cont)) / 2, ' ') + cont);
    // Zero means waiting without a time limit, so the list stays until a key is pressed.
    s.inkey(0);
    s.close();
}

// ---- accounting notice ------------------------------------------------------------------------------------

common::JobWriteResult EML2FIBU(Desk& d, std::string_view text) {
    common::JobWriteResult r;
    std::string to = d.settings.str(kAccountingMail);
    std::string from = d.settings.str(kOfficeSender);
    // Only the error text is set here; the test further down then takes the failure branch and
    // shows this text to the user.
    if (xq::alltrim(to).empty()) r.error = "keine Adresse der Buchhaltung eingestellt";
    else {
        common::JobFile job = deskJob();
        job.email().listRecipient(to).from(from).subject("Änderung von Kunden Debit-Daten", true);
        // Works on a copy, from which line ends at the tail are removed; line breaks inside the
        // text are kept.
        std::string body(text);
        while (!body.empty() && (body.back() == '\n' || body.back() == '\r')) body.pop_back();
        job.line(body);
        r = CMAKEEMLFILE(d, job);
    }
    if (r) {
        const std::string& done = d.profile.customerScreen.debitNoticeSent;
        if (d.profile.customers.debitNoticeAsAlert) tui::alert(d.screen(), done);
        else NMYALERT(d.kit, done, {"OK"});
    } else {
        // Saying it went out when it did not would leave accounting with old debtor data.
        NMYALERT(d.kit, "Die Änderung der Kunden Debitordaten;konnte der Buchhaltung NICHT mitgeteilt werden:;" + r.error +
                            ";;Bitte die Buchhaltung selbst informieren !", {"OK"});
    }
    // The user has already been told the outcome, so a caller needs the result only to decide how
    // to go on.
    return r;
}

// ---- outside programs ---------------------------------------------------------------------------------------

std::string missingProgramMessage(const Desk& d, std::string_view name) {
    if (englishTexts(d)) return "Program '" + std::string(name) + "' could not be found/started.;";
    return "Das Programm '" + std::string(name) + "' konnte nicht gefunden/gestartet werden.;";
}

// The return value says only that the program could be started, not how it ended. Every failure to
// start is reported here, so callers may ignore the result.
bool runOutside(Desk& d, const settings::Setting& program, std::string_view shownName, std::vector<std::string> args,
                std::string_view missingText) {
    launch::Command c = launch::configured(d.settings, program, std::move(args));
    launch::Result r;
    // An empty program name is never launched. It gets its own status and so ends in the same
    // message as a failed start.
    if (!c.program.empty()) r = launch::run(c);
    else r.status = launch::Status::NotConfigured;
    // Drops keys typed while the other program was in front. This has to precede the message box,
    // which such a key could otherwise close unread.
    d.screen().clearKeys();
    if (!r.started()) {
        // A text given by the caller wins over the standard message built from the shown name.
        NMYALERT(d.kit, missingText.empty() ? missingProgramMessage(d, shownName) : std::string(missingText), {"OK"});
        return false;
    }
    return true;
}

// The name passed along serves only the failure message; which program runs is decided by the
// setting.
void KDMAIL(Desk& d, std::string_view address) {
    // The mail program gets its switches and the address as separate arguments: an address from
    // the record can never add switches of its own.
    runOutside(d, kMailProgram, "Outlook", {"/c", "ipm.note", "/m", xq::alltrim(address)});
}

}  // namespace xq::desk
