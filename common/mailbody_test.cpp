#include "common/mailbody.h"

#include <gtest/gtest.h>

#include "common/jobfile.h"

namespace xq::common {
namespace {

using Lines = std::vector<std::string>;

TEST(MailBody, CtoaCutsAtCrLfAndSoftBreaks) {
    struct Case {
        std::string text;
        Lines lines;
    };
    const Case cases[] = {
        {"", {}},
        {"eins", {"eins"}},
        {"eins\r\nzwei", {"eins", "zwei"}},
        {"eins\r\nzwei\r\n", {"eins", "zwei"}},
        {"eins\r\n\r\ndrei", {"eins", "", "drei"}},
        {"\r\n", {""}},
        {"weich\x8D\nweiter", {"weich", "weiter"}},            // raw memo bytes
        {"weich\xC2\x8D\nweiter", {"weich", "weiter"}},        // character 141 in UTF-8
        {"weich\xC3\xAC\nweiter\r\nEnde", {"weich", "weiter", "Ende"}},   // its OEM-850 glyph "ì"
        {"così\r\nfine", {"così", "fine"}},                  // a real "ì" before CR LF stays
        {"nur LF\nbleibt", {"nur LF\nbleibt"}},
    };
    for (const auto& c : cases) EXPECT_EQ(CTOA(c.text), c.lines) << c.text;
}

TEST(MailBody, CtoaRowsHaveOneColumn) {
    auto rows = CTOA_rows("a\r\nb");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], Lines{"a"});
    EXPECT_EQ(rows[1], Lines{"b"});
}

TEST(MailBody, CumltransBlanksAndLetters) {
    struct Case {
        std::string line;
        std::string html;
    };
    const Case cases[] = {
        {"", ""},
        {"a b", "a b"},
        {"a  b", "a &nbsp;b"},
        {"a       b", "a &nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;b"},   // seven blanks
        {"  x", " &nbsp;x"},
        {"Ende   ", "Ende"},
        {"Grüße", "Gr&uuml;&szlig;e"},                                // UTF-8
        {"Gr\x81\xE1" "e", "Gr&uuml;&szlig;e"},                        // OEM 850
        {"Gr\xFC\xDF" "e", "Gr&uuml;&szlig;e"},                        // Windows page
        {"ÄÖÜäöü", "&Auml;&Ouml;&Uuml;&auml;&ouml;&uuml;"},
        {"Café 5€", "Caf&#233; 5&#8364;"},
        {"<b>", "<b>"},                                               // markup is the caller's
    };
    for (const auto& c : cases) EXPECT_EQ(CUMLTRANS(c.line), c.html) << c.line;
}

TEST(MailBody, LongBlankRunsAreCutFromTheLeft) {
    // 51 blanks: the first 50 become one blank and 49 "&nbsp;", the 51st stays a blank.
    std::string nbsp49;
    for (int i = 0; i < 49; ++i) nbsp49 += "&nbsp;";
    EXPECT_EQ(CUMLTRANS("a" + std::string(51, ' ') + "b"), "a " + nbsp49 + " b");
}

TEST(MailBody, HtmlEscape) {
    EXPECT_EQ(htmlEscape("<b>Bass & Amp</b>"), "&lt;b&gt;Bass &amp; Amp&lt;/b&gt;");
    EXPECT_EQ(htmlEscape("ohne"), "ohne");
}

TEST(MailBody, HtmlDocumentOfAText) {
    std::string html = CHTML_TEXT_FORMAT("Sehr geehrte Damen,\r\n\r\n<b>Gitarre & Koffer</b>  für Sie");
    EXPECT_EQ(html,
              "@@HTML@@\r\n"
              "<!DOCTYPE HTML PUBLIC '-//W3C//DTD HTML 4.0 Transitional//EN'>\r\n"
              "<html>\r\n"
              "<head>\r\n"
              "<meta http-equiv='Content-Type' content='text/html; charset=iso-8859-1'>\r\n"
              "<meta name='GENERATOR' content='MSHTML 8.00.6001.19412'>\r\n"
              "</head>\r\n"
              "<body style='FONT: 10pt Courier New' leftmargin='5' topmargin='5'>\r\n"
              "Sehr geehrte Damen,<br />\r\n"
              "<br />\r\n"
              "&lt;b&gt;Gitarre &amp; Koffer&lt;/b&gt; &nbsp;f&uuml;r Sie<br />\r\n"
              "</body>\r\n"
              "</html>\r\n");
}

TEST(MailBody, EmptyTextGivesABodyWithoutLines) {
    Lines l = htmlTextLines("");
    ASSERT_EQ(l.size(), 9u);
    EXPECT_EQ(l[6], "<body style='FONT: 10pt Courier New' leftmargin='5' topmargin='5'>");
    EXPECT_EQ(l[7], "</body>");
}

TEST(MailBody, AppendedToAJobAfterItsCommands) {
    JobFile job(JobStyle::Closed, CodePage::Cp850);
    job.email().to("a@example.com").subject("Test");
    appendHtmlBody(job, "Zeile");
    std::string b = job.bytes();
    EXPECT_EQ(b.substr(0, 57), "@@EMAIL@@\r\n@@AN a@example.com@@\r\n@@BETREFF Test@@\r\n@@HTML");
    EXPECT_NE(b.find("@@HTML@@\r\n<!DOCTYPE"), std::string::npos);
    EXPECT_NE(b.find("\r\nZeile<br />\r\n</body>\r\n</html>\r\n"), std::string::npos);
    EXPECT_EQ(b.substr(b.size() - 9), "</html>\r\n");
}

}  // namespace
}  // namespace xq::common
