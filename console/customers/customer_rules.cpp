/*
 * Turns customer records, user rights and typed text into decisions, labels, colours and stored
 * values for the customer screens. The functions that take a table resolve field names through a
 * FieldResolver and then read the current record, so the caller must position the table first. The
 * other free functions depend on their arguments alone. FilterState is the one type that remembers
 * something between calls: key presses change its flags, active() reduces them to one kind, and
 * the title and the record test both follow from that kind. Texts are cut through cutChars, so a
 * multi-byte letter is never split.
 */
#include "console/customers/customer_rules.h"

#include <cctype>
#include <iterator>

#include "common/valuehelpers.h"
#include "platform/values/codepage.h"
#include "platform/values/number.h"
#include "platform/values/text.h"

namespace xq::customers {

// ---- fields ----------------------------------------------------------------------------------------

// ---- texts ------------------------------------------------------------------------------------------

namespace {
// UTF-8 bytes after the first of a character have the top bits 10. "ü" is C3 BC: C3 starts a
// character, BC is masked to 80 and is skipped.
bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }
}  // namespace

int charCount(std::string_view s) { return int(xq::utf8Length(s)); }

// Counts start bytes and stops at the one that would be character n + 1, so the cut falls between
// whole characters. With n = 0 the result is empty; a text of n characters or fewer comes back
// whole.
std::string cutChars(std::string_view s, int n) {
    int seen = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (!isContinuation(static_cast<unsigned char>(s[i]))) {
            if (seen == n) return std::string(s.substr(0, i));
            ++seen;
        }
    }
    return std::string(s);
}

// The missing blanks are counted in characters, not bytes, so columns line up when the text holds
// umlauts: "Händler" padded to 10 gets 3 blanks although it has 8 bytes.
std::string padChars(std::string_view s, int n) {
    std::string r = cutChars(s, n);
    int c = charCount(r);
    if (c < n) r.append(size_t(n - c), ' ');
    return r;
}

// ---- search word ------------------------------------------------------------------------------------

std::string searchWordOf(std::string_view word, int width) {
    // Lower-case letters also give capitals, so "müller" becomes "mUEller"; the rest of the word
    // keeps its case.
    static const std::pair<std::string_view, std::string_view> kSwap[] = {
        {"ü", "UE"}, {"ä", "AE"}, {"ö", "OE"}, {"ß", "SS"}, {"Ü", "UE"}, {"Ä", "AE"}, {"Ö", "OE"}};
    std::string w(word);
    for (auto [from, to] : kSwap) {
        size_t pos = 0;
        while ((pos = w.find(from, pos)) != std::string::npos) {
            w.replace(pos, from.size(), to);
            // Goes on behind the inserted letters, so they are not scanned again.
            pos += to.size();
        }
    }
    // The cut comes after the replacement because each replaced letter makes the word one
    // character longer: "SCHÖNBERGERSTRASSE" at width 15 ends as "SCHOENBERGERSTR".
    return width > 0 ? cutChars(w, width) : w;
}

std::string searchWordChangedMessage(std::string_view oldWord, std::string_view newWord) {
    return "Suchwort geändert!;;alt:  " + std::string(oldWord) + ";" + "neu:  " + std::string(newWord);
}

// ---- kind --------------------------------------------------------------------------------------------

std::string CKDTYP(const xbase::Table& kd, const std::vector<std::string>& names) {
    // The order is the priority when several flags are set, and it must match the order of
    // `names`, since a kind's text is found by its position.
    static const std::string_view kKinds[] = {"EINZELHDL", "HERSTELL", "SCHULE", "WERKSTATT", "ENDKD", "ENDORS", "DJ"};
    // The export twins have no retailer flag (GROSSHDL stands there) and no DJ flag: those kinds
    // are optional and count as not set there.
    common::FieldResolver fields(kd);
    // The loop stops at the shorter of the two lists, so a short or empty `names` leads to the
    // blank text instead of a read past its end.
    for (size_t i = 0; i < std::size(kKinds) && i < names.size(); ++i)
        if (int f = fields.optional(kKinds[i]); f >= 0 && kd.logical(f)) return padChars(names[i], 50);
    // The blank result has the same 50 characters as a found kind, so the width does not depend on
    // the record.
    return padChars("", 50);
}

std::string CKDTYP(const xbase::Table& kd) { return CKDTYP(kd, xq::desk::CustomerPanelTexts{}.kinds); }

// ---- view check ---------------------------------------------------------------------------------------

bool customerViewCheck(const common::UserRights& u, const CustomerView& kd, ViewCheckForm form,
                       std::string_view marketSeller) {
    // A user sees classes up to their own, and in addition exactly the class in kdOnly: kdClass 0
    // with kdOnly 5 allows class 5 but not class 4.
    bool classOk = u.kdClass >= kd.kdClass || u.kdOnly == kd.kdClass;
    std::string cust = xq::trim(kd.vkbnr);
    switch (form) {
        case ViewCheckForm::None:
            return true;
        case ViewCheckForm::Home: {
            std::string de = xq::trim(u.vkbnrDe), at = xq::trim(u.vkbnrAt), ch = xq::trim(u.vkbnrCh);
            // The class counts only for a user without any seller number. One number in any of the
            // three countries is enough to make the comparison below decide alone.
            if (de.empty() && at.empty() && ch.empty() && classOk) return true;
            if (cust.empty()) return false;
            // The empty checks keep a country without a number out of the comparison.
            return (!de.empty() && cust == de) || (!at.empty() && cust == at) || (!ch.empty() && cust == ch);
        }
        case ViewCheckForm::Market: {
            std::string mine = xq::trim(marketSeller);
            // Here the class decides as soon as either side lacks a seller number. When both have
            // one, only equality passes: customer "41" of a high class is shown to seller "41",
            // customer "42" of a low class is not.
            if ((cust.empty() || mine.empty()) && classOk) return true;
            return !cust.empty() && cust == mine;
        }
    }
    return false;
}

CustomerView customerViewOf(const xbase::Table& kd) {
    common::FieldResolver field(kd);
    // The seller number is optional: the US customers have none (and that build checks no view).
    const int seller = field.optional("VKBNR"), kdClass = field("KD_CLASS");
    // A table without the seller field gives an empty number, which customerViewCheck treats like
    // a customer without a seller.
    return {seller < 0 ? std::string() : xq::trim(kd.str(seller)), int(kd.num(kdClass))};
}

// ---- credit -------------------------------------------------------------------------------------------

CreditColours creditColours(bool blocked, double limit, double saldo) {
    CreditColours c;
    // With a limit or balance of zero the use of the limit is not rated, and an unblocked customer
    // gets the normal colours.
    bool both = limit != 0 && saldo != 0;
    // The first match wins, so the order matters: blocked hides the use of the limit, and the full
    // limit must be tested before the 75 percent step. For a limit of 1000, a balance of 1000
    // takes the second pair, 750 the third and 749 the last.
    if (blocked) c = {"W+/N", "W+/R"};
    else if (both && saldo >= limit) c = {"GR+/R", "W+/R"};
    else if (both && saldo >= 0.75 * limit) c = {"N/GR*", "N/GR*"};
    else c = {"W+/N*", "W+/G"};
    // Runs after the choice above and replaces only the credit colour, also for a blocked
    // customer, whose address colour stays.
    if (limit == 0) c.credit = "N/GR*";
    return c;
}

// ---- filters ------------------------------------------------------------------------------------------

bool FilterState::pressF4() {
    if (depot_) return false;
    cod_ = !cod_;
    return true;
}

// Keeps two rules the other methods rely on: cod_ and depot_ are never both true, and depotKind_
// is None whenever depot_ is false.
bool FilterState::pressDepotKey(int fkey) {
    FilterKind kind = FilterKind::None;
    switch (form_) {
        case FilterForm::Home:
        case FilterForm::Branch:
            kind = fkey == 5 ? FilterKind::GoldDealers : fkey == 6 ? FilterKind::SilverDealers
                 : fkey == 7 ? FilterKind::Consignment : FilterKind::None;
            break;
        case FilterForm::Export:
            kind = fkey == 5 ? FilterKind::Endorsers : FilterKind::None;
            break;
    }
    // A key without a meaning in this form leaves before any flag changes, so an active F4 filter
    // survives it.
    if (kind == FilterKind::None) return false;
    cod_ = false;
    // One flag serves all depot keys. With F5's filter on, F6 therefore clears it, and a second F6
    // is needed to turn its own on.
    depot_ = !depot_;
    depotKind_ = depot_ ? kind : FilterKind::None;
    return true;
}

FilterKind FilterState::active() const {
    if (depot_) return depotKind_;
    return cod_ ? FilterKind::CashOnDelivery : FilterKind::None;
}

std::string FilterState::title() const {
    bool english = form_ == FilterForm::Branch;
    switch (active()) {
        case FilterKind::None: return english ? "Customers" : "Händler";
        case FilterKind::CashOnDelivery: return english ? "Customers ( COD )" : "Händler ( NN )";
        case FilterKind::GoldDealers: return english ? "W - Dealers" : "W - Händler";
        case FilterKind::SilverDealers: return english ? "N - Dealers" : "N - Händler";
        case FilterKind::Consignment: return english ? "Customers with Comission Stock" : "Händler mit Kommi-Lager";
        case FilterKind::Endorsers: return "Only Endorsers";
    }
    return {};
}

// Lengths are compared in characters. The ";" takes the place of the blank, so neither line
// carries it.
std::string FilterState::heading(int width) const {
    std::string t = title();
    if (charCount(t) <= width) return t;
    // the blank that leaves the longer of the two lines shortest
    size_t best = std::string::npos;
    int bestLonger = 0;
    for (size_t i = t.find(' '); i != std::string::npos; i = t.find(' ', i + 1)) {
        int longer = std::max(charCount(std::string_view(t).substr(0, i)), charCount(std::string_view(t).substr(i + 1)));
        // A break counts only if both parts fit, and on a tie the earlier blank stays. "Customers
        // with Comission Stock" at width 24 has breaks with longer parts of 20, 15 and 24
        // characters; the second wins.
        if (longer <= width && (best == std::string::npos || longer < bestLonger)) {
            best = i;
            bestLonger = longer;
        }
    }
    // No blank gives two fitting lines, so the title is cut after all.
    if (best == std::string::npos) return cutChars(t, width);
    return t.substr(0, best) + ";" + t.substr(best + 1);
}

// The returned test holds copies of the field index and of the letter or form, not references to
// this object or the local resolver. It can outlive both, but later key presses do not change it:
// a new filter must be fetched after each press.
std::function<bool(const xbase::Table&)> FilterState::filterOf(const xbase::Table& kd) const {
    common::FieldResolver field(kd);
    auto depotKind = [&field](char kind) {
        const int f = field("DEPO_TYPE");
        // Searches the whole field because it can hold several letters: a record with "WK" passes
        // both the W and the K filter.
        return [f, kind](const xbase::Table& t) { return t.str(f).find(kind) != std::string::npos; };
    };
    switch (active()) {
        case FilterKind::None:
            break;
        case FilterKind::CashOnDelivery: {
            const int f = field("ZAHLART");
            // Upper case first, so "Nachnahme" matches as well. The export form looks for the word
            // parts anywhere in the field, the other two look only at its beginning.
            return [f, form = form_](const xbase::Table& t) {
                std::string z = xq::upper(t.str(f));
                if (form == FilterForm::Export)
                    return z.find("NACH") != std::string::npos || z.find("ADVA") != std::string::npos;
                if (form == FilterForm::Branch) return z.compare(0, 3, "COD") == 0;
                return !z.empty() && z[0] == 'N';
            };
        }
        case FilterKind::GoldDealers: return depotKind('W');
        case FilterKind::SilverDealers: return depotKind('N');
        case FilterKind::Consignment: return depotKind('K');
        case FilterKind::Endorsers: {
            const int f = field("ENDORS");
            return [f](const xbase::Table& t) { return t.logical(f); };
        }
    }
    // No active filter lets each record through, so the caller always gets a callable test.
    return [](const xbase::Table&) { return true; };
}

// Resolves the field anew on each call; for a run over many records take filterOf once.
bool FilterState::passes(const xbase::Table& kd) const { return filterOf(kd)(kd); }

// ---- search -------------------------------------------------------------------------------------------

bool searchMissed(bool atEof, std::string_view foundKey, std::string_view value) {
    if (atEof) return true;
    std::string v = xq::upper(value);
    // The found key is cut to the length of the typed value, so its padding does not matter:
    // "MUELLER" with blanks against "muel" compares "MUEL" with "MUEL". A key shorter than the
    // value is a miss.
    std::string k = xq::upper(cutChars(foundKey, charCount(value)));
    return k != v;
}

// ---- accounting notice --------------------------------------------------------------------------------

std::string debtorNoticeText(const DebtorChange& c) {
    const std::string crlf = "\r\n";
    // The changes are collected before the heading is written, so an empty string here means there
    // is nothing to report.
    std::string changes;
    if (c.oldLimit != c.newLimit) {
        changes += "Limit bisher : " + xq::transform(xq::Value(c.oldLimit), "@E 999,999.99") + crlf;
        changes += "Limit neu    : " + xq::transform(xq::Value(c.newLimit), "@E 999,999.99") + crlf;
        changes += std::string(40, '-') + crlf;
    }
    // Trimmed only for the comparison, so different padding is no change; the lines below print
    // the values as they came.
    if (xq::trim(c.oldZahlart) != xq::trim(c.newZahlart)) {
        changes += "Zahlart bisher : " + c.oldZahlart + crlf;
        changes += "Zahlart neu    : " + c.newZahlart + crlf;
        changes += std::string(40, '-') + crlf;
    }
    if (changes.empty()) return {};
    std::string text;
    text += "Bei dem Kunden Nr. " + c.kdnr + crlf;
    text += c.name1 + " " + c.name2 + crlf;
    text += c.plz + " " + c.ort + crlf;
    text += crlf;
    text += "wurden folgende Daten geändert :" + crlf;
    text += std::string(60, '-') + crlf;
    text += changes;
    text += "XQ-Ger am " + xq::dtoc(c.today, c.dateFormat) + " geändert von : " + c.userFullName + crlf;
    return text;
}

// ---- mail ---------------------------------------------------------------------------------------------

std::string CGETEML(const xbase::Table& kd, int purpose) {
    std::string_view field = purpose == 1 ? "AB_AN" : purpose == 2 ? "RG_AN" : purpose == 3 ? "VA_AN" : "";
    common::FieldResolver resolve(kd);
    if (!field.empty()) {
        // "*" is not empty and so stops the fallback to EMAIL. An unknown purpose skips this block
        // and resolves no purpose field.
        std::string v = xq::alltrim(kd.str(resolve(field)));
        if (!v.empty()) return v;
    }
    return xq::alltrim(kd.str(resolve("EMAIL")));
}

// A rough test on characters, not a check of the address form. A "*" in AB_AN gives false even
// when EMAIL holds an address.
bool LKDHASEMAIL(const xbase::Table& kd) {
    std::string m = CGETEML(kd, 1);
    return m.size() >= 5 && m.find('.') != std::string::npos && m.find('@') != std::string::npos;
}

bool mailFieldValid(std::string_view text) {
    std::string t = xq::alltrim(text);
    return t.empty() || t == "*" || common::LVALIDEMAIL(t);
}

// ---- conversions --------------------------------------------------------------------------------------

std::string euroIdToStore(std::string_view entered) {
    if (!entered.empty() && (entered[0] == '.' || entered[0] == '-')) return std::string(1, entered[0]);
    return std::string(entered);
}

// Setting the flag replaces the whole value, so "W" becomes "K". Clearing it takes out the K and
// keeps the other letters.
std::string depotTypeAfter(std::string_view depoType, bool depotFlag) {
    bool has = depoType.find('K') != std::string_view::npos;
    if (depotFlag && !has) return "K";
    if (!depotFlag && has) return common::CKILLCHAR(depoType, "K");
    return std::string(depoType);
}

// Normalises first, so an IBAN that already has blanks is regrouped instead of getting extra ones.
std::string ibanGroups(std::string_view iban) {
    std::string plain = ibanToStore(iban), out;
    for (size_t i = 0; i < plain.size(); ++i) {
        if (i > 0 && i % 4 == 0) out += ' ';
        out += plain[i];
    }
    return out;
}

std::string ibanToStore(std::string_view entered) {
    std::string out;
    // std::toupper needs a value in the unsigned char range; a plain char above 127 may be
    // negative.
    for (char c : entered)
        if (c != ' ') out += char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string urlShown(std::string_view url) {
    std::string u = xq::trim(url);
    // The prefix goes before the length is measured, so its 7 characters do not use up the 35.
    // Only this exact lower-case spelling is removed.
    if (u.compare(0, 7, "http://") == 0) u.erase(0, 7);
    if (charCount(u) > 35) u = cutChars(u, 35) + "...";
    return u;
}

std::string currencyLabel(int preisliste) { return preisliste == 7 ? "SFR" : "EUR"; }

// The 7 matches the price list for which currencyLabel gives "SFR".
int startPriceList(std::string_view plz) {
    std::string p = xq::upper(xq::alltrim(plz));
    return p.compare(0, 2, "CH") == 0 ? 7 : 1;
}

BossRole bossRole(std::string_view kdnr, std::string_view parentNo) {
    std::string p = xq::trim(parentNo);
    // Must come before the comparison, or two empty numbers would make a head office.
    if (p.empty()) return BossRole::None;
    return p == xq::trim(kdnr) ? BossRole::HeadOffice : BossRole::Branch;
}

}  // namespace xq::customers
