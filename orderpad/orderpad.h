#pragma once
// The state of one run of the purchase-order program: who orders, the installation's settings, the
// open tables and the totals of the current proposal. Set up by the start-up (tables.h) and passed
// to every part of the program.
//
// Aliases of the open tables: CNF (configuration record), ART (articles), AG (article groups), LF
// (suppliers), TMP (the proposal, "<user>_POB"), BCK (removed proposal lines, "<user>_PO2"), BS
// (purchase-order headers), BSI (their free texts), BP (purchase-order lines), WRK (the order work
// table, "<user>_BST").
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "orderpad/fields.h"
#include "platform/settings/pathmap.h"
#include "platform/settings/settings.h"
#include "platform/values/date.h"
#include "platform/xbase/session.h"

class QWidget;

namespace xq::orderpad {

// The settings of the program (section [orderpad]); texts of several lines are split at "|".
extern const settings::Setting kDataRoot;
extern const settings::Setting kOrderingUsers;
extern const settings::Setting kSignatureLines;
extern const settings::Setting kPrintHeaderLines;
extern const settings::Setting kBuyerCopy;
extern const settings::Setting kChinaOffice;
extern const settings::Setting kPartnerCopy;
extern const settings::Setting kChinaClosing;
extern const settings::Setting kHeadOfficeRecipients;
extern const settings::Setting kHandoverGreeting;
extern const settings::Setting kHandoverSignoff;
extern const settings::Setting kHandoverImportFolder;
extern const settings::Setting kDelayRecipients;
extern const settings::Setting kNoticeContactLines;
extern const settings::Setting kNoticeCompanyLines;
extern const settings::Setting kPrinter;

// The three totals of the proposal.
struct Totals {
    double value = 0;     // order value in the lines' currency
    double volume = 0;    // m³
    double quantity = 0;  // pieces
};

struct OrderPad {
    std::string user;                 // the user code: first three characters of XQ_NAME, upper case
    std::string buyer = "Besteller";  // the buyer's full name from the users table
    std::filesystem::path workDir = ".";
    settings::Settings settings;
    settings::PathMap paths;
    xbase::Session session;
    OrderPadFields fields;            // the handles of the open tables, taken as each is opened
    Totals totals;
    std::function<Date()> today = [] { return Date::today(); };
    std::function<int()> secondsOfDay;   // empty: the clock
    QWidget* window = nullptr;           // parent of message boxes and dialogs

    xbase::Table& area(std::string_view alias) { return session.area(alias); }
    // A setting's lines (split at "|").
    std::vector<std::string> lines(const settings::Setting& s) const;
    // The folder of the data root setting, through the path map.
    std::filesystem::path dataRoot() const;
    // Whether the user may send purchase orders.
    bool mayOrder() const;
    // The current time as "hhmm".
    std::string hhmm() const;
};

}  // namespace xq::orderpad
