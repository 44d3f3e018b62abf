#pragma once
// What one build of the order desk is: everything in which the seven builds differ, as data.
//
// The builds share every line of code; a build's main only picks its profile. The profile names
// the branch code, the data folder below the data root, the language of the texts, the date
// format and epoch, the main menu, the table catalogue and the switches of the start-up steps.
#include <string>
#include <string_view>
#include <vector>

#include "common/catalogue.h"
#include "console/core/kit.h"
#include "platform/values/date.h"

namespace xq::desk {

enum class BuildKind { Home, Export, Branch, Usa };

// What the start-up does after the rates check: a build-specific visibility step.
enum class AfterRates { None, ExportCustomerFilter, BranchArticleFilter, UsArticleGroups };

struct MainMenuItem {
    char hotkey = 0;
    int col = 0;            // column of the text after the hot key
    std::string text;       // the text after the hot key
    std::string help;
};

// The texts of the birthday greetings and the birthday list of a build.
struct GreetingTexts {
    std::string subject;
    std::string salutation;                 // "Hallo " + name + ","; "{name}" is replaced
    std::vector<std::string> body;          // after the salutation and its empty line
    std::string sendTime = "09:00";         // "@@TERMIN" time of day
    std::string jobExtension = "fax";
    bool companyFooter = true;              // the footer of CMAILFOOTER (home), else the signature lines
    std::string listTitle;                  // window title of the birthday list
    std::string listHeading;
    std::string years;                      // " Jahre " between age and salutation
    std::string doneOn;                     // "erledigt am "
    std::string customer;                   // "Kunde "
};

// The customer screen of a build where the builds differ (the screen's table of build variants).
struct CustomerScreenProfile {
    // A key on the customer browse and the quick edit it opens ('I' e-mail, 'T' telephone, 'F' fax,
    // 'P' print-invoice flag, 'K' rate-correction flag); keys are compared in upper case.
    // `mark` is the letter shown in red in the value's label on the panel (the first one of that
    // case, else of either case).
    struct QuickEdit {
        char key;
        char edit;
        char mark;
    };
    std::vector<QuickEdit> quickEdits;
    bool quickEditsNeedEditRight = false;        // the user's KD_EDIT right
    std::string searchHelp = "F1 = help screen";  // help line of "Search" in the English menu
    // The head-office keys (Ctrl+B, V, N, F) and the F1 help: not in the export build, nor in the
    // UK build, whose customers have no head-office field.
    bool headOfficeKeys = true;
    // The box after the accounting notice of changed debtor data went out.
    std::string debitNoticeSent = "Änderung der Kunden Debitordaten;;wurde per Email der Buchhaltung mitgeteilt;;";
};

// The order screen of a build where the builds differ.
struct OrderScreenProfile {
    // What a column of the order browse shows of the current line.
    enum class Cell { Address, Article, Quantity, Discount, Total, Currency, Delivery, Term1, Seller };
    struct Column {
        std::string heading;
        Cell cell;
        std::string picture;   // the amount's picture (Total)
    };
    // The browse's own columns (export); empty: one column of the whole row as the home and branch
    // builds show it.
    std::vector<Column> columns;
};

struct BuildProfile {
    std::string program;            // "deskhome"
    BuildKind kind = BuildKind::Home;
    std::string branchName;         // build branch name ("GER", "EXP"; empty in the other builds)
    std::string branchCode;         // shown by the start screen and kept for the process
    std::string printCode;          // the branch code handed to the print program ("GER", "EXP", "ENG", ...)
    std::string dataFolder;         // default folder below the data root ("" = the root itself; the catalogue's)
    bool german = true;             // German texts of the run time and the messages
    DateFormat dateFormat;          // shown and stored date format with the build's epoch
    bool setsCodePage = true;       // German run-time texts and the OEM code page at start
    std::string msgNoName;          // XQ_NAME missing
    std::string msgBadName;         // XQ_NAME not one to three letters
    std::string msgLoginRefused;    // user code not bound to the operating-system login
    bool readsStreetPrice = true;
    bool buildsSellers = true;      // seller table (and its diagnostic box)
    bool checksRates = true;
    AfterRates afterRates = AfterRates::None;
    std::string distribFlag;        // group flag hiding articles in a branch build ("NO_PL_SALE")
    bool birthdayCheck = true;
    bool traceLines = true;         // trace lines before customers and articles
    std::vector<MainMenuItem> menu;
    std::string notAvailable;       // box of main-menu targets that are not part of this build yet
    char sellerDigit = 0;           // first digit of the build's seller numbers ('1' home)
    std::string sellerPickFirst;    // first line of the seller pick list
    std::vector<std::string> paymentMethods;
    std::string poolNation;         // print-pool nation code (empty: no pool entry)
    GreetingTexts greeting;
    std::string signatureKey;       // settings key of the greeting's signature lines
    CustomerScreenProfile customerScreen;
    OrderScreenProfile orderScreen;
    KitTexts kitTexts;              // the texts of the yes/no and keep-input boxes
    common::Catalogue catalogue;
};

// The currency of a branch build's price list (1 or another) by the branch code: PL "PLN"/"EUR",
// UK "GBP"/"EUR", CZ "EUR"/"CZK", every other branch "EUR".
std::string branchListCurrency(std::string_view branchCode, int priceList);

// The profile of a build by program name; nullptr for an unknown name.
const BuildProfile* buildProfile(std::string_view program);
// Every build's profile, in the order deskhome, deskexport, deskpoland, deskbenelux, deskbritain,
// deskczech, deskusa.
const std::vector<BuildProfile>& allBuildProfiles();

}  // namespace xq::desk
