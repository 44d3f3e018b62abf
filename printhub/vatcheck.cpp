/*
 * Tests the form of a VAT number against a table with one row per country. The first two
 * characters, upper-cased, choose the row; the trimmed remainder must have a length the row lists,
 * and its characters are then matched against the row's pattern place by place. No check digit is
 * computed, so a true result speaks for the form alone.
 */
#include "printhub/vatcheck.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <string>

#include "platform/values/text.h"

namespace xq::printhub {

namespace {

// Pattern characters: '|' a digit, '>' a digit 1 to 9, '-' a letter, '+' a letter or a digit; any
// other character stands for itself. Positions beyond the pattern are not tested.
struct Country {
    const char* prefix;
    const char* pattern;
    // Counted without the prefix. A shorter permitted number is matched against the start of the
    // pattern, so CZ with 8 characters uses its first 8 places.
    std::initializer_list<int> lengths;
};

const Country kCountries[] = {
    {"AT", "U||||||||", {9}},      {"BE", "|||||||||", {10}},      {"BG", "||||||||||", {9, 10}},
    {"CY", "||||||||-", {9}},      {"CZ", "||||||||||", {8, 9, 10}}, {"DE", "|||||||||", {9}},
    {"DK", "||||||||", {8}},       {"EE", "|||||||||", {9}},       {"EL", "|||||||||", {9}},
    {"ES", "+|||||||+", {9}},      {"FI", "||||||||", {8}},        {"FR", "++|||||||||", {11}},
    {"GB", "||||||||||||", {9, 12}}, {"HU", "||||||||", {8}},      {"IE", "|+|||||-", {8}},
    {"IT", "|||||||||||", {11}},   {"LT", "||||||||||||", {9, 12}}, {"LU", "||||||||", {8}},
    {"LV", "|||||||||||", {11}},   {"MT", "||||||||", {8}},        {"NL", "|||||||||B||", {12}},
    {"PL", "||||||||||", {10}},    {"PT", "|||||||||", {9}},       {"RO", ">|||||||||", {6, 7, 8, 9, 10}},
    {"SE", "||||||||||01", {12}},  {"SI", "||||||||", {8}},        {"SK", "||||||||||", {10}},
};

bool fits(char p, char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    switch (p) {
        case '|': return c >= '0' && c <= '9';
        case '>': return c >= '1' && c <= '9';
        case '-': return c >= 'A' && c <= 'Z';
        case '+': return (c >= 'A' && c <= 'Z') || std::isdigit(u);
        default: return c == p;
    }
}

}  // namespace

// The placeholder test comes first, since such an entry has no prefix to look up. Just the prefix
// is upper-cased: "de 123456789" passes, while "atu12345678" finds the AT row and then fails on
// the small u.
bool LVALIDUSTID(std::string_view id, bool placeholder) {
    if (!id.empty() && std::string_view(".-xX").find(id[0]) != std::string_view::npos) return placeholder;
    std::string prefix = xq::upper(id.substr(0, std::min<size_t>(2, id.size())));
    std::string rest = id.size() > 2 ? xq::alltrim(id.substr(2)) : std::string();
    const Country* c = std::find_if(std::begin(kCountries), std::end(kCountries),
                                    [&](const Country& k) { return prefix == k.prefix; });
    if (c == std::end(kCountries)) return false;
    if (std::find(c->lengths.begin(), c->lengths.end(), int(rest.size())) == c->lengths.end()) return false;
    const std::string_view pattern = c->pattern;
    for (size_t i = 0; i < rest.size() && i < pattern.size(); ++i)
        if (!fits(pattern[i], rest[i])) return false;
    return true;
}

}  // namespace xq::printhub
