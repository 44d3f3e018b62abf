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
#include "common/config.h"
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

// What an item of the customer screen's menu line does on Enter.
enum class CustomerAction { Search, Orders, Depot, Turnover, Conditions, Edit, Lists, Mail, Endorser, Back };

struct CustomerMenuItem {
    char hot;
    std::string rest;
    std::string help;
    CustomerAction act;
};

// The browse filters of the keys F4 to F7: the home build's, the export build's (F5 endorsers, F7
// the surcharge viewer) and the English ones of the branch and US builds.
enum class FilterForm { Home, Export, Branch };

// The one-character column beside the customer's name in the browse.
enum class NameMark {
    None,
    FrenchDealer,    // "-" for customers with FRENCH_GUY set
    DisplayColour,   // "-" in the customer's display colour (DISP_COLOR 1..6)
};

// The captions of the customer screen's data panel: the home build's German ones, English in the
// branch and US builds.
struct CustomerPanelTexts {
    std::string dataOf = "Daten von ";
    std::string customerNo = "Kd-Nr.";
    std::string blocked = "!!! gesperrt !!!";
    std::string balance = "Saldo";
    std::string discountsKey = "Rabatt-Anzeige mit F2";
    // The customer-kind texts of the flags EINZELHDL, HERSTELL, SCHULE, WERKSTATT, ENDKD, ENDORS,
    // DJ; empty: no kind line (the US build shows its customer types below instead).
    std::vector<std::string> kinds{"Einzelhändler", "Hersteller", "Musikschule", "Werkstatt",
                                   "Endkunden",     "Endorser",   "DJ-Kunde"};
    std::string paymentKind = "Zahl.-Art ";
    std::string skonto = "Skonto ";
    std::string terms = "Z-Ziele";
    std::string rateCorrection = "KursKorr.";
    std::string website = "Webseite";
    std::string mailLock = "Mailsperre ";
    std::string nosPassword = "PW für NOS";
    std::string owner = "Inhaber";
    std::string fax = "Telefax";
    std::string moreNumbers = "weitere Telefon-, Fax-Nummern mit Taste 'F8'";
    std::string lastSale = "letzt. VK ";
    std::string turnover = "Ums. ";
    std::string difference = "Differenz";
    std::string noPermission = "keine Anzeigeberechtigung";
    std::string memoNew = " Info - Neu -> F3";
    std::string memoChange = " Info - Ändern F3";
    std::string searchWord = "Suchwort ";
};

// The customer screen of a build where the builds differ (the screen's table of build variants).
struct CustomerScreenProfile {
    CustomerPanelTexts panel;
    std::vector<CustomerMenuItem> menu;
    FilterForm filters = FilterForm::Home;
    NameMark nameMark = NameMark::None;
    // The export arrangement: title and first address line in the customer's display colour, the
    // value beside "Color".
    bool displayColour = false;
    bool countryInAddress = true;               // LAND under postcode and town
    bool ordersRefuseBlocked = true;            // no orders for a customer with KDSPERRE set
    bool busyNoticeAsAlert = false;             // the in-use message in the plain run-time alert
    bool orderWorkTable = false;                // the per-user work table beside the order screen
    // The order and depot keys test the customer view check (the US build lets every user in).
    bool ordersCheckView = true;
    bool editNeedsEditRight = true;             // the menu's edit item needs the user's KD_EDIT right
    bool f2StartsTargets = false;               // F2 starts the sales-target program, not the conditions view
    bool f7SurchargeViewer = false;             // F7 starts the surcharge viewer, not a filter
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
    // The backorders total in the title converts every line into euros (export), else sums the
    // lines as stored.
    bool totalInEuro = false;
    // The backorders total names the currency of the customer's price list (branch and US builds);
    // else "EUR", or "SFR" for a Swiss customer.
    bool totalInListCurrency = false;
    // The menu adds the chain-sale positions ("China") and the release from production ("UnProd")
    // after its first six items, with the production item in English (export).
    bool chainSalesItems = false;
};

// The form of the English order confirmation (the home build prints the German one): the export
// form, the branch form, the branch form with the Czech VAT note and delivery line, the US form.
enum class EnglishForm { Export, Branch, Czech, Usa };

// Where the builds differ in order entry, pricing, production, dispatch and the order documents.
struct OrderProfile {
    // The article's open-order counter of the build's data set ("ANZ_BO_GER"); empty in the US
    // build, whose counter follows the range of the customer number.
    std::string backorderCounter;
    // The article price field and its currency of a branch customer's price list 1 and of every
    // other list (home and export price by the list's position instead).
    struct ListPrice {
        std::string field;
        std::string currency;
    };
    ListPrice firstListPrice;
    ListPrice otherListPrice;
    // The order kinds with telephone and fair orders ("TEL", "FFO"; the Czech and US builds)
    // instead of the short English list of the other branches.
    bool phoneOrderKinds = false;
    // The origin codes of order lines and depot lines in the production plan ("01", "02"); an
    // empty order code: the build's orders never reach the plan.
    std::string productionOrderOrigin;
    std::string productionDepotOrigin;
    // The production browse is left by the English item "back" (B) instead of the home build's
    // "zurück" (Z).
    bool productionEnglishBack = false;
    // The carrier file: the build's own postcode prefix and country code ("PL-", "PL"), removed
    // from and given to its customers' postcodes; empty where there is none.
    std::string ownPostcodePrefix;
    std::string ownCountry;
    // The origin of a deleted order line in the deletion protocol ("PL"); empty: by the customer's
    // nation (home). The export build writes "BG" for the orders of seller "11".
    std::string protocolNation;
    // The origin of a confirmation in the confirmation archive ("XP", "PL"); the home build's is
    // "DE" ("WS" for its workshop customers); empty: confirmations are not archived (US).
    std::string archiveNation;
    EnglishForm confirmationForm = EnglishForm::Branch;
    // The first line of the route question of a branch confirmation.
    std::string confirmationQuestion = " Print Confirmation to  ";
    // Mailed confirmations name the customer as a list recipient ("@@NRL ") instead of "@@AN ".
    bool confirmationMailToList = false;

    // ---- order entry ----
    // The order kinds of the pick list, the first one the default of a new line; an empty label is
    // the installation's (the home build's "DIG").
    struct Kind {
        std::string code;
        std::string label;
    };
    std::vector<Kind> kinds;
    std::string depotKind = "DEP";       // the kind of a depot line ("FOC" in the branch and US builds)
    std::string promotionKind = "AKT";   // the kind of the price and quantity rules of promotions ("SPC")
    std::string defaultSeller = "00";    // salesperson of a new line (the export department's "10")
    // The internal customers: their lines carry no commission and they pay no small-order surcharge.
    std::vector<std::string> internalCustomers{"900001", "900002", "900004"};
    bool isInternal(std::string_view kdnr) const;   // one of the internal customers (trimmed number)
    // The internal customer whose lines cost nothing where prices go by the list's position (gross
    // and net 0 in EUR); it pays no small-order surcharge either.
    std::string freeOfChargeCustomer = "900009";
    // The internal customer that never pays VAT where the home VAT rules apply.
    std::string vatFreeCustomer = "900004";
    // Customers with NATION "CH" see only the groups open for Swiss sale and are priced in SFR.
    bool swissCustomers = false;
    // Prices by the price list's position after EURO_BASIC (home and export), else the list prices above.
    bool pricesByListPosition = true;
    // Prices from the landed cost and the customer's surcharge or from the export conditions.
    bool pricesFromConditions = false;
    // The text of a depot line.
    enum class DepotText { German, English, None };
    DepotText depotText = DepotText::German;
    // The entry mask with the endorsement field and the production-date key (export).
    bool endorsements = false;
    // Customers flagged IS4USCA enter a second line by US article code (export).
    bool usArticleCodeEntry = false;
    // The minimum sales quantity and the free quantity are checked at entry.
    bool entryQuantityChecks = true;
    // Off-multiple quantities are let through for the internal customers, the numbers beginning
    // "091" and replacement deliveries ("ERS").
    bool offMultipleExceptions = true;
    bool internalGroupRefused = true;    // articles of the internal group "888" are refused
    bool saveChecks = true;              // run-out and value-less lines are refused at saving
    bool stampsLines = true;             // a saved line gets its TIMESTAMP
    // The text of the delivery-address field for the main address.
    std::string mainAddressText = "an Hauptadresse";

    // ---- order screen, marking, deletion ----
    // Every user may delete and cancel every line (no right, no date check; export).
    bool everyoneDeletesLines = false;
    // The production plan is consulted before a line is deleted or cancelled, and F9 shows a line's status.
    bool productionStatus = true;
    // Marking a line for invoicing checks that the article exists and has the run's VAT rate.
    bool markingChecks = true;
    // The question of a marked line that stock does not cover speaks of "items" ("There are only
    // ... items of", "partial invoicing", "nothing", "all items"; US).
    bool itemsStockQuestion = false;
    // The deletion protocol's origin of the lines of one salesperson (export: seller "11" -> "BG").
    std::string protocolSeller;
    std::string protocolSellerNation;

    // ---- production plan and complaints ----
    bool productionOnlyUnfinished = false;   // the customer's production orders: only those still in production
    bool defectsWithoutBelt = false;         // the defect list without " 4 Gurt defekt" (export)
    bool complaintInformationLines = false;  // the three information lines of a complaint (home)

    // ---- dispatch ----
    bool carrierFile = true;                 // invoices go to the forwarding agent's import file
};

// Where a build's stock journal and change protocol go: the home build's work area, the export
// build's data-root journal (user from XQ_NAME), or the catalogue's journal with the program code
// passed with each record (branch and US builds).
enum class StockJournal { Home, Export, PerRecordProgram };

// The article screen of the home and export builds.
struct ArticleProfile {
    std::string mode = "DE";                 // the mode of the status title ("XP")
    // The build's own open orders are the export twin's: searched first under "XQ-Exp" and
    // renamed first, with the home tables among the other data sets.
    bool exportOwnOrders = false;
    bool usCodeSearch = false;               // the search asks the US article code too
    bool priceCalculationKey = true;         // F2 runs the price calculation
    bool exportSupplierOrders = false;       // supplier orders for export (FOR_EXP) are shown
    bool hyphenatedGroupTexts = false;       // "Artikel-Gruppe" in the group screen's texts
    bool singularGroupHint = false;          // the instrument hint names "der Art.-Gruppe"
};

// ==== the customer side and the print-program lists (one block) =============================================
// The customer masks, the customer view check, the price-list currencies, the turnover view and the
// lists the desk prepares for the print program: what the builds differ in there, as data.

// The form of the customer masks and of their one-letter logical values: the home data set, the
// export twin, the branch data sets (Poland, Benelux, UK, Czech Republic) and the US data set.
enum class MaskVariant { Home, Export, Branch, Usa };

// Who may see a customer's figures.
enum class ViewCheckForm {
    Home,     // seller numbers DE/AT/CH, or the customer class
    Market,   // the branch builds: the seller number of the build's market, or the class
    None,     // export and US builds: every user sees every customer
};

// Where the turnover view's figures come from: the home build recomputes the current year from the
// invoiced order lines, the export build all three years from its order-line tables, the branch
// and US builds show the stored revenue table.
enum class TurnoverSource { Recompute, ExportLines, Stored };

// The currency of a customer's amounts by price list: that of the first range holding the list,
// else `usual`.
struct PriceListCurrencies {
    struct Range {
        int from = 0, to = 0;
        std::string currency;
    };
    std::string usual = "EUR";
    std::vector<Range> ranges;
    std::string of(int priceList) const;
};

struct CustomerSideProfile {
    MaskVariant mask = MaskVariant::Home;
    ViewCheckForm viewCheck = ViewCheckForm::Home;
    // The user's seller number of the build's market (the Market view check).
    std::string common::UserRights::*marketSeller = nullptr;
    PriceListCurrencies listCurrencies;
    // The article price field in the build's own currency and that currency (the branch article
    // mask's retail and street prices).
    OrderProfile::ListPrice ownPrice{"EURO_GER", "EUR"};
    TurnoverSource turnover = TurnoverSource::Recompute;
    int turnoverHeadLines = 3;          // head lines of the turnover view's print table
    bool turnoverGroupInEuro = false;   // the group view sums amounts converted to EUR (export)
    // The box after the accounting notice is the plain run-time alert, not the desk's box.
    bool debitNoticeAsAlert = false;
    // The customers and the direct-dispatch addresses of the data set keep two address lines ADR1,
    // ADR2 in place of STRASSE (branch and US data sets).
    bool twoAddressLines = false;
};

// The lists the desk prepares for the print program.
struct PrintListProfile {
    // The backorder list's boxes and titles and the article turnover list's heads: the home
    // build's, the export build's ("Export-Rückstände") or the English ones.
    enum class Texts { Home, Export, English };
    Texts texts = Texts::Home;
    // The tag of the user's line tables: "_KD" + tag (turnover view) and "_UM" + tag (article
    // turnover list) + ".DBF".
    std::string lineTableTag = "DE";
    // The backorder list is built in the data folder's fixed table det_pr.dbf with the fields of the
    // order table and kept for the next list (branch and US builds), not in a work table.
    bool backordersInOrderTable = false;
    bool backordersWithDepot = true;       // the depot orders count as backorders too
    bool emptyBackordersRefused = false;   // a list without lines is not printed; a box says so
    bool orderDocumentList = true;         // the order documents and lists of invoiced orders (code 11)
    bool orderOverviewList = true;         // the customer's order overview (code 14)
    bool conditionsList = false;           // the export conditions of a customer (code 16)
};
// ==== end of the customer-side block ==========================================================================

// ==== the customer modules, the desk's own lists and the order documents (one block) ==========================
// What the builds differ in there, one field per fact; every build's values are set in one place.

// The texts of the desk's own customer lists and of its order documents: the home build's German
// ones, the export build's (English documents beside German messages) or the English ones of the
// branch and US builds.
enum class DeskTexts { Home, Export, English };

struct ModuleProfile {
    // Contacts: the export twin table has two lines per contact and no birthday, mobile number or
    // order flag.
    bool contactsShort = false;
    std::string contactBirthdayPattern = "dd.mm.yyyy";   // the birthday's pattern while a contact is entered
    bool contactDeleteBounded = false;   // a deletion gives up after the bounded record-lock wait
    // Delivery addresses.
    bool addressesEnglish = false;
    std::string addressSaveLabel = "Einträge übernehmen? (j/n)";
    int addressCountryWidth = 30;        // characters of COUNTRY_EN kept (0: all)
    bool addressCountryLookup = true;    // false: NAT is three free characters, no COUNTRY field (US set)
    bool addressOfferNew = true;         // no address yet: offer to create one
    // Customer deletion and creation.
    bool deletionOwnUserList = false;    // another configured list of who may delete (export)
    bool deletionOpenOrderTest = true;   // open order lines stop a deletion
    bool deletionLockFirst = false;      // the customer's bounded lock before anything else
    bool createNeedsEditRight = true;    // "neu" of the edit menu needs the user's KD_EDIT right
    // The turnover detail view's previous year from the build's own copy (table and index file);
    // empty: the catalogue's previous-year table.
    std::string previousYearTable, previousYearIndex;
    bool usCustomerTypes = false;        // the US customer types, with conditions views of their own
    bool warehouses = false;             // the customers' warehouse addresses (branch and US data sets)
    // The start-up compares the article orders' stored conditions with the catalogue's.
    bool comparesArticleOrderConditions = true;
    bool soldOutRecipientsFromSettings = false;   // not from the sold-out INI file of the data folder (US)
    bool twoDigitBirthYears = false;     // birth years typed with two digits, read around today (branch data)
    DeskTexts customerListTexts = DeskTexts::Home;
    bool customerListPrinting = true;    // the customer lists of the list menu (labels, lists)
    bool exportHitList = false;          // the hit list from the export order lines and chain sales
    bool depotOrders = true;             // the order screen switches between orders and depot orders
    // The backorder status of an article: the label of the build's own data set and the other data
    // sets it reads ("Depot": the home set's depot orders).
    std::string backorderOwnSet = "Ger";
    std::vector<std::string> backorderOtherSets{"Exp", "UK", "CZ", "PL", "BN"};
    bool usArticleScreens = false;       // the article menu opens the US article screens, not the branch one
};

// Who sends a mail job of the order documents.
enum class MailSender { Desk, User, None };   // the desk's sender address, the user's EMAIL, none

struct DocumentProfile {
    DeskTexts texts = DeskTexts::Home;
    std::string datePattern = "dd.mm.yy";   // the documents' date pattern (empty: the build's)
    // The German confirmation the desk prints itself and mails or faxes by the customer's address
    // (one "Email/Fax" route); else the print program prints it and mail and fax are routes of their own.
    bool germanConfirmation = true;
    std::vector<std::string> routeQuestion{" Bestätigung  ", " ausgeben auf "};
    std::vector<std::string> routeButtons{"Drucker", "Email/Fax"};
    bool confirmationCharges = true;        // the invoice charges on a confirmation
    // Mail and fax recipients picked from the customer's contacts, with a copy address; an address
    // the caller gives is taken without asking (export).
    bool contactRecipients = false;
    bool printDeviceJobs = false;           // confirmation jobs headed by the print device's escape codes
    std::string workshopArchiveNation = "WS";   // the archive origin of the workshop customers (empty: none)
    bool closedJobLines = true;             // command lines of a mail job closed by "@@"
    MailSender sender = MailSender::Desk;
    bool htmlMailBody = true;
    bool openOrdersMail = true;             // the mail of a customer's open orders
};
// ==== end of the modules and documents block =================================================================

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
    OrderProfile orders;
    ArticleProfile articles;
    StockJournal stockJournal = StockJournal::Home;
    CustomerSideProfile customers;  // the customer-side block
    PrintListProfile printLists;
    ModuleProfile modules;          // the modules and documents block
    DocumentProfile documents;
    KitTexts kitTexts;              // the texts of the yes/no and keep-input boxes
    common::Catalogue catalogue;
};

// The profile of a build by program name; nullptr for an unknown name.
const BuildProfile* buildProfile(std::string_view program);
// Every build's profile, in the order deskhome, deskexport, deskpoland, deskbenelux, deskbritain,
// deskczech, deskusa.
const std::vector<BuildProfile>& allBuildProfiles();

}  // namespace xq::desk
