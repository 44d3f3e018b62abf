#pragma once
// Delay notices: when a supplier confirms a later date for an article that is out of stock, the
// customers waiting for it are told by mail or fax, their promised dates (LFTERMIN of the open
// order lines of the home data set) move to the new date + 1, and the internal recipients get a
// summary.
//
// A customer's promised dates move only once that customer's job is in the pick-up folder: a job
// that cannot be written leaves the customer's dates as they were and is named to the user.
#include <functional>
#include <string>
#include <vector>

#include "common/jobfile.h"
#include "orderpad/orderpad.h"
#include "platform/values/date.h"

namespace xq::orderpad {

// One affected order line.
struct NoticeEntry {
    std::string kdnr, artnr;
    int channel = 0;          // 1 fax, 2 mail
    std::string address;      // the mail address, or area code and fax number joined
    double anz = 0;
    Date lftermin;            // the promised date before
    std::string aufnrkd;      // the customer's order reference
    Date aufVom;              // the order date
    uint32_t recno = 0;       // the order line in auftrag
};

// How a customer is reached: 0 not at all (or not found), 1 fax, 2 mail. Reads KD (kunden open).
int NGETMSGART(OrderPad& p, const std::string& kdnr);

// The head of a customer's notice: the fax head (sent at 21:01 today, without cover form) or the
// mail head.
common::JobFile CBUILDHEAD(OrderPad& p, const NoticeEntry& e);
// The body line of one entry.
std::string noticeLine(const NoticeEntry& e, Date newDate);
// The whole notice: head, letter, the body lines, contact and company lines.
common::JobFile noticeJob(OrderPad& p, const common::JobFile& head, const std::vector<std::string>& body);
// Writes a notice into the pick-up folder.
common::JobWriteResult SENDKDMAIL(OrderPad& p, const common::JobFile& head, const std::vector<std::string>& body);

// The progress of the notices: the entry being written and the number of entries.
using NoticeProgress = std::function<void(int entry, int entries)>;

// What a run did.
struct NoticeOutcome {
    int customers = 0;                     // customers told (their dates moved)
    std::vector<std::string> failed;       // customers whose notice could not be written
    std::string error;                     // why (the first failure), also of the summary
    bool summary = false;                  // the summary was written
};

// Writes one notice per customer, moves the dates of the customers told and writes the summary.
// `entries` sorted by customer and article.
NoticeOutcome DOINFOMAILS(OrderPad& p, const std::vector<NoticeEntry>& entries, Date oldDate, Date newDate,
                          const std::string& bestnr, const NoticeProgress& progress = {});

// Finds the open order lines of the articles that the new date overtakes by more than three days,
// for customers that can be reached, and tells them (DOINFOMAILS). Opens kunden and auftrag for
// the run and closes them again.
NoticeOutcome LDELIVINFO(OrderPad& p, const std::vector<std::string>& articles, Date oldDate, Date newDate,
                         const std::string& bestnr, const NoticeProgress& progress = {});

// The progress window INFO_MAIL running LDELIVINFO; tells the user what could not be written.
void INFO_MAIL(OrderPad& p, const std::vector<std::string>& articles, Date oldDate, Date newDate,
               const std::string& bestnr);

// For one edited line: when the article is out of stock, asks whether the customers are to be
// told and runs INFO_MAIL.
void ASK4MAIL(OrderPad& p, const std::string& artnr, Date oldDate, Date newDate, const std::string& bestnr);

}  // namespace xq::orderpad
