#pragma once
// Two ways in which an order leaves the program besides the supplier mail:
//
// - the hand-over to the head office: the order's header and lines copied into two dBASE tables
//   (BS<number>.dbf, BP<number>.dbf) in the working folder, packed into bs<number>.zip, the archive
//   placed in the attachment folder and mailed to the head-office recipients, who import it with
//   their intake program;
// - the China workbook: the order's lines as xq<number>.xlsx in the attachment folder, mailed to
//   the China office.
//
// The order is marked as handed over (DELIVERY) and the user told that everything was sent only
// when the archive is in the attachment folder and the job in the pick-up folder; a step that fails
// is named to the user and leaves the order unmarked.
#include <filesystem>
#include <string>

#include "common/jobfile.h"
#include "common/winkit/sheetops.h"
#include "orderpad/orderpad.h"

namespace xq::orderpad {

// What a hand-over or the China workbook did.
struct SendOutResult {
    bool ok = false;
    std::string message;               // what to tell the user: the success text or what failed
    std::filesystem::path archive;     // the archive (hand-over) or workbook (China) written
    std::filesystem::path job;         // the job in the pick-up folder
};

// The hand-over job: recipients, subject, the archive as attachment and the text for the office.
common::JobFile handoverJob(const OrderPad& p, const std::string& bestnr);
// Copies the order into the two tables, packs them, places the archive, writes the job and marks
// the order with today's date. Tables and their positions are as before.
SendOutResult handOver(OrderPad& p, const std::string& bestnr);

// Fills a sheet with the order's lines (quantity-0 lines included) as the China office reads them.
void chinaSheet(OrderPad& p, SheetOps s, const std::string& bestnr);
// A new workbook in `app` with that sheet as its only one.
void chinaWorkbook(OrderPad& p, SheetApp& app, const std::string& bestnr);
// The China mail: the office, the subject with the order's date and the workbook as attachment.
common::JobFile chinaJob(const OrderPad& p, const std::string& bestnr, Date orderDate);
// Writes the workbook into the attachment folder and the mail into the pick-up folder.
SendOutResult mailToChina(OrderPad& p, const std::string& bestnr);

// The wait window shown while the China workbook and its mail are written (mailToChina).
SendOutResult TO_EXCEL(OrderPad& p, const std::string& bestnr);

// The same with the program's windows: the outcome as a message box (the China workbook with the
// wait window TO_EXCEL while it is written).
void PUTBS2XQ(OrderPad& p, const std::string& bestnr);
void MAIL2CHINA(OrderPad& p, const std::string& bestnr);

}  // namespace xq::orderpad
