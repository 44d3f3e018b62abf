#pragma once
// Mail bodies: plain text made into the simple HTML document the mail server sends, and the pieces
// it is built from (the line splitter, HTML escaping, the line conversion for blanks and letters).
//
// The order desk's order mails and confirmations and the maintenance program's result mail share
// these. Texts in memory are UTF-8; a text that is not valid UTF-8 is read as the single-byte code
// pages of the tables (the German letters of OEM 850 and of the Windows page both, other bytes as
// the Windows page), so that a line taken raw from a table or a memo converts the same way.
//
// The HTML output is plain ASCII: blanks runs become "&nbsp;", the German letters their named
// entities ("&auml;" ...), every other non-ASCII character a numeric entity ("&#233;"). Data in a
// body is escaped ("&", "<", ">") before that, so a description such as "<b>Bass & Amp" prints as
// written instead of becoming markup.
//
//   common::JobFile job = ...;                       // command lines first
//   common::appendHtmlBody(job, plainText);          // "@@HTML@@", the document, no closing marker
//   std::string html = common::CHTML_TEXT_FORMAT(plainText);   // the same as one text
#include <string>
#include <string_view>
#include <vector>

namespace xq::common {

class JobFile;

// The character set the mail bodies declare unless told otherwise.
inline constexpr std::string_view kHtmlCharset = "iso-8859-1";

// The lines of a text. Soft line breaks of memo texts (character 141, also read as its OEM-850
// glyph "ì", before LF) become line breaks first; the text is then cut at each CR LF, and what
// follows the last CR LF is the last line (a final CR LF opens no empty line). An empty text has
// no lines. A lone CR or LF stays inside its line.
std::vector<std::string> CTOA(std::string_view text);
// The same lines as rows of one column each (the array-of-arrays form).
std::vector<std::vector<std::string>> CTOA_rows(std::string_view text);

// "&", "<" and ">" as entities; everything else unchanged.
std::string htmlEscape(std::string_view text);

// One line made HTML-safe for blanks and letters: trailing blanks removed; every run of n blanks
// (n from 50 down to 2, longest first) becomes one blank and n-1 "&nbsp;"; the German letters
// (ä ö ü Ä Ö Ü ß) their named entities, other non-ASCII characters numeric entities. Markup
// characters are left alone: escape data with htmlEscape() first.
std::string CUMLTRANS(std::string_view line);

// The HTML document of a plain text, as the body lines after the "@@HTML@@" line: the document
// head, each line of the text escaped, converted and followed by "<br />", then "</body>" and
// "</html>".
// `charset` is the character set the head declares; the body itself is plain ASCII either way, so
// a mail declares the set of what it carries besides (an attached log written in UTF-8).
std::vector<std::string> htmlTextLines(std::string_view text, std::string_view charset = kHtmlCharset);

// The HTML form of a plain text as one text with CR LF line ends, starting with the "@@HTML@@"
// line; no closing "@@HTML@@".
std::string CHTML_TEXT_FORMAT(std::string_view text);

// Puts the "@@HTML@@" line and the HTML form of `text` into a job after its command lines.
void appendHtmlBody(JobFile& job, std::string_view text, std::string_view charset = kHtmlCharset);

}  // namespace xq::common
