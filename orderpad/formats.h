#pragma once
// The small formatting and checking functions of the purchase-order program: short dates, the
// English month form of the order mails, month keys of the sales analysis, order-quantity rules,
// mail and fax address checks and the currency sign. None of them reads a table.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/values/date.h"

namespace xq::orderpad {

// "dd.mm.yy"; an empty date gives "  .  .  ".
std::string CFMTSHORT(Date d);
// "Mar. 05. 2010"; an empty date gives "".
std::string CMONTHDATE(Date d);
// The same for a date given as text ("dd.mm.yyyy", or "dd.mm.yy" from 1990).
std::string CMONTHDATE(std::string_view text);

// "yyyymm" of a date.
std::string CYEARMONTH(Date d);
// The month keys of the date's month and the twelve months before it (entry 0 belongs to VK00M,
// entry 12 to VK12M); with names, the German month abbreviations oldest month first.
std::vector<std::string> ALAST13MONTH(Date d, bool names);

// Whether a quantity to order keeps the article's rules: within minimum and maximum (0: none), a
// multiple of the supplier unit (at least 1), and above 0.
bool LCHECKORDQTY(double quantity, double minimum, double maximum, double unit);

// What the proposal suggests for one article, in pieces (the raw need of the sales analysis, held
// to the supplier unit, the maximum and the minimum order quantity, in this order).
struct QuantityRule {
    double unit = 1;      // LF_UNIT, at least 1
    double minOrder = 0;  // MIN_ORD
    double maxOrder = 0;  // MAX_ORD
};
long proposedQuantity(double rawNeed, const QuantityRule& rule);

// A purchase-order number as the counter gives them out: "H" and five digits. Only such a number
// names the files of an order (tables, archive, workbook), so that a value of the shared table
// cannot reach into another folder or name another file.
bool isOrderNumber(std::string_view bestnr);
// The message for an order whose number has another form; nothing is written for it.
std::string orderNumberProblem(std::string_view bestnr);

// At least five characters, an "@" and a ".".
bool LVALIDEMAIL(std::string_view address);
// At least five digits in the text.
bool LVALIDFAX(std::string_view number);
// The digits of the text when there are more than five, else "".
std::string CGETONLYNUMS(std::string_view text);
// "€", "$", "£", else "?".
std::string CGETCURRSIGN(std::string_view currency);

// The texts of a purchase-order free text as the windows show them: line feeds removed, "<br>"
// as a line break (CR LF); and back: CR LF (or LF) as "<br>".
std::string infoForDisplay(std::string_view stored);
std::string infoForStorage(std::string_view shown);

}  // namespace xq::orderpad
