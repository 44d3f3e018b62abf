#pragma once
// What the order documents read from the tables: an order line with its text, the current
// customer, the working user's mail details, and the way a finished job reaches the mail server.
// Reading leaves the order, customer, article and users tables where they stood.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/jobfile.h"
#include "console/core/desk.h"
#include "platform/values/date.h"

namespace xq::lists {

using desk::Desk;

struct DocLine {
    std::string aufNr, kdnr, aufNrKd, artnr, artgrp, aufArt, bearb, vknr, curr, ekname, lfAdr;
    double anz = 0, gesamt = 0, skonto = 0, zz1 = 0, zz2 = 0, zz3 = 0, gsart = 0;
    Date aufVom, lftermin;
    std::string text;   // the line's order text, trimmed (empty: none)
};

// The order line `aufNr` of the order table (AUF, by order-line number); nullopt when missing.
std::optional<DocLine> readOrderLine(Desk& d, std::string_view aufNr);

struct DocCustomer {
    std::string kdnr, name1, name2, strasse, adr1, adr2, plz, ort, land, nation, vorwahl, telefax, zahlart,
        euroid, dicNo, mail;   // mail: the order-confirmation address (trimmed, may be empty)
};
// The current customer (alias KD), fields trimmed.
DocCustomer readCustomer(Desk& d);

// A field of the working user's record in the users table (alias SEC), trimmed.
std::string userField(Desk& d, const char* field);
// The sender of the home build's customer mails: the seller mailbox of the user's staff number,
// else the configured default sender.
std::string deskSender(Desk& d);

// The delivery date as documents print it: empty when its year is 2999 (no date agreed).
std::string deliveryDate(Date lftermin, const DateFormat& f);

// Sums per currency in the order the currencies first occur.
class CurrencyTotals {
public:
    void add(std::string_view currency, double amount);
    // The currencies and their sums; one entry per currency.
    const std::vector<std::pair<std::string, double>>& sums() const { return sums_; }
    bool empty() const { return sums_.empty(); }

private:
    std::vector<std::pair<std::string, double>> sums_;
};

// Writes a job into the mail server's pick-up folder. On failure a message names the folder and
// the reason (English in the English builds) and false is returned.
bool putJob(Desk& d, const common::JobFile& job, std::string_view extension = "fax");

// The message box of the order documents (colours "gr+/b, r/w*,,,w/b").
void docMessage(Desk& d, std::string_view text);

}  // namespace xq::lists

namespace xq::lists {

// A number under a picture ("@E 99,999.99", "99999", ...).
std::string pic(double value, std::string_view picture);
// The date format of the documents: "dd.mm.yy" in the home build, the build's own elsewhere.
DateFormat docDateFormat(const Desk& d);
// The German builds' documents (home, export) or the English ones (branch, US).
bool englishDocs(const Desk& d);
// The extension of the build's job files: "FAX" in the branch and US builds, else "fax".
std::string jobExtension(const Desk& d);

}  // namespace xq::lists
