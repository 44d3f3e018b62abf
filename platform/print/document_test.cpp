#include "platform/print/document.h"

#include <gtest/gtest.h>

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
