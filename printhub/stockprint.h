#pragma once
// The printing engine of the stock and stock-value lists: rows collected in memory, printed by a
// form that says where each column stands, which pictures it takes and how the totals close the
// list. The lists differ only by their forms (see stocklists.cpp and stockvalues.cpp).
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/print/document.h"
#include "printhub/printhub.h"

namespace xq::printhub {

// An article row, or the one message row that stands in for an empty selection.
struct StockRow {
    bool message = false;
    std::string code;
    std::string text;     // the description, or the message
    std::string extra;    // the additional text (forms with an extra line)
    double quantity = 0;
    double price = 0;

    static StockRow note(std::string text) {
        StockRow r;
        r.message = true;
        r.text = std::move(text);
        return r;
    }
};

// A text of the page head. Stamp and page number are filled in per page.
struct HeadText {
    enum Kind { Fixed, Stamp, Page };
    double y = 0;
    double x = 0;
    print::HAlign align = print::HAlign::Left;
    print::Font font;
    std::string text;
    Kind kind = Fixed;
};

struct StockForm {
    std::string docName;
    int linesPerPage = 52;
    std::vector<HeadText> head;        // the texts at 10, 15 and 23 mm
    double headRuleX = 14;             // the rule at 24 mm
    int headRuleCount = 88;
    int headRuleY = 24;
    // Article rows.
    double codeX = 15;
    double descX = 65;
    double qtyX = 160;
    std::string qtyPicture = "99,999";
    double priceX = 0;                 // 0: no price column
    std::string pricePicture;
    double valueX = 0;                 // 0: no value column
    std::string valuePicture;
    bool priceOnlyWhenPositive = false;   // price and value only for a unit price above 0
    double extraX = 0;                 // 0: the additional text is not printed
    // The message row.
    double messageX = 15;
    bool messageBold = false;
    bool messageLineDown = false;      // one line lower than a first article row
    // Totals after the last row.
    double totalRuleX = 15;
    int totalRuleCount = 88;
    bool totalRuleWhenEmpty = false;
    bool totalQty = true;              // false: the totals line has no quantity
    std::string totalQtyPicture;
    std::string totalValuePicture;     // empty: no value total
    print::Paper paper = print::Paper::A4;
};

// The text of a head, the stamp right-aligned and the page number right-aligned: the usual three
// texts of a list's title line.
std::vector<HeadText> titleLine(double y, double x, const std::string& title, const print::Font& font,
                                double stampRight, double pageRight);

// Lays the rows out on pages (detail rows at 9 + 5 x counter millimetres, the counter at 3 after
// the head).
print::Document printStock(const PrintHub& h, const StockForm& form, const std::vector<StockRow>& rows);

// The fonts of the lists.
inline const print::Font kNormal{"Arial", 10, false};
inline const print::Font kBold{"Arial", 10, true};
inline const print::Font kTitle{"Arial", 12, true};
// The order documents and the order lists.
inline const print::Font kCourier{"Courier New", 10, false};
inline const print::Font kCourierBold{"Courier New", 10, true};

// One row of a head: texts at one height, in the row's font unless a text names its own.
struct RowText {
    double x = 0;
    std::string text;
    print::HAlign align = print::HAlign::Left;
    const print::Font* font = nullptr;
};
void textRow(print::Document& doc, double y, const print::Font& font, std::initializer_list<RowText> texts);

// A number in a picture ("99,999.99", "@E 9,999").
std::string pictured(double v, const char* picture);

}  // namespace xq::printhub
