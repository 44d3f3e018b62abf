#pragma once
// The texts of goods issue in its two languages (German in the home and export builds, English in
// the branch and US builds) and the small helpers the goods-issue modules share.
#include <functional>
#include <initializer_list>
#include <string>

#include "console/core/desk.h"
#include "console/orders/goods_booking.h"
#include "console/orders/register_fields.h"
#include "platform/xbase/table.h"

namespace xq::orders::goods {

struct MenuDef {
    char hot;
    const char* rest;
    const char* help;
};

struct Texts {
    const char* title;
    const char* keys;
    MenuDef menu[8];
    const char* colDoc;
    const char* colType;
    const char* colCustomer;
    const char* colDate;
    const char* colShipped;
    const char* colWay;
    const char* alreadyBooked[3];   // the English form has one line
    const char* bookingWindow;
    const char* labelWindow;
    const char* wayField;
    const char* clerkField;
    const char* countField;
    const char* customerMissing[2];
    const char* listHeader;
    const char* listTail;
    const char* editHeader;
    const char* editTail;
    const char* newWayWindow;
    const char* withInvoice[2];
    const char* noSuchInvoice;
    const char* searchWindow;
    const char* notFound[3];
    const char* journalOpen;
    const char* resendQuestion[3];
    const char* yes;
    const char* no;
};

bool english(const desk::Desk& d);
const Texts& texts(const desk::Desk& d);
// `pattern` with its "{}" replaced by `values` in turn.
std::string fill(std::string pattern, std::initializer_list<std::string> values);
void say(desk::Desk& d, const std::string& msg);

xbase::Table& register_(desk::Desk& d);
// The current register record is an invoice (not a credit note, not the end of the register).
bool isInvoice(const xbase::Table& fakt, const RegisterFields& rf);
// The document number of the current register record, blanks cut.
std::string documentNumber(const xbase::Table& fakt, const RegisterFields& rf);
// The check whether the invoicing journal of `invoice` is still open.
std::function<bool()> journalCheck(desk::Desk& d, const std::string& invoice);
void alreadyBooked(desk::Desk& d, const std::string& invoice);
// The box of a booking that did not happen (already booked, journal open; nothing for a given-up lock).
void reportBooking(desk::Desk& d, Booking b, const std::string& invoice);

}  // namespace xq::orders::goods
