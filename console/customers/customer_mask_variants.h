#pragma once
// What the customer masks of the builds differ in, as data: labels, the one-letter form of logical
// fields, the start values of a new customer, the price-list rules and the currency labels.
//
// The page code is shared by every build; a page asks this table for its texts and rules and the
// customer layout of the data set for which fields exist.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/core/buildprofile.h"

namespace xq::customers {

using desk::MaskVariant;   // each build's form is in its profile

// One labelled field of a page: the table field and its label.
struct LabelledField {
    std::string field;
    std::string label;
};

struct MaskTexts {
    // ---- address page
    std::string name1, name2, street1, street2, nationZip, city, country, euroId, owner, number, searchWord, rep,
        areaCode, phone, fax;
    bool countryTool = true;          // the question for the country-code tool
    bool nationTwoLetters = false;    // the nation code is entered as two letters (picture "AA")
    // ---- e-mail page (in entry order; fields the layout lacks are left out)
    std::vector<LabelledField> mailRows;
    std::string mailHeading;          // the line over the second address ("wenn abweichend")
    int mailValueCol = 20;
    // ---- kind page
    std::string kindHeading, productHeading, seller;
    bool depotFlag = true;            // "Depot-Vereinbarung" from DEPO_TYPE's "K"
    bool printScreen = true;          // HATSIEB
    bool customerTypes = false;       // the US customer types, picked from their list
    // ---- debtor page
    std::string taxKey, revenueAccount, payment, priceList, rateCorrection, payDays, cashDiscount, shipment,
        costsHeading, shipping, insurance, packing;
    bool debtorForEveryone = false;   // no KD_ZAHLART test, the limit open to every user
    bool swissPriceList = true;       // a new customer from "CH..." starts with price list 7
    int maxPriceList = 8;
    int skippedPriceList = 0;         // a price position no price list may name (0: none)
    std::string priceListPicture = "9";
    std::string newDispatch = "01-GLS";
    bool chainTerms = false;          // ZZ3E1..ZZ3E4 after the terms
    // ---- locks page
    std::string lockHeading = "Kunde ist gesperrt für";
    // ---- logical fields: 'J' (home, export) or 'Y' (branch and US builds)
    char yes = 'J';
};

const MaskTexts& maskTexts(MaskVariant v);

// Logical fields as the masks show them: "J"/"N" or "Y"/"N".
std::string flagText(MaskVariant v, bool value);
// Reading a shown flag: "J" in any case is true; the branch and US builds also take "Y".
bool flagValue(MaskVariant v, std::string_view text);
// A typed flag is valid: the build's yes letter or "N", in any case.
bool flagValid(MaskVariant v, std::string_view text);

// What the debtor page shows beside the price list: the currency of the list (the build's
// price-list currencies), or in the US build "Dlr" for the dealer list 1 and "Con" for the others.
std::string priceListNote(MaskVariant v, const desk::PriceListCurrencies& currencies, int preisliste);
// The legend of the price positions an export customer's price list names: "n NAME" for the 21
// price fields after EURO_BASIC in the article layout, the skipped position marked "(not used)".
std::vector<std::string> priceListLegend(MaskVariant v);
// A price list number the debtor page accepts.
bool priceListValid(MaskVariant v, int preisliste);

}  // namespace xq::customers
