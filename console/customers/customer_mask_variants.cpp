#include "console/customers/customer_mask_variants.h"

#include "common/catalogue.h"
#include "console/core/buildprofile.h"
#include "platform/values/text.h"

namespace xq::customers {

namespace {

MaskTexts homeTexts() {
    MaskTexts t;
    t.name1 = "Name 1";
    t.name2 = "Name 2";
    t.street1 = "Strasse";
    t.nationZip = "LKZ / PLZ";
    t.city = "Ort";
    t.country = "Land";
    t.euroId = "Euro-ID";
    t.owner = "Inhaber";
    t.number = "Kd.-Nr.";
    t.searchWord = "Suchwort";
    t.rep = "Vertr.";
    t.areaCode = "Vorwahl";
    t.phone = "Zentr. Tel";
    t.fax = "Zentr.Fax";
    t.mailRows = {{"EMAIL", "Haupt-Email"},        {"RG_AN", "Rechnung"},        {"RG_AN_2", "Rechnung 2"},
                  {"RG_AN_3", "Rechnung 3"},       {"GS_AN", "Gutschrift"},      {"AB_AN", "Auftragsbest."},
                  {"VA_AN", "Versandnachricht"},   {"RP_AN", "Reparaturen/RS"}, {"MAILING_AN", "allgem. Mailings"},
                  {"UMSREP_AN", "Umsatz Reports"}, {"URL", "Web-Site"},         {"XQ_AP", "zuständig"}};
    t.mailHeading = "wenn abweichend";
    t.kindHeading = "Kundentyp";
    t.productHeading = "Produkte";
    t.seller = "XQ-Verkäufer";
    t.taxKey = "Steuer KZ";
    t.revenueAccount = "Erlöskonto";
    t.payment = "Zahlungsart";
    t.priceList = "Preisliste Nr.";
    t.rateCorrection = "Auf-/Abschlag ";
    t.payDays = "Zahlungs-Ziele";
    t.cashDiscount = "Skonto-Prozent";
    t.shipment = "Versand per";
    t.costsHeading = "Kunde trägt Kosten für :";
    t.shipping = "Versand";
    t.insurance = "Versicherung";
    t.packing = "Verpackung";
    return t;
}

MaskTexts exportTexts() {
    MaskTexts t = homeTexts();
    t.street1 = "Strasse 1";
    t.street2 = "Strasse 2";
    t.euroId = "EU j/n ID";
    t.countryTool = false;
    t.mailRows = {{"EMAIL", "Haupt-Email-Adresse"},
                  {"RG_AN", "Rechnung an"},
                  {"AB_AN", "Auftragsbestätigung an"},
                  {"VA_AN", "Versandbenachrichtigung an"},
                  {"RP_AN", "Reparaturen/Rücksendungen an"},
                  {"WEBANZEIGE", "Web-Anzeige ( J/N )"},
                  {"URL", "auf"},
                  {"XQ_AP", "zuständig"}};
    t.mailHeading.clear();
    t.mailValueCol = 30;
    t.kindHeading = "Firmenart";
    t.depotFlag = false;
    t.printScreen = false;
    t.debtorForEveryone = true;
    t.swissPriceList = false;
    t.maxPriceList = 21;
    t.skippedPriceList = 17;
    t.priceListPicture = "99";
    t.chainTerms = true;
    return t;
}

MaskTexts branchTexts() {
    MaskTexts t = homeTexts();
    t.street1 = "Adr. 1";
    t.street2 = "Adr. 2";
    t.nationZip = "NAT / ZIP";
    t.city = "City";
    t.country = "Country";
    t.euroId = "Company-ID";
    t.owner = "Main Contact";
    t.number = "Customer #";
    t.searchWord = "Searchkey";
    t.rep = "Rep.No.";
    t.areaCode = "Areacode";
    t.phone = "Phone";
    t.fax = "Fax-No.";
    t.mailRows = {{"EMAIL", "Main-Email"},           {"RG_AN", "Invoice"},         {"RG_AN_2", "Invoice 2"},
                  {"RG_AN_3", "Invoice 3"},          {"GS_AN", "Creditnote"},      {"AB_AN", "Orderconfirm."},
                  {"VA_AN", "Shipping Info."},       {"RP_AN", "Repairs"},         {"MAILING_AN", "Action-Mailings"},
                  {"UMSREP_AN", "Turnover Reports"}, {"URL", "Web-Site"},          {"XQ_AP", "Web Contact"}};
    t.mailHeading.clear();
    t.seller = "XQ-Seller";
    t.depotFlag = false;
    t.taxKey = "Taxe Key";
    t.revenueAccount = "revenue account";
    t.payment = "Paymenttype";
    t.priceList = "Prices in";
    t.rateCorrection = "Curr.Deduction";
    t.payDays = "Pay Days";
    t.cashDiscount = "Skonto-Percent";
    t.shipment = "Shipment by";
    t.costsHeading = "Customer has to pay for:";
    t.shipping = "Shipping";
    t.insurance = "Insurance";
    t.packing = "Packing";
    t.swissPriceList = false;
    t.yes = 'Y';
    return t;
}

MaskTexts usaTexts() {
    MaskTexts t = branchTexts();
    t.nationTwoLetters = true;
    t.customerTypes = true;
    t.newDispatch = "01-German Parcel";
    return t;
}

}  // namespace

const MaskTexts& maskTexts(MaskVariant v) {
    static const MaskTexts home = homeTexts(), exp = exportTexts(), branch = branchTexts(), usa = usaTexts();
    switch (v) {
        case MaskVariant::Export: return exp;
        case MaskVariant::Branch: return branch;
        case MaskVariant::Usa: return usa;
        default: return home;
    }
}

std::string flagText(MaskVariant v, bool value) {
    return value ? std::string(1, maskTexts(v).yes) : std::string("N");
}

bool flagValue(MaskVariant v, std::string_view text) {
    std::string t = xq::upper(xq::alltrim(text));
    return t == "J" || (maskTexts(v).yes == 'Y' && t == "Y");
}

bool flagValid(MaskVariant v, std::string_view text) {
    std::string t = xq::upper(xq::alltrim(text));
    return t == "N" || t == std::string(1, maskTexts(v).yes);
}

std::string priceListNote(MaskVariant v, const desk::PriceListCurrencies& currencies, int preisliste) {
    if (v == MaskVariant::Usa) return preisliste == 1 ? "Dlr" : "Con";
    return currencies.of(preisliste);
}

std::vector<std::string> priceListLegend(MaskVariant v) {
    const MaskTexts& t = maskTexts(v);
    std::vector<std::string> out;
    if (t.skippedPriceList == 0) return out;   // only a build whose lists name price positions
    const common::TableLayout* art = common::tableLayout("artikel");
    if (!art) return out;
    bool after = false;
    for (const auto& f : art->fields) {
        if (f.name == "EURO_BASIC") {
            after = true;
            continue;
        }
        if (!after || int(out.size()) >= t.maxPriceList) continue;
        int n = int(out.size()) + 1;
        std::string num = xq::padl(std::to_string(n), 2) + " ";
        out.push_back(num + (n == t.skippedPriceList ? "(not used)" : f.name));
    }
    return out;
}

bool priceListValid(MaskVariant v, int preisliste) {
    const MaskTexts& t = maskTexts(v);
    return preisliste >= 1 && preisliste <= t.maxPriceList && preisliste != t.skippedPriceList;
}

}  // namespace xq::customers
