// Formatting and checking helpers of the purchase-order program.
#include "orderpad/formats.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/values/number.h"
#include "platform/values/text.h"

namespace xq::orderpad {

namespace {

std::string two(int n) { return xq::strZero(n, 2); }

// After a hit the search resumes behind the inserted text, not behind the removed one, so a
// replacement that contains the searched text is not replaced again and the loop ends. An empty
// `from` would match at every position; the callers here pass fixed, non-empty ones.
void replaceAll(std::string& s, std::string_view from, std::string_view to) {
    for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size())) s.replace(p, from.size(), to);
}

}  // namespace

std::string CFMTSHORT(Date d) {
    if (d.empty()) return "  .  .  ";
    return two(d.day()) + "." + two(d.month()) + "." + two(d.year() % 100);
}

std::string CMONTHDATE(Date d) {
    static const char* names[] = {"Jan.", "Feb.", "Mar.", "Apr.", "May.", "Jun.",
                                  "Jul.", "Aug.", "Sep.", "Oct.", "Nov.", "Dec."};
    if (d.empty()) return "";
    return std::string(names[d.month() - 1]) + " " + two(d.day()) + ". " + xq::strZero(d.year(), 4);
}

std::string CMONTHDATE(std::string_view text) {
    std::string t = xq::alltrim(text);
    // The length picks the format: "05.12.2026" has ten characters and is read with a four-digit
    // year, "05.12.26" has eight and gets its century from 1990 on. The text is trimmed first, as
    // blanks around a short date would otherwise count as length.
    DateFormat f{t.size() > 8 ? "dd.mm.yyyy" : "dd.mm.yy", 1990};
    return CMONTHDATE(xq::ctod(t, f));
}

std::string CYEARMONTH(Date d) { return xq::dtos(d).substr(0, 6); }

std::vector<std::string> ALAST13MONTH(Date d, bool names) {
    static const char* german[] = {"Jan", "Feb", "Mär", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
    std::vector<std::string> out;
    int y = d.year(), m = d.month();
    for (int i = 0; i < 13; ++i) {
        out.push_back(names ? std::string(german[m - 1]) : xq::strZero(y, 4) + two(m));
        // Stepping back from January lands on December of the year before: from February 2026 the
        // keys run 202602, 202601, 202512.
        if (--m == 0) {
            m = 12;
            --y;
        }
    }
    if (names) std::reverse(out.begin(), out.end());
    return out;
}

bool LCHECKORDQTY(double quantity, double minimum, double maximum, double unit) {
    if (minimum > 0 && quantity < minimum) return false;
    if (maximum > 0 && quantity > maximum) return false;
    // Rounded to at least 1, so the remainder below is never taken by zero and a unit of 0 lets
    // any whole quantity pass.
    long u = std::max(1L, std::lround(unit));
    if (std::fmod(quantity, double(u)) != 0) return false;
    return quantity > 0;
}

long proposedQuantity(double rawNeed, const QuantityRule& rule) {
    long q = std::lround(xq::round(rawNeed, 0));
    // Zero is a multiple of every unit and the minimum below asks for q > 0, so an article without
    // need stays at 0.
    if (q < 1) q = 0;
    long unit = std::max(1L, std::lround(rule.unit));
    while (q % unit != 0) ++q;
    // The steps build on each other: 13.4 with unit 12, maximum 20 and minimum 30 goes 13, 24, 20,
    // 30. The minimum comes last and therefore wins over a smaller maximum.
    if (rule.maxOrder > 0 && q > rule.maxOrder) q = std::lround(rule.maxOrder);
    if (rule.minOrder > 0 && q > 0 && q < rule.minOrder) q = std::lround(rule.minOrder);
    return q;
}

bool LVALIDEMAIL(std::string_view address) {
    std::string a = xq::alltrim(address);
    return a.size() >= 5 && a.find('@') != std::string::npos && a.find('.') != std::string::npos;
}

bool LVALIDFAX(std::string_view number) {
    return std::count_if(number.begin(), number.end(), [](unsigned char c) { return std::isdigit(c); }) >= 5;
}

std::string CGETONLYNUMS(std::string_view text) {
    std::string digits;
    for (unsigned char c : text)
        if (std::isdigit(c)) digits += char(c);
    return digits.size() > 5 ? digits : std::string();
}

std::string CGETCURRSIGN(std::string_view currency) {
    std::string c = xq::upper(xq::alltrim(currency));
    if (c == "EUR") return "€";
    if (c == "USD") return "$";
    if (c == "GBP") return "£";
    return "?";
}

std::string infoForDisplay(std::string_view stored) {
    std::string s;
    // The stored line feeds must go before "<br>" is expanded, or the loop would also strip the LF
    // of the new line breaks.
    for (char c : stored)
        if (c != '\n') s += c;
    replaceAll(s, "<br>", "\r\n");
    return s;
}

std::string infoForStorage(std::string_view shown) {
    std::string s(shown);
    // The pair is replaced before its single characters; the other way round one CR LF would
    // become two "<br>".
    replaceAll(s, "\r\n", "<br>");
    replaceAll(s, "\n", "<br>");
    replaceAll(s, "\r", "<br>");
    return s;
}

bool isOrderNumber(std::string_view bestnr) {
    if (bestnr.size() != 6 || bestnr[0] != 'H') return false;
    for (size_t i = 1; i < bestnr.size(); ++i)
        if (bestnr[i] < '0' || bestnr[i] > '9') return false;
    return true;
}

std::string orderNumberProblem(std::string_view bestnr) {
    // The number as stored, its control characters shown as '?', so that the box names the order.
    std::string shown;
    for (unsigned char c : bestnr) shown += c < 0x20 || c == 0x7f ? '?' : char(c);
    return "Die Bestellung '" + shown + "' hat keine gültige PO-Nr. (H und fünf Ziffern).\r\n"
           "Es wurde keine Datei geschrieben und nichts gesendet.";
}

}  // namespace xq::orderpad
