#pragma once
// The customer subsystem's side of the order desk: its installation settings, the call points of
// the screens later modules supply, and the operations with boxes and messages that the customer
// screen and the masks share (number check, search-word rule, head-office links, deletion, the
// accounting notice, the mail program and the outside viewers).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/config.h"
#include "common/jobfile.h"
#include "console/core/desk.h"
#include "console/customers/customer_mask_variants.h"
#include "console/customers/customer_rules.h"
#include "platform/launch/launch.h"
#include "platform/settings/settings.h"

namespace xq::desk {

// ---- installation settings (section "customers") ------------------------------------------------------
extern const settings::Setting kLimitUsers;          // may enter a credit limit and see the balance
extern const settings::Setting kHideUsers;           // may set "total" block and hide (wider list)
extern const settings::Setting kDeleteUsers;         // may delete customers
extern const settings::Setting kExportDeleteUsers;   // may delete customers in the export build
extern const settings::Setting kAccountingMail;      // recipient of the debtor-data notice
extern const settings::Setting kOfficeSender;        // sender of the debtor-data notice
extern const settings::Setting kMailProgram;         // the desktop mail program
extern const settings::Setting kBuildViewProgram;    // production-plan viewer (F9)
extern const settings::Setting kCountryPicker;       // country-code tool of the address page
extern const settings::Setting kTargetsProgram;      // sales targets (export build, F2)
extern const settings::Setting kSurchargeProgram;    // surcharge viewer (export build, F7)
extern const settings::Setting kSurchargeUsers;      // who may start it

// ---- call points of screens that other modules supply ------------------------------------------------
// Unset entries show the build's "not available" box; their call points stay where the screens
// call them.
struct ListRequest {
    int code = 0;                    // 101 .. 402
    std::string title;               // "Kunden-Liste nach PLZ geordnet" ...
    std::optional<std::string> upperBound;   // "bis PLZ", or "999999999"; none for 102 labels
    std::vector<bool> kinds;         // six flags: retailer .. endorser
};
struct CustomerHooks {
    std::function<void(Desk&, bool depot)> KDAUFUNCS;        // order screen
    std::function<void(Desk&, bool on)> SWITCHAUDBF;         // order lines <-> depot orders
    std::function<bool(Desk&, std::string_view kdnr)> LOPENAUF;   // open order lines
    std::function<void(Desk&, std::string_view kdnr)> SHOWKONDINFO;
    std::function<void(Desk&)> KDUMS;
    std::function<void(Desk&)> KDMEMO;
    std::function<void(Desk&, int flag)> CALLKDTELNR;
    std::function<void(Desk&)> exportConditions;             // export build, "Konditionen"
    std::function<void(Desk&, std::string_view kdnr)> PRKDKOND;   // print of the export conditions list
    std::function<void(Desk&, bool isNew)> KDEDWEB;          // web-domain page of the masks
    std::function<void(Desk&)> domainPage;                   // its title and the customer's channels
    std::function<void(Desk&, bool isNew)> KDEDTEL;          // owner-contact page of a new customer
    // The warehouse page of the branch and US builds (`isNew`: the customer has no warehouse yet).
    std::function<void(Desk&, bool isNew)> KDEDWHOUSE;
    // Whether the current customer has a warehouse record (positions that table on it).
    std::function<bool(Desk&)> LSYNC2WH;
    // The warehouse page's labels and the customer's warehouse address, shown on the highlight.
    std::function<void(Desk&)> warehousePage;
    // The US customer types: the type letters of a customer chosen from the type list.
    std::function<void(Desk&, std::string& letters)> pickCustomerTypes;
    // The twelve 16-character descriptor lines of the customer screen (unset: AGETKDDESCR).
    std::function<std::vector<std::string>(Desk&)> descriptorLines;
    std::function<void(Desk&)> deliveryAddresses;            // edit menu, "Adressen"
    std::function<void(Desk&, const ListRequest&)> printList;   // the list printers
    // The dispatch-kind pick list (PICKVERSART) under a field at (row, col) of the selected window;
    // writes "01-GLS"-like choices into the field. Unset: the field cannot be entered.
    std::function<void(Desk&, std::string& field, int row, int col)> PICKVERSART;
    // The print of the turnover detail view: the group name, the lines, the currency, the year.
    std::function<void(Desk&, std::string_view groupName, const std::vector<std::string>& lines,
                       std::string_view currency, std::string_view year)>
        PRARTUMS;
    // The memo of a customer as text (empty: none); default: the first memo field of alias KM.
    std::function<std::string(Desk&, std::string_view kdnr)> memoText;
};
CustomerHooks& customerHooks();

// Installs the customer screen as the main menu's first target, and KDSTARTCHECK.
void installCustomerScreen(Desk& d);
// Right after the tables are open: a customer table that lacks a field of its catalogue layout
// ends the program with a message naming the table and the field.
void KDSTARTCHECK(Desk& d);

// ---- helpers of the module ----------------------------------------------------------------------------
xbase::Table& customerTable(Desk& d);                        // alias KD
common::UserRights currentRights(Desk& d);                   // the user's record of SEC
bool userInList(Desk& d, const settings::Setting& list);
void notAvailable(Desk& d);
bool englishTexts(const Desk& d);
// Which form of the masks and of the one-letter logical values the build uses.
customers::MaskVariant maskVariant(const Desk& d);
customers::ViewCheckForm viewCheckForm(const Desk& d);
// The customer view check on the current customer.
bool customerVisible(Desk& d);
// Open order lines of a customer (the hook, else a look into alias AUF's first order).
bool LOPENAUF(Desk& d, std::string_view kdnr);
// A message box with one OK button in the given colours.
void message(Desk& d, std::string_view text, std::string_view colours = "15/1,0/15");

// ---- number check and search word ---------------------------------------------------------------------
// True when no customer has the number; otherwise the box naming the owner and `flag` := false.
bool LKDNRFREE(Desk& d, std::string_view kdnr, bool* flag = nullptr);
// Applies the search-word rule to `word` (cut to `width`); beeps and tells when it changed it.
// True when the word is not empty.
bool LTESTSUCHWORT(Desk& d, std::string& word, int width);

// ---- head-office links ----------------------------------------------------------------------------------
void PUTBOSSNO(Desk& d, std::string_view h);
void DELBOSSNO(Desk& d, std::string_view h);
void SHOWFILSTRUC(Desk& d);

// ---- deletion ---------------------------------------------------------------------------------------------
// Deletes the current customer after the checks and the question; true when deleted.
bool KDDEL(Desk& d);

// ---- accounting notice --------------------------------------------------------------------------------------
// Writes the notice job and tells the user what happened: the notice went out, or why not.
common::JobWriteResult EML2FIBU(Desk& d, std::string_view text);

// ---- outside programs ---------------------------------------------------------------------------------------
// "Das Programm '<name>' konnte nicht gefunden/gestartet werden.;" (English in the branch builds).
std::string missingProgramMessage(const Desk& d, std::string_view name);
// Runs a configured program and waits; shows the missing-program message when it cannot start.
// The keyboard buffer is cleared afterwards. True when it ran.
bool runOutside(Desk& d, const settings::Setting& program, std::string_view shownName,
                std::vector<std::string> args, std::string_view missingText = {});
// Starts a new mail to `address` in the desktop mail program and waits for it.
void KDMAIL(Desk& d, std::string_view address);

}  // namespace xq::desk
