/*
 * Holds the invoicing settings of each program build and answers the questions invoicing and the
 * register ask of them. home() gives the base values, exportBuild() changes a copy of them, and
 * branch() starts from the header's defaults, with usa() refining a branch once more.
 * invoiceProfile() builds the records on its first call and hands out references into a static
 * map, so callers may keep them. The member functions translate between DEPOTINV, document kinds,
 * currencies and words, and the same stored number can mean different things depending on the
 * build's flags.
 */
#include "console/orders/invoice_profile.h"

#include <map>

namespace xq::orders {

namespace {

// Shorthand for a charge table whose fifth member is true; exportBuild() and usa() need false
// there and write the braces out themselves.
ChargeTable t(double flat, double small, double below, double carbon, double de, double ps, double cn, double ins) {
    return {flat, small, below, carbon, true, de, ps, cn, ins};
}

InvoiceProfile home() {
    InvoiceProfile p;
    p.code = "GER";
    p.poolNation = "1";
    p.charges = {{"", t(9.50, 15.00, 150, 0.40, 5.50, 4.00, 2.50, 1.25)}};
    p.swissCharges = {{"", t(45.00, 24.00, 300, 0.40, 6.60, 4.80, 3.00, 1.25)}};
    return p;
}

// Whatever is not overwritten here comes from home(), so a change to the home values reaches this
// build too unless it is set again below.
InvoiceProfile exportBuild() {
    InvoiceProfile p = home();
    p.code = "EXP";
    p.poolNation = "";
    p.boCounter = "ANZ_BO_EXP";
    p.vkCounter = "ANZ_VK_EXP";
    p.journalProgram = "XQ-EXP";
    p.runOutCode = "EXP";
    p.invoiceText = "XQ-Exp Fakturierung Rg.-Nr. ";
    p.creditText = "XQ-EXp Gutschrift Gs.-Nr. ";
    // The numbers are shared with the chain-sales program.
    p.invoiceCounter = "LASTWBGRG";
    p.creditCounter = "LASTWBGGS";
    p.transDocuments = true;
    // DEPOTINV 1 is an ordinary document here: depotInvOf() writes 1 or 2, and registerKind()
    // reads 2 as Trans and the rest as Ordinary.
    p.depotInvOrdinary = 1;
    p.currencies = {"EUR", "USD", "GBP", "RMB", "Abbruch"};
    p.charges = {{"", {7.00, 15.00, 100, 0, false, 3.50, 1.90, 0.90, 1.00}}};
    // The copied Swiss table has to go: chargesFor() prefers a filled one, and a Swiss customer
    // would otherwise pay the home build's 45.00 instead of 7.00.
    p.swissCharges.clear();
    p.instrumentRates = {{3.50, "EUR"}, {1.90, "EUR"}, {0.90, "USD"}};
    p.invoiceFees = {{"USD", 10.00, "Bank Charges"}, {"EUR", 10.00, "Bank Fee"}, {"RMB", 80.00, "Bank Fee"}};
    p.packingByFlag = true;
    p.printedInvoiceFee = false;
    p.carbonShippingRow = false;
    p.printedInvoiceRow = false;
    p.revenuePerGroup = false;
    p.customerPerLine = true;
    p.euroTable = common::EuroTable::Export;
    p.brokerWay = true;
    p.ownCountryPrefix = true;
    p.codText = "Collection Fee  ";
    p.handlingText = "Handling Charge";
    p.restText = "Rest of Order # ";
    p.restDate = " as at ";
    p.savedMessage = "Die Rechnung wurde gespeichert;;";
    p.tableNames = {{"auftrag", "xauftrag"}, {"auftxt", "xauftxt"},   {"kunden", "xkd"},
                    {"fakt_dv", "xfakt_dv"}, {"auf_dv", "xauf_dv"},   {"au_depot", "xau_depot"},
                    {"faktsys", "xfaktsys"}, {"lf_adr", "xlf_adr"}};
    return p;
}

// Starts from the header's defaults, not from home(), so the caller must bring at least one charge
// entry. The counter suffix selects the article fields: "PL" gives ANZ_BO_PL and ANZ_VK_PL.
InvoiceProfile branch(std::string code, std::string nation, std::string counter, std::string tag,
                      std::string textTag, std::string runOut, std::vector<CurrencyCharges> charges) {
    InvoiceProfile p;
    p.code = std::move(code);
    p.poolNation = std::move(nation);
    p.poolFolder = "..";
    p.english = true;
    p.boCounter = "ANZ_BO_" + counter;
    p.vkCounter = "ANZ_VK_" + counter;
    p.journalProgram = tag;
    p.invoiceText = textTag + " Fakturierung Rg.-Nr. ";
    p.creditText = textTag + " Gutschrift Gs.-Nr. ";
    p.runOutCode = std::move(runOut);
    p.convertToEuro = false;
    p.charges = std::move(charges);
    p.codPrefix = "COD";
    p.codText = "Collection Fee  ";
    p.handlingFee = -45.00;
    p.handlingText = "Handling Charge";
    p.codLimit = false;
    p.limitExempt = {"ADV"};
    p.vat = InvoiceProfile::Vat::WithoutVatId;
    p.currencyFromPriceList = true;
    return p;
}

InvoiceProfile usa() {
    InvoiceProfile p = branch("US", "5", "GER", "XQ-US", "XQ-US", "",
                              {{"", {0, 450.00, 3000, 0, false, 0, 0, 0, 35.00}}});
    p.poolFolder = "";
    p.taxField = true;
    p.vat = InvoiceProfile::Vat::None;
    p.confirmsCurrency = false;   // always its dollars
    p.codFee = 225.00;
    // This replaces the list set by branch(), so "ADV" has to be named again.
    p.limitExempt = {"ADV", "CASH"};
    return p;
}

}  // namespace

// The same number reads differently by build: 2 is a depot sale at home but a trans document in
// the export build. Values other than 1 and 2 count as ordinary.
RegisterKind InvoiceProfile::registerKind(int depotinv) const {
    if (transDocuments) return depotinv == 2 ? RegisterKind::Trans : RegisterKind::Ordinary;
    if (depotinv == 1) return RegisterKind::Depot;
    if (depotinv == 2) return RegisterKind::DepotSale;
    return RegisterKind::Ordinary;
}

// The way back from registerKind(), for writing a record. Outside the export build a kind's own
// non-zero number wins, and 0 gives way to the build's ordinary value.
int InvoiceProfile::depotInvOf(DocKind k) const {
    if (transDocuments) return isTrans(k) ? 2 : depotInvOrdinary;
    int v = depotInv(k);
    return v == 0 ? depotInvOrdinary : v;
}

// Names without an entry pass through unchanged: in the export build "auftrag" becomes "xauftrag",
// while "inv_pool" stays as it is.
std::string InvoiceProfile::tableName(std::string_view home) const {
    for (const auto& [from, to] : tableNames)
        if (from == home) return to;
    return std::string(home);
}

// Looks for the exact currency first and the "" entry second, so the order in the list does not
// matter. In deskbritain "GBP" finds its own table and "EUR" ends at the general one. The
// reference points into the profile.
const ChargeTable& InvoiceProfile::chargesFor(std::string_view currency, bool swiss) const {
    const auto& list = swiss && !swissCharges.empty() ? swissCharges : charges;
    for (const auto& c : list)
        if (c.currency == currency) return c.charges;
    for (const auto& c : list)
        if (c.currency.empty()) return c.charges;
    // Reached when neither the currency nor a "" entry exists; the list must not be empty, as
    // front() needs an element.
    return list.front().charges;
}

const TotalsTexts& totalsTexts(bool english) {
    static const TotalsTexts german = [] {
        // The texts are matched to the struct's members by position, so a member added or moved in
        // the header shifts the labels here and in the English set.
        TotalsTexts t{" Warenwert   ", "   Z-Ziel ", " RE-Pausch.", "Skonto %", " Klimaneutraler Versand",
                                    " Versicherung", "Direktversand", "Versand per", " MM-Zuschlag ",
                                    " Klimaneutrale Instr. ( ", " Zusätzlicher Rechnungsausdruck ",
                                    " Währungsabschlag ", " Währungsaufschlag ", " Gesamtbetrag       ",
                                    "  Zahlungsweise ", "% MwSt      ", " Brutto-Endbetrag   ", "Eingaben OK ?",
                                    "Währungsabschlag anwenden ?", "Währungsaufschlag anwenden ?", " ja ", "nein",
                                    {" ) Made in DE ", " ) DE / Pro S ", " ) Made in CN/KR "}};
        t.instrumentRates = true;
        return t;
    }();
    static const TotalsTexts english_ = [] {
        TotalsTexts t{" Value Goods ", "   Paymnt ", " Packing   ", "Skonto %", " Climate neutral shipping",
                                      " Insurance   ", "DirectShipment", "Shipment via", " LQ-Surcharge",
                                      " Climate-neutral instruments ( ", " Additional printed invoice",
                                      " Curr.-Deduction", " Curr.-Surcharge", " Total Amount       ",
                                      " Payment via ", "% VAT                     ", " Brutto-Total       ",
                                      "OK to proceed ?", "Use Currency Deduction ?;", "Use Currency Surcharge ?;",
                                      " yes ", " no ", {" ) Made in DE ", " ) DE / Pro S ", " ) Made in CN/KR "},
                                      41, 6, 47, 14};
        // lineSkonto is not set here and keeps its default, the same word in both languages.
        t.lineInvoice = "  Inv-No. ";
        t.lineSeller = "  SP ";
        t.lineRemark = "Remarks : ";
        t.lineBuyer = "Order by  ";
        t.lineCustomerOrder = "  OrdNo Cust ";
        return t;
    }();
    return english ? english_ : german;
}

// In deskczech "CZK" costs 225.00, while "EUR" has no entry and falls back to the general 7.50.
double InvoiceProfile::codFeeFor(std::string_view currency) const {
    for (const auto& [c, fee] : codFees)
        if (c == currency) return fee;
    return codFee;
}

std::string InvoiceProfile::docWord(bool credit) const {
    if (english) return credit ? "Creditnote" : "Invoice";
    return credit ? "Gutschrift" : "Rechnung";
}

std::string InvoiceProfile::kindWord(DocKind k) const {
    if (k == DocKind::TransInvoice) return "Trans. Invoice";
    if (k == DocKind::TransCredit) return "Trans. Cred.Note";
    return docWord(isCredit(k));
}

// Other types are turned away first, because the test for 'G' would count them as invoices. 'G'
// with DEPOTINV 2 gives "Trans. Cred.Note" in the export build and "Gutschrift" at home.
std::string InvoiceProfile::registerWord(char belegart, int depotinv) const {
    if (belegart != 'R' && belegart != 'G') return "- ? -";
    const bool credit = belegart == 'G';
    if (registerKind(depotinv) == RegisterKind::Trans) return kindWord(credit ? DocKind::TransCredit : DocKind::TransInvoice);
    return docWord(credit);
}

const InvoiceProfile& invoiceProfile(const desk::BuildProfile& bp) {
    static const std::map<std::string, InvoiceProfile> all = [] {
        std::map<std::string, InvoiceProfile> m;
        m["deskhome"] = home();
        m["deskexport"] = exportBuild();
        m["deskpoland"] = branch("PL ", "4", "PL", "XQ-PL", "XQ-PL", "PL",
                                 {{"", t(40.00, 55.00, 500, 1.66, 22.85, 16.50, 10.38, 5.00)}});
        m["deskbenelux"] = branch("BN ", "5", "BE", "XQ-BN", "XQ-BN", "BN",
                                  {{"", t(9.50, 15.00, 150, 0.40, 5.50, 4.00, 2.50, 1.25)}});
        m["deskbritain"] = branch("ENG", "2", "UK", "XQ-UK", "XQ-Eng", "ENG",
                                  {{"GBP", t(9.50, 20.00, 300, 0.32, 4.75, 3.50, 2.10, 5.00)},
                                   {"", t(9.50, 20.00, 300, 0.40, 5.50, 4.00, 2.50, 5.00)}});
        InvoiceProfile cz = branch("CZ ", "3", "CZ", "XQ-CZ", "XQ-CZ", "CZ",
                                   {{"CZK", t(255.00, 450.00, 4200, 10.00, 137.50, 110.00, 62.50, 35.00)},
                                    {"", t(9.50, 15.00, 100, 0.40, 5.50, 4.00, 2.50, 1.25)}});
        // The map receives a copy of cz, so changes to it have to come before the assignment
        // below.
        cz.codFees = {{"CZK", 225.00}};   // a document in EUR pays the fee in EUR
        cz.confirmsCurrency = false;
        m["deskczech"] = cz;
        m["deskusa"] = usa();
        return m;
    }();
    // An unknown program name gets the home build's profile, not an error.
    auto it = all.find(bp.program);
    return it == all.end() ? all.at("deskhome") : it->second;
}

}  // namespace xq::orders
