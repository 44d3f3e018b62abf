#pragma once
// Small value helpers every order-desk module uses: logical values stored as "J"/"N", percent
// change, conversion of amounts to euros, the currency terms of the rate history, plausibility of
// mail addresses, VAT identification numbers and IBANs, the German letters between the OEM and the
// Windows code page, digit and character filters, and the telephony hand-off.
//
// The helpers here need no table. Where a helper of the old program read a table (the rates of
// the configuration record, the last record of the rate history, an article, a contact), the
// caller reads the record and passes the values; the arithmetic and the rules live here.
// Differences between builds are passed in as rule structs, never compiled in.
#include <string>
#include <string_view>

#include "platform/launch/launch.h"
#include "platform/settings/settings.h"
#include "platform/values/date.h"

namespace xq::common {

// ---- logical values stored as text ----------------------------------------------------------------

bool C2L(std::string_view text);   // "J" in any case (blanks around ignored) -> true
std::string L2C(bool flag);        // "J" / "N"

// ---- percent change --------------------------------------------------------------------------------

// Percent change of `now` against `before`, limited to -100 .. 999. Both 0 give 0; from 0 to a
// positive value is +100; a division by zero counts as 0 (so from 0 to a negative value is -100).
double DIFFPROZ(double now, double before);
// The same change under the name the windowed statistics programs give it.
inline double NMAKEDIFF(double now, double before) { return DIFFPROZ(now, before); }

// ---- conversion to euros ---------------------------------------------------------------------------

// The rates a conversion needs: the multipliers of the configuration record (euros per unit) and the
// statistics rates taken at start (units per euro, used as divisors).
struct EuroRates {
    double usdKurs = 0;    // USD_KURS
    double rmbKurs = 0;    // RMB_KURS
    double gbpKurs = 0;    // GBP_KURS (export table only)
    double yenKurs = 0;    // YEN_KURS (export table only)
    double euroKurs = 0;   // EURO_KURS, for the old code "DM "
    double constSfr = 0;   // CONST_SFR and the other statistics rates
    double constCzk = 0;
    double constPln = 0;
    double constGbp = 0;
    double constSkk = 0;
};

// Which conversion table a build uses: the home and branch builds divide by the statistics rates,
// the export build multiplies by the configuration record's rates, the US build does not convert.
enum class EuroTable { Home, Export, None };

// Amount in euros. `currency` is the three-character code ("DM " with its blank; a shorter code is
// padded with blanks). Codes without a rate, and "EUR", leave the amount unchanged. A rate of 0
// gives 0 (a division by zero counts as 0).
double NCOMPEURO(double amount, std::string_view currency, bool sfr, const EuroRates& rates,
                 EuroTable table = EuroTable::Home);
// The export build's own table: "USD", "GBP", "RMB", "YEN" times the configuration record's rate.
double MACHEURO(double amount, std::string_view currency, const EuroRates& rates);

// ---- currency terms of the rate history ------------------------------------------------------------

// The fields of the last record of the rate history that the terms come from, in the order
// EUR, SFR, CZK, PLN, GBP.
struct RateHistoryTerms {
    double plus[5] = {};    // PLUS_EUR .. PLUS_GBP
    double minus[5] = {};   // MINUS_EUR .. MINUS_GBP
    double zziel[5] = {};   // ZZIEL_EUR .. ZZIEL_GBP
    Date abAufdat;          // AB_AUFDAT
    Date bisAufdat;         // BIS_AUFDAT
};

struct CurrencyTerms {
    double upperTolerance = 0;
    double lowerTolerance = 0;
    double paymentTarget = 0;
    Date validFrom;
    Date validTo;
    bool operator==(const CurrencyTerms&) const = default;
};

// The US build knows only SFR, CZK, PLN and GBP and returns no validity dates.
enum class CurrencyTermsForm { Full, Usa };

CurrencyTerms AGETCURRVALS(std::string_view currency, const RateHistoryTerms& last,
                           CurrencyTermsForm form = CurrencyTermsForm::Full);

// The folder of the rate history as the old program derived it from its own path: everything up
// to and including the last "XQ93\" (upper case; '/' accepted as well). Empty when absent.
std::string rateHistoryFolder(std::string_view programPath);

// ---- plausibility checks ---------------------------------------------------------------------------

// Trimmed text of at least 5 characters containing "." and "@".
bool LVALIDEMAIL(std::string_view text);

// Rules of the VAT-id check that differ between builds.
struct VatIdRules {
    bool gstRule = true;                 // "GST " + 7 digits is valid
    bool noVatRule = true;               // "NOVAT" is valid
    std::string placeholderStarts = ".-xX";   // a leading one of these marks a placeholder entry
    bool croatia = true;                 // the table has the HR row

    static VatIdRules home() { return {}; }
    static VatIdRules usa() { return {false, false, ".-", false}; }
    // The chain-sales program: no "GST ", no "NOVAT", no HR row.
    static VatIdRules chain() { return {false, false, ".-xX", false}; }
};

// The helpers' differences between the order desk's builds in one place, for the build profile:
// the home build and the branch builds (each with its own configuration record's rates) share the
// home rules; the export build converts with its own table; the US build converts nothing, has the
// narrower VAT-id rules and the short currency terms.
struct ValueRules {
    EuroTable euro = EuroTable::Home;
    VatIdRules vat;
    CurrencyTermsForm currencyTerms = CurrencyTermsForm::Full;

    static ValueRules home() { return {}; }
    static ValueRules branch() { return {}; }
    static ValueRules exportBuild() { return {EuroTable::Export, VatIdRules::home(), CurrencyTermsForm::Full}; }
    static ValueRules usa() { return {EuroTable::None, VatIdRules::usa(), CurrencyTermsForm::Usa}; }
};

// Validity of a VAT identification number; placeholder entries (".", "-", "x") give
// `acceptPlaceholder`.
bool LVALIDUSTID(std::string_view id, bool acceptPlaceholder = false, const VatIdRules& rules = {});

// An IBAN: blanks removed; a Swiss or Liechtenstein one (CH, LI) is valid when it has 21
// characters; empty is valid (the field is optional); otherwise the country must be known, the
// length the country's length and every character a letter or digit. The check digits are not
// tested here: IBANs stored under these rules must stay valid.
bool LIBAN_OK(std::string_view iban);
// The ISO 7064 mod 97-10 check of an IBAN without blanks (letters in either case); a warning when
// a new IBAN is entered, never a reason to refuse a stored one.
bool ibanChecksumOk(std::string_view iban);

// ---- texts -----------------------------------------------------------------------------------------

// ä ö ü Ä Ö Ü ß between OEM code page 850 and Windows 1252 (CANSI2OEM also é). The texts are raw
// single-byte texts as stored in tables and files; other bytes pass unchanged.
std::string COEM2ANSI(std::string_view raw);
std::string CANSI2OEM(std::string_view raw);

// The digits of the text, in order.
std::string CGETONLYNUMS(std::string_view text);
// The text without `ch`, padded with blanks to its old length (in characters); unchanged when `ch`
// does not occur.
std::string CKILLCHAR(std::string_view text, std::string_view ch);
// The trimmed text is not empty and holds only digits or characters of `extra`.
bool LISNUMBER(std::string_view text, std::string_view extra = {});

// ---- articles and contacts -------------------------------------------------------------------------

// Shipping volume of `quantity` pieces of an article: quantity / PACKSIZE x SINGLEVOL; 0 when the
// pack size is 0. (The caller looks the article up; a missing article has volume 0.)
double GETVOLUME(double quantity, double packSize, double singleVol);

// The preferred channel of a contact: 2 mail (plausible EMAIL), else 1 fax (TELEFAX not empty),
// else 0.
int NGETMSGTYPE(std::string_view email, std::string_view telefax);

// ---- telephony hand-off ----------------------------------------------------------------------------

// The program that dials a number: started with the number as its only argument.
extern const settings::Setting kTelephonyProgram;

// Hands a telephone number (digits) to the configured telephony program and returns at once.
// The result says whether it could be started; the caller shows its own message when not.
launch::Result KB_PRESS_WINKEY_A(std::string_view number,
                                 const settings::Settings& s = settings::current());

}  // namespace xq::common
