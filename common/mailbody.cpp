#include "common/mailbody.h"

#include <cstdio>

#include "common/jobfile.h"
#include "platform/values/codepage.h"

namespace xq::common {

namespace {

// Replaces every occurrence of `from` by `to`, left to right, without rescanning what was put in.
void replaceAll(std::string& s, std::string_view from, std::string_view to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

const char* germanEntity(char32_t c) {
    switch (c) {
        case U'ä': return "&auml;";
        case U'ö': return "&ouml;";
        case U'ü': return "&uuml;";
        case U'Ä': return "&Auml;";
        case U'Ö': return "&Ouml;";
        case U'Ü': return "&Uuml;";
        case U'ß': return "&szlig;";
        default: return nullptr;
    }
}

// The German letters as the console code page stores them; a raw line may hold either page.
char32_t oem850German(unsigned char b) {
    switch (b) {
        case 0x84: return U'ä';
        case 0x94: return U'ö';
        case 0x81: return U'ü';
        case 0x8E: return U'Ä';
        case 0x99: return U'Ö';
        case 0x9A: return U'Ü';
        case 0xE1: return U'ß';
        default: return 0;
    }
}

void appendCharacter(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (const char* e = germanEntity(c)) {
        out += e;
    } else {
        char buf[16];
        std::snprintf(buf, sizeof buf, "&#%u;", static_cast<unsigned>(c));
        out += buf;
    }
}

// The characters of a line as entities where they are not ASCII.
std::string lettersAsEntities(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 16);
    if (isUtf8(s)) {
        for (size_t pos = 0; pos < s.size();) appendCharacter(out, decodeUtf8(s, pos));
        return out;
    }
    for (unsigned char b : s) {
        if (b < 0x80) {
            out += static_cast<char>(b);
        } else if (char32_t g = oem850German(b)) {
            appendCharacter(out, g);
        } else {
            appendCharacter(out, toUnicode(b, CodePage::Cp1252));
        }
    }
    return out;
}

const char* const kHtmlHead[] = {
    "<!DOCTYPE HTML PUBLIC '-//W3C//DTD HTML 4.0 Transitional//EN'>",
    "<html>",
    "<head>",
    "<meta name='GENERATOR' content='MSHTML 8.00.6001.19412'>",
    "</head>",
    "<body style='FONT: 10pt Courier New' leftmargin='5' topmargin='5'>",
};

}  // namespace

std::vector<std::string> CTOA(std::string_view text) {
    std::vector<std::string> out;
    if (text.empty()) return out;
    std::string t(text);
    // Soft line breaks: character 141 before LF, in UTF-8 also its OEM-850 reading "ì" (a hard
    // break is CR LF, so "ì" directly before LF is always the soft one).
    if (isUtf8(t)) {
        replaceAll(t, "\xC2\x8D\n", "\r\n");
        replaceAll(t, "\xC3\xAC\n", "\r\n");
    } else {
        replaceAll(t, "\x8D\n", "\r\n");
    }
    size_t pos = 0;
    for (size_t br = t.find("\r\n"); br != std::string::npos; br = t.find("\r\n", pos)) {
        out.push_back(t.substr(pos, br - pos));
        pos = br + 2;
    }
    if (pos < t.size()) out.push_back(t.substr(pos));
    return out;
}

std::vector<std::vector<std::string>> CTOA_rows(std::string_view text) {
    std::vector<std::vector<std::string>> out;
    for (auto& l : CTOA(text)) out.push_back({std::move(l)});
    return out;
}

std::string htmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string CUMLTRANS(std::string_view line) {
    std::string s(line);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    for (int n = 50; n >= 2; --n) {
        if (s.find(std::string(static_cast<size_t>(n), ' ')) == std::string::npos) continue;
        std::string to = " ";
        for (int i = 1; i < n; ++i) to += "&nbsp;";
        replaceAll(s, std::string(static_cast<size_t>(n), ' '), to);
    }
    return lettersAsEntities(s);
}

std::vector<std::string> htmlTextLines(std::string_view text, std::string_view charset) {
    std::vector<std::string> out(std::begin(kHtmlHead), std::end(kHtmlHead));
    // The declared character set follows the head's third line, as the mail server expects it.
    out.insert(out.begin() + 3,
               "<meta http-equiv='Content-Type' content='text/html; charset=" + std::string(charset) + "'>");
    for (const auto& l : CTOA(text)) out.push_back(CUMLTRANS(htmlEscape(l)) + "<br />");
    out.push_back("</body>");
    out.push_back("</html>");
    return out;
}

std::string CHTML_TEXT_FORMAT(std::string_view text) {
    std::string out = "@@HTML@@\r\n";
    for (const auto& l : htmlTextLines(text)) out += l + "\r\n";
    return out;
}

void appendHtmlBody(JobFile& job, std::string_view text, std::string_view charset) {
    job.htmlMarker();
    for (const auto& l : htmlTextLines(text, charset)) job.line(l);
}

}  // namespace xq::common
