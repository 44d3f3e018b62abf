/*
 * Holds the settings of each build of the desk as one table and finds a build's entry by its
 * program name. A profile starts with the home build's German values in base(); english() replaces
 * the wording, branch() adds what the four branch builds share, and makeProfiles() then sets the
 * values of the single build. Two last passes over the finished list add the customer side, the
 * modules and the documents, and they read values set before, so they have to stay last. The table
 * is built at the first request and then kept unchanged, so pointers into it stay valid. Code such
 * as installLists() reads the flags to decide which calls a build gets.
 */
#include "console/core/buildprofile.h"

#include <algorithm>
#include <climits>

#include "console/core/desk.h"

namespace xq::desk {

namespace {

// The first letter is kept apart from the rest of the caption: 'K' and "unden" together give
// "Kunden". A changed caption therefore has to be split in the same way.
std::vector<MainMenuItem> germanMenu() {
    return {{'K', 3, "unden", ""},
            {'A', 14, "rtikel", ""},
            {'F', 26, "akturierung", ""},
            {'W', 43, "arenausgang", ""},
            {'E', 75, "nde", "Beenden des Programms"}};
}

// Five entries in the same order as in germanMenu(): customers, articles, invoicing, goods issue,
// end. Keep both lists in step, since english() swaps the one for the other as a whole.
std::vector<MainMenuItem> englishMenu() {
    return {{'C', 3, "ustomers", ""},
            {'A', 17, "rticle", ""},
            {'I', 29, "nvoicing", ""},
            {'G', 43, "oods Shipping", ""},
            {'E', 76, "nd", "Close Program"}};
}

// Each entry carries its CustomerAction, so what it stands for depends neither on its place nor on
// its caption. That is what lets the builds leave out entries, order them differently and
// translate them.
std::vector<CustomerMenuItem> homeCustomerMenu() {
    using A = CustomerAction;
    return {{'s', "uchen", "F1 = Hilfe", A::Search},
            {'A', "ufträge", "Anzeigen / Bearbeiten  der offenen Aufträge dieses Kunden", A::Orders},
            {'D', "epot", "Verwaltung / Fakturierung des Kunden-Depots", A::Depot},
            {'U', "msätze", "Umsatzbericht des ausgewählten Kunden", A::Turnover},
            {'e', "dit", "Verwaltung und Pflege von Kundenstammdaten", A::Edit},
            {'L', "isten", "Drucken von Kundenlisten oder -Etiketten nach verschiedenen Auswahlkriterien", A::Lists},
            {'M', "ail", "Start eMail", A::Mail},
            {'z', "urück", "Zurück zur Hauptauswahl", A::Back}};
}

std::vector<CustomerMenuItem> exportCustomerMenu() {
    using A = CustomerAction;
    // 'e' for "edit" and 'E' for "Endorser" differ only in case, so the letters of this menu must
    // not be folded to one case. The entries for the depot, the lists and mail of the home menu
    // are absent here.
    return {{'S', "uchen", "Suchen=Enter ³ Targets=F2 ³ NN-Kunden=F4 ³ Endorser=F5 ³ on Production=F9", A::Search},
            {'A', "ufträge", "Anzeigen / Bearbeiten  der offenen Aufträge dieses Kunden", A::Orders},
            {'U', "msätze", "Umsatzbericht des ausgewählten Kunden", A::Turnover},
            {'K', "onditionen", "", A::Conditions},
            {'e', "dit", "Verwaltung und Pflege von Kundenstammdaten", A::Edit},
            {'E', "ndorser", "", A::Endorser},
            {'z', "urück", "Zurück zur Hauptauswahl", A::Back}};
}

// The English menu of the branch and US builds; `searchHelp` is the help line of "Search".
std::vector<CustomerMenuItem> englishCustomerMenu(const std::string& searchHelp) {
    using A = CustomerAction;
    // The help text is copied into the entry when the menu is built. A build that changes its
    // searchHelp later has to build the menu again, as deskbritain does.
    return {{'S', "earch", searchHelp, A::Search},
            {'O', "rders", "Creating / Reporting of Orders for this Customer", A::Orders},
            {'D', "epot", "Administration of Customer Depots", A::Depot},
            {'T', "urnover", "Turnover-Report for selected Customer", A::Turnover},
            {'E', "dit", "Edit/Create Customer Data", A::Edit},
            {'B', "ack", "Back to Mainscreen", A::Back}};
}

// Gives both the letter and the captions of the birthday list. The English builds start from this
// too and overwrite it in two steps: the list through englishList(), the letter in branch() or in
// the build's own block.
GreetingTexts germanGreeting() {
    GreetingTexts g;
    g.subject = "Herzlichen Glückwunsch";
    g.salutation = "Hallo {name},";
    g.body = {"an diesem besonderen Tag wünschen wir Ihnen alles Gute zum Geburtstag.", "", "Mit freundlichen Grüßen",
              "Ihr Brelton Team"};
    g.listTitle = "Geburtstage der nächsten 5 Tage";
    g.listHeading = "Geburtstag     Alter Anrede                Name                           ";
    g.years = " Jahre ";
    g.doneOn = "erledigt am ";
    g.customer = "Kunde ";
    return g;
}

// Changes the list captions, the job extension and the footer flag, but leaves subject, salutation
// and body as they came in. A caller that passes germanGreeting() has to set those three itself,
// or the letter stays German.
GreetingTexts englishList(GreetingTexts g) {
    g.listTitle = "Birthdays of the next 5 Days";
    // The columns start at the same offsets as in the German heading: 0 for the date, 15 for the
    // age, 21 for the form of address. Keep the padding when a caption changes.
    g.listHeading = "Birthday       Age   Adr.                  Name                           ";
    g.years = " Years ";
    // Padded to twelve characters, the length of the German "erledigt am ". The captions for years
    // and customer keep their German lengths as well, seven and six.
    g.doneOn = "done at     ";
    g.customer = "Cust. ";
    g.jobExtension = "FAX";
    g.companyFooter = false;
    return g;
}

// The text has no signature, because the closing line differs: Benelux, Britain and the USA append
// their own to the copy they get, while Poland and the Czech build replace the whole body.
std::vector<std::string> happyBirthday() {
    return {"I just want to wish you a very HAPPY BIRTHDAY!!!!",
            "Your continued support is greatly appreciated and I hope",
            "that our business will continue growing and remain",
            "very profitable for us both.",
            "Thanks for being part of the Brelton Family.",
            "",
            "HAVE A GREAT DAY"};
}

// These kinds are set directly in the home profile. The step at the end of makeProfiles() fills
// only empty lists, so it passes this one over.
std::vector<OrderProfile::Kind> homeOrderKinds() {
    return {{"TEL", "telef. Auftrag"}, {"DIG", ""},          {"SCH", "Schulanfang"},     {"DIS", "Dispo-Auftrag"},
            {"AKT", "Aktionsverkauf"}, {"ERS", "Ersatzlieferung"}, {"DEP", "Depot-Auftrag"}, {"RAB", "Rabatt"},
            {"FFM", "Ffm.Messe-Auftrag"}, {"END", "Endorser"},  {"NOS", "NOS"}};
}

// The order kinds of the branch builds: the short list, or the one with telephone and fair orders.
std::vector<OrderProfile::Kind> branchOrderKinds(bool phoneKinds) {
    // Nine kinds without telephone and fair orders. The choice comes from phoneOrderKinds, which
    // the Czech build sets, so Poland, Benelux and Britain get this list.
    if (!phoneKinds)
        return {{"EML", "Email-Order"}, {"FAX", "Fax-Order"},         {"FOC", "Depot Order"},
                {"SPC", "Special Order"}, {"DIS", "Dispo Order"},      {"ERS", "Warranty Replace"},
                {"RAB", "Discount"},    {"VIS", "Personal Order"},    {"NOS", "NOS"}};
    // Eleven kinds: the nine above plus "TEL" and "FFO". "NOS" has to stay the last entry, because
    // the US build removes it with pop_back(). The text of "SPC" differs between the two lists,
    // its code does not.
    return {{"TEL", "Phone-Order"},   {"EML", "Email-Order"},       {"FAX", "Fax-Order"},
            {"FOC", "Depot Order"},   {"FFO", "Frankf.Fair Order"}, {"DIS", "Dispo Order"},
            {"SPC", "Special Sales"}, {"ERS", "Warranty Replace"},  {"RAB", "Discount"},
            {"VIS", "Personal Order"}, {"NOS", "NOS"}};
}

// What the branch and US builds share in their orders and data sets.
void englishOrders(BuildProfile& p) {
    // Called once the base and English values are in place. It overwrites what it sets, so a build
    // that wants another value has to assign it after this call, as the US build does with
    // depotText.
    OrderProfile& o = p.orders;
    // This code and the "SPC" of the next line must exist in both lists of branchOrderKinds().
    // Renaming a kind there means changing it here too.
    o.depotKind = "FOC";
    o.promotionKind = "SPC";
    o.pricesByListPosition = false;
    o.depotText = OrderProfile::DepotText::English;
    o.offMultipleExceptions = false;
    o.mainAddressText = "to main address";
    p.orderScreen.totalInListCurrency = true;
    p.customers.twoAddressLines = true;
    // With this flag off, installLists() does not set the PRAUFTRAG call of the order screen.
    // PRAUFLIST hangs on a flag of its own, orderOverviewList, which is not touched here.
    p.printLists.orderDocumentList = false;
    p.stockJournal = StockJournal::PerRecordProgram;
}

// The common start of all seven builds, filled with the home build's wording and customer menu. A
// build that differs has to overwrite these values afterwards; deskexport does so without going
// through english().
BuildProfile base(std::string program, BuildKind kind, std::string code) {
    BuildProfile p;
    p.program = std::move(program);
    p.kind = kind;
    // The code is needed twice: it is copied here and moved into printCode in the next line.
    // Swapping the two lines would leave branchCode with a moved-from string.
    p.branchCode = code;
    p.printCode = std::move(code);
    // Reads p.program and not the parameter, whose content has already been moved away. The data
    // folder below comes from the catalogue found here, so this line has to come first.
    p.catalogue = common::catalogueOf(p.program);
    p.dataFolder = p.catalogue.folder;
    p.msgNoName = "Umgebungsvariable 'XQ_NAME';ist nicht gesetzt !!;Programm wird abgebrochen ...";
    p.msgBadName = "Umgebungsvariable 'XQ_NAME';enthält keinen gültigen Benutzer-Code !!;Programm wird abgebrochen ...";
    p.msgLoginRefused = "Benutzer-Code ist dieser Anmeldung;nicht zugeordnet !!;Programm wird abgebrochen ...";
    p.notAvailable = "Diese Funktion ist in dieser Version;noch nicht verfügbar !";
    p.menu = germanMenu();
    p.greeting = germanGreeting();
    p.signatureKey = "signature_home";
    p.customerScreen.menu = homeCustomerMenu();
    p.customerScreen.nameMark = NameMark::FrenchDealer;
    p.customerScreen.countryInAddress = false;
    return p;
}

// The customer panel's captions in English: the wording of the English customer masks where they
// name the same value ("Paymenttype", "Pay Days", "Web-Site", "Fax-No.", "Searchkey"), else plain.
CustomerPanelTexts englishPanel() {
    // Starts from the struct's own defaults and replaces captions one by one, so a caption added
    // to CustomerPanelTexts keeps its default in the English builds until it is set here as well.
    CustomerPanelTexts t;
    t.dataOf = "Data of ";
    t.customerNo = "Cust-No.";
    t.blocked = "!!! LOCKED !!!";
    t.balance = "Balance";
    t.discountsKey = "Discounts with F2";
    t.kinds = {"Retailer", "Manufacturer", "Music School", "Workshop", "End Customer", "Endorser", "DJ Customer"};
    t.paymentKind = "Paymenttype ";
    t.skonto = "Skonto ";
    t.terms = "Pay Days";
    t.rateCorrection = "Curr.Ded.";
    t.website = "Web-Site";
    t.mailLock = "Mail Lock ";
    t.nosPassword = "PW for NOS";
    t.owner = "Owner";
    t.moreNumbers = "more phone and fax numbers with key 'F8'";
    t.lastSale = "last Sale ";
    t.turnover = "Turnover ";
    t.difference = "Difference";
    t.noPermission = "no permission to view";
    t.memoNew = " Info - New -> F3";
    t.memoChange = " Info - Change F3";
    t.searchWord = "Searchkey ";
    return t;
}

// Takes the profile by value and hands back the changed copy. It leaves greeting, payment methods
// and order values alone, so branch() and the US block set those after it.
BuildProfile english(BuildProfile p) {
    p.german = false;
    p.dateFormat = DateFormat{"dd/mm/yy", 1990};
    p.setsCodePage = false;
    p.msgNoName = "Environment variable 'XQ_NAME';is not set !!;Program can not start.";
    p.msgBadName = "Environment variable 'XQ_NAME';holds no valid user code !!;Program can not start.";
    p.msgLoginRefused = "The user code is not bound;to this login !!;Program can not start.";
    p.notAvailable = "This function is not available;in this version yet !";
    p.menu = englishMenu();
    p.traceLines = false;
    // Both answers are four characters long, with the blank before "yes" and on both sides of
    // "no". Keep them equally long when changing them.
    p.kitTexts.yes = " yes";
    p.kitTexts.no = " no ";
    p.kitTexts.keepNew = "Save your Entry";
    p.kitTexts.keepChange = "Save your Modification";
    p.kitTexts.keepTail = "  ?";
    // Built with the search help the profile has at this moment, which is the default text.
    p.customerScreen.menu = englishCustomerMenu(p.customerScreen.searchHelp);
    p.customerScreen.filters = FilterForm::Branch;
    p.customerScreen.nameMark = NameMark::None;
    p.customerScreen.countryInAddress = true;
    p.customerScreen.panel = englishPanel();
    return p;
}

BuildProfile branch(std::string program, std::string code, std::string flag, char digit,
                    std::string pool) {
    // The order from the inside out matters: base() writes the German values, english() overwrites
    // them, and the lines below adjust the result for the branches.
    BuildProfile p = english(base(std::move(program), BuildKind::Branch, std::move(code)));
    p.afterRates = AfterRates::BranchArticleFilter;
    p.distribFlag = std::move(flag);
    p.sellerDigit = digit;
    p.poolNation = std::move(pool);
    p.greeting = englishList(germanGreeting());
    p.greeting.subject = "Happy Birthday";
    p.greeting.salutation = "Hello {name},";
    p.greeting.body = happyBirthday();
    // Sixteen characters, blanks included. The other texts for this first entry, in the Benelux
    // and British blocks, have the same length.
    p.sellerPickFirst = "    --------    ";
    // Each method is padded to fifteen characters, as in the lists of the other builds. "Payment
    // in adv." fills that width exactly, so a longer name would have to be shortened.
    p.paymentMethods = {"Inkasso        ", "Remittance     ", "Payment in adv.", "Already payed  "};
    p.signatureKey = "signature_branch";
    p.customerScreen.quickEdits = {{'M', 'I', 'M'}, {'P', 'T', 'p'}, {'F', 'F', 'F'}, {'I', 'P', 'I'}};
    // Both prices start in euro, and a branch replaces only the one it needs: Poland and Britain
    // the first, the Czech build the other, Benelux neither. addCustomerSide() later derives the
    // currencies of the price lists from this pair.
    p.orders.firstListPrice = {"EURO_GER", "EUR"};
    p.orders.otherListPrice = {"EURO_GER", "EUR"};
    englishOrders(p);
    return p;
}

// ==== the customer side and the print-program lists (one block) =============================================

// The customer-side values of each build (read after the rest of its profile: the branch and US
// builds' price-list currencies are those of their list prices).
void addCustomerSide(std::vector<BuildProfile>& all) {
    using T = PrintListProfile::Texts;
    using R = common::UserRights;
    // One row per build, matched by program name, so the order of the rows has no effect. The
    // fields are filled by position: a new field needs a value at the same place in all the rows.
    struct Row {
        const char* program;
        MaskVariant mask;
        ViewCheckForm view;
        // A pointer to the member of UserRights that belongs to the build's market. It is set
        // exactly in the rows with ViewCheckForm::Market and null in the others, so it must be
        // tested before use wherever the form is not known.
        std::string R::*market;
        PriceListCurrencies currencies;   // home and export; the others' follow their list prices
        OrderProfile::ListPrice own;
        TurnoverSource turnover;
        int headLines;
        const char* tag;
        T texts;
    };
    const OrderProfile::ListPrice euro{"EURO_GER", "EUR"};
    // The ranges name the exceptions and the text before them the usual currency. At home price
    // list 7 is in "SFR" and list 6 in "EUR"; for export, lists 1 and 2 are in "EUR" and each list
    // from 3 up is in "USD".
    const Row rows[] = {
        {"deskhome", MaskVariant::Home, ViewCheckForm::Home, nullptr, {"EUR", {{7, 7, "SFR"}}}, euro,
         TurnoverSource::Recompute, 3, "DE", T::Home},
        {"deskexport", MaskVariant::Export, ViewCheckForm::None, nullptr, {"EUR", {{3, INT_MAX, "USD"}}}, euro,
         TurnoverSource::ExportLines, 4, "XP", T::Export},
        {"deskpoland", MaskVariant::Branch, ViewCheckForm::Market, &R::vkbnrPl, {}, {"PLN_PL", "PLN"},
         TurnoverSource::Stored, 4, "PL", T::English},
        {"deskbenelux", MaskVariant::Branch, ViewCheckForm::Market, &R::vkbnrBn, {}, euro, TurnoverSource::Stored, 3,
         "BN", T::English},
        {"deskbritain", MaskVariant::Branch, ViewCheckForm::Market, &R::vkbnrGb, {}, {"GBP_ENGL", "GBP"},
         TurnoverSource::Stored, 4, "EN", T::English},
        {"deskczech", MaskVariant::Branch, ViewCheckForm::Market, &R::vkbnrCz, {}, {"KRO_TSCH", "CZK"},
         TurnoverSource::Stored, 4, "CZ", T::English},
        {"deskusa", MaskVariant::Usa, ViewCheckForm::None, nullptr, {}, euro, TurnoverSource::Stored, 4, "US",
         T::English},
    };
    for (BuildProfile& p : all) {
        // A profile without a row of its own passes through unchanged and without a message, so a
        // new build needs a row here as well as its block in makeProfiles().
        for (const Row& r : rows) {
            if (p.program != r.program) continue;
            CustomerSideProfile& c = p.customers;
            c.mask = r.mask;
            c.viewCheck = r.view;
            c.marketSeller = r.market;
            c.listCurrencies = r.currencies;
            // Replaces the row's currencies when the build has list prices of its own: list 1
            // takes the first price's currency, the rest the other's. Poland gets "PLN" for list 1
            // and "EUR" for list 2; the Czech build gets "EUR" for list 1 and "CZK" for list 2.
            if (!p.orders.firstListPrice.currency.empty())
                c.listCurrencies = {p.orders.otherListPrice.currency, {{1, 1, p.orders.firstListPrice.currency}}};
            c.ownPrice = r.own;
            c.turnover = r.turnover;
            c.turnoverHeadLines = r.headLines;
            // The set of texts also decides five switches, here and in the lines below. Giving a
            // row another set therefore changes the turnover group, the debit notice and the
            // handling of backorders along with the wording.
            c.turnoverGroupInEuro = r.texts == T::Export;
            c.debitNoticeAsAlert = r.texts == T::Export;
            PrintListProfile& l = p.printLists;
            l.texts = r.texts;
            l.lineTableTag = r.tag;
            l.backordersInOrderTable = r.texts == T::English;
            l.backordersWithDepot = r.texts != T::Export;
            l.emptyBackordersRefused = r.texts == T::Export;
        }
    }
}
// ==== end of the customer-side block ==========================================================================

// ==== the customer modules, the desk's own lists and the order documents (one block) ==========================

// The values of each build (read after the rest of its profile: the branch confirmations ask the
// build's route question). The defaults of the two structs are the home build's.
void addModulesAndDocuments(std::vector<BuildProfile>& all) {
    // Works by falling through: the home build leaves after its two names, export after its own
    // block, and the rest go on to the branch and US values. A line's place decides which builds
    // it reaches.
    for (BuildProfile& p : all) {
        ModuleProfile& m = p.modules;
        DocumentProfile& doc = p.documents;
        const bool exportBuild = p.program == "deskexport";
        const bool usa = p.program == "deskusa";
        if (p.program == "deskhome") {
            m.previousYearTable = "posvorj2";
            m.previousYearIndex = "povjkd2";
            continue;
        }
        // export, branch and US builds
        m.contactDeleteBounded = true;
        // From here on the values hold for export too, unless its block replaces them.
        m.addressesEnglish = true;
        m.addressSaveLabel = "apply your entries? (y/n)";
        m.deletionLockFirst = true;
        doc.datePattern.clear();
        doc.germanConfirmation = false;
        doc.confirmationCharges = false;
        doc.workshopArchiveNation.clear();
        doc.closedJobLines = false;
        doc.htmlMailBody = false;
        if (exportBuild) {
            m.contactsShort = true;
            // Overwrites the label set a few lines above, with J/N for the answers in place of
            // y/n.
            m.addressSaveLabel = "apply your entries? (J/N)";
            m.deletionOwnUserList = true;
            m.deletionOpenOrderTest = false;
            m.createNeedsEditRight = false;
            m.customerListTexts = DeskTexts::Export;
            m.exportHitList = true;
            m.depotOrders = false;
            m.backorderOwnSet = "Exp";
            m.backorderOtherSets = {"Ger"};
            doc.texts = DeskTexts::Export;
            doc.routeButtons = {"Drucker", "Email", "Fax", "gar nicht"};
            doc.contactRecipients = true;
            doc.printDeviceJobs = true;
            doc.sender = MailSender::User;
            doc.openOrdersMail = false;
            // Without this jump the export build would run on into the branch values and lose its
            // texts, route buttons and sender.
            continue;
        }
        // branch and US builds
        m.contactBirthdayPattern = usa ? "dd/mm/yyyy" : "dd/mm/yy";
        m.warehouses = true;
        m.comparesArticleOrderConditions = false;
        m.customerListTexts = DeskTexts::English;
        m.customerListPrinting = false;
        doc.texts = DeskTexts::English;
        // Copies the question, so the build's confirmationQuestion must have its final value by
        // now. For Britain and the Czech build this is " Print Confirmation to ".
        doc.routeQuestion = {p.orders.confirmationQuestion, " "};
        doc.routeButtons = {"Printer", "Email", "Fax", "Cancel"};
        doc.sender = MailSender::None;
        // Set for the branches and the USA alike; the US block just below empties it again, so
        // this line has to stay before that test.
        m.backorderOtherSets = {"Ger", "Depot", "Exp"};
        if (usa) {
            m.backorderOtherSets.clear();
            m.addressCountryLookup = false;
            m.addressOfferNew = false;
            m.usCustomerTypes = true;
            m.soldOutRecipientsFromSettings = true;
        } else {
            m.addressCountryWidth = 0;
            // Goes with the birthday pattern above: the branches use "dd/mm/yy" with two digits
            // for the year, the US build "dd/mm/yyyy". Change the two together.
            m.twoDigitBirthYears = true;
        }
    }
}
// ==== end of the modules and documents block =================================================================

std::vector<BuildProfile> makeProfiles() {
    std::vector<BuildProfile> all;

    // Stays a local variable after it is added to the list, because the export block still reads
    // its payment methods.
    BuildProfile home = base("deskhome", BuildKind::Home, "GER");
    home.branchName = "GER";
    home.sellerDigit = '1';
    home.sellerPickFirst = "    --------    ";
    home.paymentMethods = {"Lastschrift    ", "Nachnahme      ", "Vorkasse       ", "Kreditkarte    ", "Überweisung    ",
                           "Verrechnung    ", "Barzahlung     ", "Scheck/Cheque  ", "bereits bezahlt"};
    home.poolNation = "1";
    home.customerScreen.quickEdits = {{'I', 'I', 'i'}, {'T', 'T', 'T'}, {'F', 'F', 'f'}, {'P', 'P', 'P'}, {'K', 'K', 'K'}};
    home.customerScreen.quickEditsNeedEditRight = true;
    home.orders.backorderCounter = "ANZ_BO_GER";
    home.orders.productionOrderOrigin = "01";
    home.orders.productionDepotOrigin = "02";
    home.orders.archiveNation = "DE";
    home.orders.kinds = homeOrderKinds();
    home.orders.swissCustomers = true;
    home.orders.complaintInformationLines = true;
    // The list receives a copy. Anything assigned to the local profile after this line would not
    // reach the table; the same holds for the other builds.
    all.push_back(home);

    BuildProfile exp = base("deskexport", BuildKind::Export, "EXP");
    exp.branchName = "EXP";
    exp.paymentMethods = home.paymentMethods;   // the export department shares the home build's list
    exp.buildsSellers = false;
    exp.birthdayCheck = false;
    exp.afterRates = AfterRates::ExportCustomerFilter;
    exp.traceLines = false;
    exp.customerScreen.quickEdits = {{'C', 'C', 'C'}, {'M', 'I', 'M'}, {'T', 'T', 'T'}, {'F', 'F', 'f'}};
    exp.customerScreen.headOfficeKeys = false;
    using Cell = OrderScreenProfile::Cell;
    exp.orderScreen.columns = {{"Adr", Cell::Address, ""},         {"  Artikel", Cell::Article, ""},
                               {" Anz.", Cell::Quantity, ""},      {" Rab.", Cell::Discount, ""},
                               {" gesamt", Cell::Total, "@E 99,999,999.99"}, {" Curr.", Cell::Currency, ""},
                               {"Termin", Cell::Delivery, ""},     {" Z1", Cell::Term1, ""},
                               {"VK", Cell::Seller, ""}};
    // Replaces the home menu that base() has put in. The name mark and the address flag below also
    // overwrite values from there.
    exp.customerScreen.menu = exportCustomerMenu();
    exp.customerScreen.filters = FilterForm::Export;
    exp.customerScreen.nameMark = NameMark::DisplayColour;
    exp.customerScreen.displayColour = true;
    exp.customerScreen.countryInAddress = true;
    exp.customerScreen.ordersRefuseBlocked = false;
    exp.customerScreen.busyNoticeAsAlert = true;
    exp.customerScreen.orderWorkTable = true;
    exp.customerScreen.editNeedsEditRight = false;
    exp.customerScreen.f2StartsTargets = true;
    exp.customerScreen.f7SurchargeViewer = true;
    exp.orders.backorderCounter = "ANZ_BO_EXP";
    exp.orders.productionOrderOrigin = "05";
    exp.orders.protocolNation = "XP";
    exp.orders.archiveNation = "XP";
    exp.orders.confirmationForm = EnglishForm::Export;
    exp.orderScreen.totalInEuro = true;
    exp.orderScreen.chainSalesItems = true;
    // A list of its own, which also keeps the later step for empty lists from giving this build
    // the branch kinds.
    exp.orders.kinds = {{"EML", "Email-Order"}, {"FAX", "Fax-Order"}, {"FFM", "Messe-Order"}, {"ERS", "Warranty"},
                        {"VIS", "Personal Order"}};
    exp.orders.defaultSeller = "10";   // the export department books its lines on its own salesperson
    exp.orders.pricesFromConditions = true;
    exp.orders.endorsements = true;
    exp.orders.usArticleCodeEntry = true;
    exp.orders.mainAddressText = "on main address";
    exp.orders.everyoneDeletesLines = true;
    exp.orders.protocolSeller = "11";
    exp.orders.protocolSellerNation = "BG";
    exp.orders.productionOnlyUnfinished = true;
    exp.orders.defectsWithoutBelt = true;
    // With this flag and the next one off, installLists() sets neither PRAUFLIST nor PRAUFTRAG;
    // conditionsList makes it set PRKDKOND, the list behind F3 of the export conditions.
    exp.printLists.orderOverviewList = false;
    exp.printLists.orderDocumentList = false;
    exp.printLists.conditionsList = true;
    exp.articles.mode = "XP";
    exp.articles.usCodeSearch = true;
    exp.articles.priceCalculationKey = false;
    exp.articles.exportSupplierOrders = true;
    exp.articles.exportOwnOrders = true;
    exp.articles.hyphenatedGroupTexts = true;
    exp.articles.singularGroupHint = true;
    exp.stockJournal = StockJournal::Export;
    all.push_back(exp);

    BuildProfile pl = branch("deskpoland", "PL", "NO_PL_SALE", '4', "4");
    pl.greeting.subject = "Happy Birthday";
    pl.greeting.salutation = "Dzien dobry {name},";
    // Replaces the shared English text altogether, signature included, so changes in
    // happyBirthday() do not show in this build.
    pl.greeting.body = {"Zyczymy wszystkiego najlepszego z okazji dnia urodzin!!!",
                        "Dziekujemy za wspieranie produktow firmy Brelton.",
                        "Rownoczesnie mamy nadzieje, ze nasza wspolpraca bedzie dalej rozwijac sie z wzajemna korzyscia.",
                        "Serdecznie dziekujemy za bycie czescia Brelton Family.",
                        "",
                        "Wszystkiego dobrego!",
                        "Z wyrazami szacunku,",
                        "Brelton Team"};
    pl.orders.backorderCounter = "ANZ_BO_PL";
    // Only the first price changes; the other stays in euro as branch() set it.
    pl.orders.firstListPrice = {"PLN_PL", "PLN"};
    pl.orders.productionOrderOrigin = "09";
    pl.orders.productionDepotOrigin = "10";
    pl.orders.productionEnglishBack = true;
    pl.orders.ownPostcodePrefix = "PL-";
    pl.orders.ownCountry = "PL";
    pl.orders.protocolNation = "PL";
    pl.orders.archiveNation = "PL";
    all.push_back(pl);

    BuildProfile bn = branch("deskbenelux", "BN", "NO_BN_SALE", '5', "5");
    // Adds the closing line to the shared body and keeps the text before it.
    bn.greeting.body.push_back("Your Brelton Team,");
    bn.sellerPickFirst = "    ---------   ";
    bn.paymentMethods = {"Direct Debit   ", "Remittance     ", "Payment in adv.", "Already payed  "};
    bn.orders.backorderCounter = "ANZ_BO_BE";
    bn.orders.productionOrderOrigin = "11";
    bn.orders.productionDepotOrigin = "12";
    bn.orders.productionEnglishBack = true;
    bn.orders.protocolNation = "BN";
    bn.orders.archiveNation = "BN";
    all.push_back(bn);

    // The seller digit and the pool nation are separate values, even where they look alike.
    // Britain has '3' and "2", the Czech build '2' and "3", so neither may be derived from the
    // other.
    BuildProfile uk = branch("deskbritain", "UK", "NO_UK_SALE", '3', "2");
    uk.greeting.body.push_back("All the people from sales staff at");
    uk.sellerPickFirst = "   noch offen   ";
    uk.paymentMethods = {"Direct Debit   ", "Remittance     ", "Payment in adv.", "Accounting     ", "Already payed  "};
    // Only the print code changes; branchCode stays "UK". Code that needs one of the two must not
    // take the other in its place.
    uk.printCode = "ENG";
    uk.customerScreen.searchHelp = "COD-Cust.=F4,  W-Gold=F5,  N-Silver=F6,  F7=FOC F8=Contact  F9=Production";
    // Needed because the menu made in english() still holds the earlier help text. It has to
    // follow the assignment above.
    uk.customerScreen.menu = englishCustomerMenu(uk.customerScreen.searchHelp);
    uk.customerScreen.headOfficeKeys = false;
    uk.customerScreen.debitNoticeSent = "Modification of Customer Debit Data has been;reported to our financial office by email;;";
    uk.orders.backorderCounter = "ANZ_BO_UK";
    uk.orders.firstListPrice = {"GBP_ENGL", "GBP"};
    uk.orders.productionOrderOrigin = "03";
    uk.orders.productionDepotOrigin = "04";
    uk.orders.ownPostcodePrefix = "GB-";
    uk.orders.ownCountry = "GB";
    uk.orders.protocolNation = "UK";
    uk.orders.archiveNation = "UK";
    uk.orders.confirmationQuestion = " Print Confirmation to ";
    uk.orders.confirmationMailToList = true;
    all.push_back(uk);

    BuildProfile cz = branch("deskczech", "CZ", "NO_CZ_SALE", '2', "3");
    cz.greeting.subject = "Herzlichen Glückwunsch";
    // Has no {name} mark, unlike the salutations of the other builds, so the customer's name has
    // no place in this line.
    cz.greeting.salutation = "Vazeny odberateli firmy BRELTON,";
    cz.greeting.body = {"prijmete prosim k Vasim narozeninam srdecnou gratulaci od naseho tymu spolupracovniku.",
                        "Prejeme Vam pevne zdravi a tesime se na dalsi spolupraci.",
                        "",
                        "S pozdravem a pranim pekneho dne",
                        "",
                        "Vas Brelton Team"};
    cz.orders.backorderCounter = "ANZ_BO_CZ";
    // The reverse of Poland and Britain: the first price stays in euro and the other one is in the
    // local currency.
    cz.orders.otherListPrice = {"KRO_TSCH", "CZK"};
    // Selects the long list of kinds with "TEL" and "FFO" when the empty lists are filled at the
    // end.
    cz.orders.phoneOrderKinds = true;
    cz.orders.productionOrderOrigin = "07";
    cz.orders.productionDepotOrigin = "08";
    cz.orders.ownPostcodePrefix = "CZ-";
    cz.orders.ownCountry = "CZ";
    cz.orders.protocolNation = "CZ";
    cz.orders.archiveNation = "CZ";
    cz.orders.confirmationForm = EnglishForm::Czech;
    cz.orders.confirmationQuestion = " Print Confirmation to ";
    cz.orders.confirmationMailToList = true;
    all.push_back(cz);

    // Does not go through branch(), so nothing set there applies. Greeting, payment methods, list
    // prices and the call of englishOrders() therefore appear again in this block.
    BuildProfile us = english(base("deskusa", BuildKind::Usa, "US"));
    us.readsStreetPrice = false;
    us.buildsSellers = false;
    us.checksRates = false;
    us.afterRates = AfterRates::UsArticleGroups;
    us.poolNation = "5";
    us.customerScreen.quickEdits = {{'M', 'I', 'M'}, {'P', 'T', 'p'}, {'F', 'F', 'F'}};
    us.customerScreen.ordersCheckView = false;
    us.customerScreen.editNeedsEditRight = false;   // the edit menu asks for the right itself
    us.customerScreen.panel.kinds.clear();          // the customer types stand in the descriptor area
    us.greeting = englishList(germanGreeting());
    us.greeting.subject = "Happy Birthday";
    us.greeting.salutation = "Hello {name},";
    us.greeting.body = happyBirthday();
    us.greeting.body.push_back("All the people from sales staff at");
    us.greeting.sendTime = "18:00";
    us.paymentMethods = {"direct debit   ", "Swift Payment  ", "Payment in adv.", "Credit Card    ", "cash           ",
                         "Already payed  "};
    us.signatureKey = "signature_usa";
    // Both prices are in dollars but use different price names, so each price list comes out as
    // "USD" while the first and the other price stay distinct.
    us.orders.firstListPrice = {"USA_DLR", "USD"};
    us.orders.otherListPrice = {"USA_ENDKD", "USD"};
    us.orders.phoneOrderKinds = true;
    us.orders.protocolNation = "US";
    us.orders.confirmationForm = EnglishForm::Usa;
    // Has to come before the next lines, because it would set depotText back to English.
    englishOrders(us);
    us.orders.depotText = OrderProfile::DepotText::None;
    us.orders.entryQuantityChecks = false;
    us.orders.internalGroupRefused = false;
    us.orders.saveChecks = false;
    us.orders.stampsLines = false;
    us.orders.productionStatus = false;
    us.orders.markingChecks = false;
    us.orders.itemsStockQuestion = true;
    us.orders.carrierFile = false;
    // Makes installBranchSubsystems() take the US article screens: ATFUNCSUS goes into the menu
    // target in place of ATFUNCS, and GETATBOS is answered by usOpenLines().
    us.modules.usArticleScreens = true;
    // Filled here and not by the loop below, since the last entry still has to go. Ten kinds
    // remain, and the loop leaves the list alone because it is not empty.
    us.orders.kinds = branchOrderKinds(true);
    us.orders.kinds.pop_back();   // no "NOS"
    all.push_back(us);
    // the branch builds' order kinds follow their kind of list
    for (BuildProfile& p : all)
        if (p.orders.kinds.empty()) p.orders.kinds = branchOrderKinds(p.orders.phoneOrderKinds);
    // Reads the list prices, so it can run only when all the blocks above are complete.
    addCustomerSide(all);
    addModulesAndDocuments(all);
    return all;
}

}  // namespace

// The kit is constructed from the screen alone, so the build's texts are handed to it afterwards
// in the body.
Desk::Desk(const BuildProfile& p, tui::Screen& s) : profile(p), kit(s) { kit.texts = p.kitTexts; }

const std::vector<BuildProfile>& allBuildProfiles() {
    // Initialised at the first call, which C++ guarantees to happen once even with several
    // threads. Callers get a reference to this one table and must not free anything in it.
    static const std::vector<BuildProfile> all = makeProfiles();
    return all;
}

bool OrderProfile::isInternal(std::string_view kdnr) const {
    // An empty number counts as not internal, even if the list should hold an empty entry.
    // Otherwise the whole number is compared exactly, so a padding blank or another case makes it
    // a different customer.
    return !kdnr.empty() && std::find(internalCustomers.begin(), internalCustomers.end(), kdnr) != internalCustomers.end();
}

std::string PriceListCurrencies::of(int priceList) const {
    // Both ends of a range belong to it, so {7, 7} covers list 7 alone. Where ranges overlap, the
    // first one in the list wins, and their order then matters.
    for (const Range& r : ranges)
        if (priceList >= r.from && priceList <= r.to) return r.currency;
    // Reached for a number outside the ranges, and for any number when there are none; zero and
    // negative numbers get no error.
    return usual;
}

const BuildProfile* buildProfile(std::string_view program) {
    // Compares the full name, case included, so "DeskHome" or a name with an extension is not
    // found.
    for (const auto& p : allBuildProfiles())
        if (p.program == program) return &p;
    // An unknown name gives null, and the caller has to test for it before building a Desk from
    // the result.
    return nullptr;
}

}  // namespace xq::desk
