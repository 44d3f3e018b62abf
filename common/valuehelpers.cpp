/*
 * Holds the value rules of the order desk as functions of their arguments: flags, percent change,
 * euro conversion, currency terms, plausibility checks and text filters. Nothing is remembered
 * between calls; rates, rate history terms and build differences come in as parameters. Most
 * functions first bring their text into a fixed form, by trimming it or by currencyCode(), and
 * then compare it with constants or a small table. Divisions by a rate or quantity go through
 * safeDiv, so a zero divisor gives 0.
 */
#include "common/valuehelpers.h"

#include <algorithm>
#include <array>

#include "platform/values/codepage.h"
#include "platform/values/text.h"

namespace xq::common {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isUpperLetter(char c) { return c >= 'A' && c <= 'Z'; }
bool isAsciiAlnum(char c) { return isDigit(c) || isUpperLetter(c) || (c >= 'a' && c <= 'z'); }
char toUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Removes blanks and tabs only; line ends and other control characters stay.
std::string trimRight(std::string_view s) {
    size_t e = s.size();
    while (e > 0 && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return std::string(s.substr(0, e));
}

std::string trimBoth(std::string_view s) {
    size_t b = 0;
    while (b < s.size() && (s[b] == ' ' || s[b] == '\t')) ++b;
    return trimRight(s.substr(b));
}

// The system's arithmetic: a division by zero yields 0 instead of stopping.
double safeDiv(double a, double b) { return b == 0 ? 0 : a / b; }

// Cuts or pads to exactly three characters, so "DM" matches the table entry "DM ". The case is
// kept: "usd" matches no code and the amount stays as it is.
std::string currencyCode(std::string_view c) {
    std::string code(c.substr(0, 3));
    code.resize(3, ' ');
    return code;
}

}  // namespace

// ---- logical values ----------------------------------------------------------------------------------

bool C2L(std::string_view text) {
    // The whole trimmed text must be the letter: " J " is true, "Ja" is false, and so is an empty
    // text.
    std::string t = trimBoth(text);
    return t == "J" || t == "j";
}

std::string L2C(bool flag) { return flag ? "J" : "N"; }

// ---- percent change ------------------------------------------------------------------------------------

double DIFFPROZ(double now, double before) {
    if (now == 0 && before == 0) return 0;
    if (before == 0 && now > 0) return 100;
    if (now == 0 && before > 0) return -100;
    // 150 against 120 gives 1.25 * 100 - 100 = 25. A negative `now` against 0 also arrives here
    // and gets -100, because safeDiv returns 0.
    double change = safeDiv(now, before) * 100 - 100;
    // 50 against 2 would be 2400 and is cut to 999.
    return std::clamp(change, -100.0, 999.0);
}

// ---- euros --------------------------------------------------------------------------------------------

double MACHEURO(double amount, std::string_view currency, const EuroRates& r) {
    std::string c = currencyCode(currency);
    if (c == "USD") return amount * r.usdKurs;
    if (c == "GBP") return amount * r.gbpKurs;
    if (c == "RMB") return amount * r.rmbKurs;
    if (c == "YEN") return amount * r.yenKurs;
    return amount;
}

// The table is chosen before the currency, so `sfr` has an effect only with the Home table. There
// the direction depends on the code: the Kurs rates are multiplied, the CONST rates divide. 100
// USD at 0.9 become 90, 100 CZK at 25 become 4.
double NCOMPEURO(double amount, std::string_view currency, bool sfr, const EuroRates& r, EuroTable table) {
    if (table == EuroTable::None) return amount;
    if (table == EuroTable::Export) return MACHEURO(amount, currency, r);
    std::string c = currencyCode(currency);
    if (c == "SFR") return sfr ? safeDiv(amount, r.constSfr) : amount;
    if (c == "USD") return amount * r.usdKurs;
    if (c == "RMB") return amount * r.rmbKurs;
    if (c == "GBP") return safeDiv(amount, r.constGbp);
    if (c == "CZK") return safeDiv(amount, r.constCzk);
    if (c == "PLN") return safeDiv(amount, r.constPln);
    if (c == "SKK") return safeDiv(amount, r.constSkk);
    if (c == "DM ") return amount * r.euroKurs;
    return amount;
}

// ---- currency terms -----------------------------------------------------------------------------------

CurrencyTerms AGETCURRVALS(std::string_view currency, const RateHistoryTerms& last, CurrencyTermsForm form) {
    // The order must match the arrays of RateHistoryTerms, since the index found here is used for
    // plus, minus and zziel.
    static constexpr std::array<const char*, 5> kCodes = {"EUR", "SFR", "CZK", "PLN", "GBP"};
    std::string c = currencyCode(currency);
    for (size_t i = 0; i < kCodes.size(); ++i) {
        if (c != kCodes[i]) continue;
        // Leaves the loop for the empty result below, the same one an unknown code gets.
        if (form == CurrencyTermsForm::Usa && i == 0) break;   // the US form has no EUR terms
        CurrencyTerms t{last.plus[i], last.minus[i], last.zziel[i], {}, {}};
        if (form == CurrencyTermsForm::Full) {
            t.validFrom = last.abAufdat;
            t.validTo = last.bisAufdat;
        }
        return t;
    }
    return {};
}

std::string rateHistoryFolder(std::string_view programPath) {
    size_t best = std::string_view::npos;
    for (std::string_view marker : {"XQ93\\", "XQ93/"}) {
        size_t at = programPath.rfind(marker);
        // The marker further to the right wins, whichever slash it ends with.
        if (at != std::string_view::npos && (best == std::string_view::npos || at > best)) best = at;
    }
    if (best == std::string_view::npos) return {};
    // 5 is the length of either marker, so the closing slash is kept.
    return std::string(programPath.substr(0, best + 5));
}

// ---- plausibility -------------------------------------------------------------------------------------

bool LVALIDEMAIL(std::string_view text) {
    // Only the right side is trimmed, so leading blanks count towards the five characters. Where
    // "." and "@" stand does not matter.
    std::string t = trimRight(text);
    return utf8Length(t) >= 5 && t.find('.') != std::string::npos && t.find('@') != std::string::npos;
}

namespace {

// One row per country. The pattern is as long as the longest permitted number; a shorter number is
// compared with the beginning of it.
struct VatCountry {
    const char* code;
    const char* pattern;
    std::array<int, 5> lengths;   // 0 = unused
};

// "|" a digit, ">" a digit 1-9, "-" a letter A-Z, "+" a letter A-Z or a digit, else itself.
const VatCountry kVatCountries[] = {
    {"AT", "U||||||||", {9}},           {"BE", "||||||||||", {10}},
    {"BG", "||||||||||", {9, 10}},      {"CY", "||||||||-", {9}},
    {"CZ", "||||||||||", {8, 9, 10}},   {"DE", "|||||||||", {9}},
    {"DK", "||||||||", {8}},            {"EE", "|||||||||", {9}},
    {"EL", "|||||||||", {9}},           {"ES", "+|||||||+", {9}},
    {"FI", "||||||||", {8}},            {"FR", "++|||||||||", {11}},
    {"GB", "||||||||||||", {9, 12}},    {"HR", "|||||||||||", {11}},
    {"HU", "||||||||", {8}},            {"IE", "|+|||||-", {8}},
    {"IT", "|||||||||||", {11}},        {"LT", "||||||||||||", {9, 12}},
    {"LU", "||||||||", {8}},            {"LV", "|||||||||||", {11}},
    {"MT", "||||||||", {8}},            {"NL", "|||||||||B||", {12}},
    {"PL", "||||||||||", {10}},         {"PT", "|||||||||", {9}},
    {"RO", ">|||||||||", {6, 7, 8, 9, 10}}, {"SE", "||||||||||01", {12}},
    {"SI", "||||||||", {8}},            {"SK", "||||||||||", {10}},
};

bool patternChar(char pattern, char c) {
    switch (pattern) {
        case '|': return isDigit(c);
        case '>': return c >= '1' && c <= '9';
        case '-': return isUpperLetter(c);
        case '+': return isUpperLetter(c) || isDigit(c);
        default: return c == pattern;
    }
}

}  // namespace

// The special entries are decided first, then the country row decides by length and pattern. An
// unknown country is invalid. Country letters may be in lower case, but letters inside the number
// must be capitals.
bool LVALIDUSTID(std::string_view id, bool acceptPlaceholder, const VatIdRules& rules) {
    std::string t = trimBoth(id);
    if (rules.gstRule && t.size() == 11 && t.compare(0, 4, "GST ") == 0)
        return std::all_of(t.begin() + 4, t.end(), isDigit);
    if (rules.noVatRule && xq::upper(t) == "NOVAT") return true;
    // Has to come before the length test, which would refuse a lone ".". No country in the table
    // begins with X, so the "x" marks hide no real number.
    if (!id.empty() && rules.placeholderStarts.find(id.front()) != std::string::npos) return acceptPlaceholder;
    if (t.size() < 2) return false;
    std::string country{toUpper(t[0]), toUpper(t[1])};
    // Trimmed again so that a blank after the country code is accepted.
    std::string number = trimBoth(std::string_view(t).substr(2));
    for (const VatCountry& vc : kVatCountries) {
        if (country != vc.code) continue;
        if (country == "HR" && !rules.croatia) return false;
        int len = static_cast<int>(number.size());
        // Unused length slots hold 0 and would match an empty number, hence the extra test for 0.
        // The length test also keeps the index into the pattern below within its bounds.
        if (std::find(vc.lengths.begin(), vc.lengths.end(), len) == vc.lengths.end() || len == 0) return false;
        for (size_t i = 0; i < number.size(); ++i)
            if (!patternChar(vc.pattern[i], number[i])) return false;
        return true;
    }
    return false;
}

bool ibanChecksumOk(std::string_view iban) {
    if (iban.size() < 5) return false;
    // Move the country and check digits to the end, letters become 10..35, then mod 97 must be 1.
    std::string moved = std::string(iban.substr(4)) + std::string(iban.substr(0, 4));
    // The number is far too long for an integer, so only the remainder is carried from character
    // to character.
    int rest = 0;
    for (char c : moved) {
        char u = toUpper(c);
        if (isDigit(u)) {
            rest = (rest * 10 + (u - '0')) % 97;
        } else if (isUpperLetter(u)) {
            int v = u - 'A' + 10;
            // A letter stands for two digits, so the remainder moves up by 100: 5 followed by "A"
            // gives 510, and 510 mod 97 is 25.
            rest = (rest * 100 + v) % 97;
        } else {
            return false;
        }
    }
    return rest == 1;
}

bool LIBAN_OK(std::string_view iban) {
    std::string s;
    for (char c : iban)
        if (c != ' ') s += c;
    // This is a view into `s`, so `s` must not change from here on.
    std::string_view country = std::string_view(s).substr(0, std::min<size_t>(2, s.size()));
    // Swiss and Liechtenstein numbers are known by their length alone.
    if (country == "CH" || country == "LI") return s.size() == 21;
    if (s.empty()) return true;   // the field is optional
    if (s.size() < 2) return false;
    static constexpr std::pair<const char*, size_t> kLengths[] = {
        {"AT", 20}, {"BE", 16}, {"CY", 28}, {"DE", 22}, {"EE", 20}, {"ES", 24}, {"FI", 18},
        {"FR", 27}, {"GR", 27}, {"IE", 22}, {"IT", 27}, {"LU", 20}, {"MT", 31}, {"NL", 18},
        {"PT", 25}, {"SI", 19}, {"SK", 24}, {"PL", 28}};
    size_t length = 0;
    // The country is compared in capitals only, so an IBAN starting with "de" is refused, though
    // later letters may have either case.
    for (const auto& [code, len] : kLengths)
        if (country == code) length = len;
    // A length of 0 means that the country was not found in the table.
    if (length == 0 || s.size() != length) return false;
    return std::all_of(s.begin(), s.end(), isAsciiAlnum);
}

// ---- texts ---------------------------------------------------------------------------------------------

namespace {
// ä ö ü Ä Ö Ü ß é: OEM 850 and Windows 1252 bytes.
constexpr unsigned char kOem[] = {0x84, 0x94, 0x81, 0x8E, 0x99, 0x9A, 0xE1, 0x82};
// Entries pair up by index with kOem. The é must stay last, because COEM2ANSI leaves it out by
// passing a count of 7.
constexpr unsigned char kAnsi[] = {0xE4, 0xF6, 0xFC, 0xC4, 0xD6, 0xDC, 0xDF, 0xE9};

// Both tables must hold at least `n` entries. A byte is replaced at most once, and the length of
// the text does not change.
std::string mapBytes(std::string_view raw, const unsigned char* from, const unsigned char* to, size_t n) {
    std::string out(raw);
    for (char& c : out)
        for (size_t i = 0; i < n; ++i)
            if (static_cast<unsigned char>(c) == from[i]) {
                c = static_cast<char>(to[i]);
                break;
            }
    return out;
}
}  // namespace

std::string COEM2ANSI(std::string_view raw) { return mapBytes(raw, kOem, kAnsi, 7); }
std::string CANSI2OEM(std::string_view raw) { return mapBytes(raw, kAnsi, kOem, 8); }

std::string CGETONLYNUMS(std::string_view text) {
    std::string out;
    for (char c : text)
        if (isDigit(c)) out += c;
    return out;
}

std::string CKILLCHAR(std::string_view text, std::string_view ch) {
    // An empty `ch` must return here: it would be found at each position without moving on, and
    // the loop below would not end.
    if (ch.empty() || text.find(ch) == std::string_view::npos) return std::string(text);
    std::string out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t at = text.find(ch, pos);
        if (at == std::string_view::npos) at = text.size();
        out.append(text.substr(pos, at - pos));
        // Continues behind the whole of `ch`, which may be several bytes long, such as an umlaut
        // in UTF-8.
        pos = at == text.size() ? at : at + ch.size();
    }
    size_t want = utf8Length(text), have = utf8Length(out);
    // Blanks go to the end, not into the gaps: "a-b-c" without "-" becomes "abc" and two blanks.
    out.append(want - have, ' ');
    return out;
}

bool LISNUMBER(std::string_view text, std::string_view extra) {
    std::string t = trimBoth(text);
    // all_of is true for an empty range, so an empty text has to be refused first.
    if (t.empty()) return false;
    return std::all_of(t.begin(), t.end(), [&](char c) {
        return isDigit(c) || extra.find(c) != std::string_view::npos;
    });
}

// ---- articles and contacts -------------------------------------------------------------------------

double GETVOLUME(double quantity, double packSize, double singleVol) {
    // 30 pieces in packs of 12 with a volume of 0.5 give 2.5 * 0.5 = 1.25; part packs count by
    // their fraction.
    return safeDiv(quantity, packSize) * singleVol;
}

// Mail is tested first, so a contact with both channels gets 2. An implausible mail address falls
// back to the fax.
int NGETMSGTYPE(std::string_view email, std::string_view telefax) {
    if (LVALIDEMAIL(email)) return 2;
    if (!trimBoth(telefax).empty()) return 1;
    return 0;
}

// ---- telephony --------------------------------------------------------------------------------------

const settings::Setting kTelephonyProgram{
    "programs", "telephony", "",
    "program that dials a telephone number, started with the number as its only argument"};

// The number is passed on unchecked as a single argument, and the result of the start goes back to
// the caller unchanged.
launch::Result KB_PRESS_WINKEY_A(std::string_view number, const settings::Settings& s) {
    return launch::start(launch::configured(s, kTelephonyProgram, {std::string(number)}));
}

}  // namespace xq::common
