#include "platform/print/document.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/print/stamp.h"

using namespace xq::print;

TEST(PrintDocument, PagesRunsAndPageCount) {
    Document doc("Lagerliste");
    EXPECT_EQ(doc.pageCount(), 0);
    doc.setFont("Arial", 12, true);
    doc.text(10, 14, "XQ - Lagerliste");
    doc.setFont("Arial", 10);
    doc.text(10, 185, "Seite 1 von " + std::string(Document::kPageCount), HAlign::Right);
    doc.rule(24, 14, 88);
    doc.newPage();
    doc.text(10, 14, "second");
    doc.line(14, 30, 190, 30, 0.3);
    EXPECT_EQ(doc.pageCount(), 2);

    RecordingSink rec;
    doc.render(rec);
    EXPECT_EQ(rec.pages, (std::vector<int>{1, 2}));
    ASSERT_EQ(rec.onPage(1).size(), 3u);
    const TextRun* head = rec.find("XQ - Lagerliste");
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->font, (Font{"Arial", 12, true, false}));
    EXPECT_DOUBLE_EQ(head->y, 10);
    EXPECT_DOUBLE_EQ(head->x, 14);
    const TextRun* page = rec.find("Seite 1 von 2");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->align, HAlign::Right);
    EXPECT_FALSE(page->font.bold);
    EXPECT_NE(rec.find(std::string(88, '_')), nullptr);
    ASSERT_EQ(rec.lines.size(), 1u);
    EXPECT_EQ(rec.lines[0].page, 2);
}

TEST(PrintDocument, PageBreakOnAnEmptyPageStillFeedsAPage) {
    Document doc;
    doc.newPage();
    doc.text(10, 10, "x");
    EXPECT_EQ(doc.pageCount(), 2);
    EXPECT_EQ(doc.texts()[0].page, 2);
}

TEST(PrintStamp, DateTimeAndWholeUserCode) {
    struct Case {
        const char* pattern;
        int y, m, d, hh, mm;
        const char* user;
        const char* expected;
    } cases[] = {
        {"dd.mm.yy", 2011, 2, 3, 9, 5, "MKL", "03.02.11 09:05 MKL"},
        {"dd.mm.yyyy", 2011, 2, 3, 14, 30, "mkl-lager", "03.02.11 14:30 mkl-lager"},
        {"mm/dd/yy", 1999, 12, 31, 23, 59, "", "12/31/99 23:59 "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pageStamp(xq::Date::fromYmd(c.y, c.m, c.d), c.hh, c.mm, c.user, c.pattern), c.expected) << c.pattern;
}

TEST(PrintStamp, TheUserIsShownWhole) {
    std::string now = pageStampNow("Mkl Lager 2");
    EXPECT_EQ(now.substr(now.size() - 12), " Mkl Lager 2") << now;
}

namespace {

TEST(PrintDocument, Code39BarsAndImages) {
    // Every character has three wide elements of nine; lower case reads as upper case.
    for (char c : std::string("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. *$/+%")) {
        const bool* p = xq::print::code39Pattern(c);
        ASSERT_NE(p, nullptr) << c;
        EXPECT_EQ(std::count(p, p + 9, true), 3) << c;
    }
    EXPECT_EQ(xq::print::code39Pattern('a'), xq::print::code39Pattern('A'));
    EXPECT_EQ(xq::print::code39Pattern('#'), nullptr);
    xq::print::Document doc("bars");
    // "*1*" (a "#" cannot be encoded): three characters of 15 modules and two gaps.
    double w = doc.code39(10, 20, "1#", 8, 0.5);
    EXPECT_DOUBLE_EQ(w, 47 * 0.5);
    ASSERT_EQ(doc.lines().size(), 15u);   // five bars a character
    // The start character "*": narrow bar, wide space, narrow bar, narrow space, wide bar, ...
    EXPECT_DOUBLE_EQ(doc.lines()[0].x1, 20.25);
    EXPECT_DOUBLE_EQ(doc.lines()[0].width, 0.5);
    EXPECT_DOUBLE_EQ(doc.lines()[1].x1, 20 + 0.5 + 1.5 + 0.25);
    EXPECT_DOUBLE_EQ(doc.lines()[2].x1, 20 + 0.5 + 1.5 + 0.5 + 0.5 + 0.75);
    EXPECT_DOUBLE_EQ(doc.lines()[2].width, 1.5);
    EXPECT_DOUBLE_EQ(doc.lines()[0].y2 - doc.lines()[0].y1, 8);
    doc.image(7, 7, 80, 27.48, "XQ_LOGO.BMP");
    EXPECT_NE(xq::print::dumpDocument(doc).find("image 7.00 7.00 80.00 27.48 \"XQ_LOGO.BMP\"\n"), std::string::npos);
}

}  // namespace
