/*
 * Writes Excel workbooks for the suppliers of a purchase order and queues the mails that carry
 * them. DOMAIL2CHN groups an order's positions by supplier and calls MAKEXLSFILE for each group;
 * MAKEREVXLS works from a list of changes, and LFCANCELMAIL sends a mail without a workbook. Both
 * workbook paths run through supplierWorkbook, which looks up supplier and order, writes the
 * common head, lets a callback fill the rows from 50 on and passes the result to saveAndSend. The
 * helpers share the table cursors: seeks place them and readers take the current record, so the
 * order of calls matters.
 */
#include "chainbill/workbooks.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "chainbill/lookups.h"
#include "chainbill/order.h"
#include "chainbill/revmails.h"
#include "common/mailbody.h"
#include "chainbill/tables.h"
#include "common/fields.h"
#include "common/jobfile.h"
#include "common/keepposition.h"
#include "common/netlock.h"
#include "common/winkit/sheetops.h"
#include "platform/settings/settings.h"
#include "platform/values/number.h"
#include "platform/values/text.h"
#include "platform/winui/meter.h"
#include "platform/winui/msgbox.h"
#include "platform/xbase/table.h"

namespace xq::chainbill {

namespace fs = std::filesystem;

namespace {

// An empty date becomes empty text, which keeps it out of the cells and sentences built from it.
std::string day(xq::Date d) { return d.empty() ? "" : xq::dtoc(d, {"dd.mm.yyyy", 1990}); }
void attention(ChainBill& cb, const std::string& text) {
    winui::msgStop(winui::messageText(text, winui::LineBreaks::CrLf), QStringLiteral(" ATTENTION"), cb.parent);
}

// The key is padded to the width of the LFNR field. A hit leaves the LF cursor on the supplier,
// which is where supplierOf reads; order and cursor are not put back.
bool seekSupplier(ChainBill& cb, const std::string& lfnr) {
    xbase::Table& lf = cb.area("LF");
    lf.setOrder("lfnr");
    return lf.seek(xq::Value(xq::padr(lfnr, lf.fieldDef(cb.f().lf.LFNR).length)), false);
}

// Switches PO to the "ponr" order and moves its cursor. A caller walking an order's positions
// under "aufnr" must therefore finish the walk first and set its order again afterwards.
bool seekPos(ChainBill& cb, const std::string& recId) {
    xbase::Table& po = cb.area("PO");
    po.setOrder("ponr");
    return po.seek(xq::Value(xq::padr(recId, po.fieldDef(cb.f().po.REC_ID).length)), false);
}

// The supplier's currency: IMPCURR of its first article; "USD" when none.
std::string supplierCurrency(ChainBill& cb, const std::string& lfnr) {
    xbase::Table& at = cb.area("AT");
    common::KeepPosition keep(at);
    at.setOrder("artlf");
    // Articles carry the last two characters of the supplier number, so "001" is looked up as
    // "01". The hit is compared with LIEFERANT once more before its currency is used, and an
    // article with an empty currency also ends in "USD".
    std::string two = xq::right(lfnr, 2);
    if (at.seek(xq::Value(two), false) && common::textAt(at, cb.f().at.LIEFERANT) == two) {
        std::string c = common::textAt(at, cb.f().at.IMPCURR);
        if (!c.empty()) return c;
    }
    return "USD";
}

// supplierOf fills this struct by position. A string moved or inserted here needs the same change
// there, as two swapped strings would still compile. A default-built one stands for a supplier
// that was not found.
struct Supplier {
    std::string name, ap, street, zipCity, country, phone, fax, salutation, closing1, closing2, noPrice;
    std::vector<std::string> mails;
    bool copyPartner = false;
};

Supplier supplierOf(ChainBill& cb) {
    const xbase::Table& lf = cb.area("LF");
    const common::SupplierFields& f = cb.f().lf;
    auto t = [&](int field) { return common::textAt(lf, field); };
    Supplier s{xq::trim(t(f.NAME1) + " " + t(f.NAME2)), t(f.AP), t(f.STRASSE), xq::trim(t(f.ZIP) + " " + t(f.ORT)),
               t(f.LAND), t(f.PHONE), t(f.FAX), t(f.ANREDE1), t(f.ENDETXT1), t(f.ENDETXT2), t(f.CP_NOPRICE), {},
               common::flagAt(lf, f.COPY2PTN)};
    // Blank addresses are skipped, so an empty list means there is nowhere to mail to, and front()
    // is the first usable address.
    for (int mail : f.EMAIL)
        if (!t(mail).empty()) s.mails.push_back(t(mail));
    return s;
}

constexpr int kRed = 3, kGreen = 50;   // colour indexes of the sheet's palette

// The supplier's block: "Supplier No." beside `row`, then name, contact, address and numbers; the
// row of its last line ("Email").
int supplierBlock(xq::SheetOps& s, int row, const Supplier& x, const std::string& no) {
    s.setValue(row, 2, "Supplier No. " + no);
    s.setBold(row, 2);
    // Each pair holds the texts for columns 1 and 2. Empty texts are not written but keep their
    // row, so the block always has eight rows below its heading: started at row 35 it ends at row
    // 43, clear of the description at row 45.
    const std::vector<std::pair<std::string, std::string>> rows = {
        {x.name, ""}, {"att:", x.ap}, {x.street, ""}, {x.zipCity, ""}, {x.country, ""},
        {"Phone", x.phone}, {"Fax", x.fax}, {"Email", x.mails.empty() ? "" : x.mails.front()}};
    for (size_t i = 0; i < rows.size(); ++i) {
        if (!rows[i].first.empty()) s.setValue(row + 1 + int(i), 1, rows[i].first);
        if (!rows[i].second.empty()) s.setValue(row + 1 + int(i), 2, rows[i].second);
    }
    return row + int(rows.size());
}

void commandLines(common::JobFile& job, const std::vector<std::string>& to, const MailTexts& texts,
                  const std::string& subject, const std::string& file) {
    // Recipients, sender, subject and attachment are added before the caller adds the text. The
    // attachment is named by file name alone; saveAndSend has put the file itself in the
    // attachment folder by then.
    job.email();
    for (const auto& a : to) job.listRecipient(a);
    job.from(texts.sender);
    job.subject(subject);
    job.attach(file);
}

common::JobFile supplierMail(const OrderHead& h, const std::string& country, const Supplier& s,
                             const std::vector<std::string>& to, const std::string& file, const MailTexts& texts) {
    common::JobFile job;
    commandLines(job, to, texts, "Brelton PO " + h.poNo + " for " + country + " from " + day(h.poDate), file);
    job.line(s.salutation).line().line("attached you will find our order PO# " + h.poNo + ".");
    job.line("Customer Order Number : " + xq::trim(h.poNoCust) + ".").line();
    job.line(s.closing1).line(s.closing2).line();
    job.lines(texts.signature());
    return job;
}

}  // namespace

VolumeWeight AGETVOLWEIGHT(ChainBill& cb, const std::string& lfnr, const std::vector<SupplierLine>& lines) {
    VolumeWeight out;
    xbase::Table& po = cb.area("PO");
    common::KeepPosition keep(po);
    // Volume and weight are stored per master box and multiplied by the number of boxes: 4 boxes
    // of 0.05 cbm add 0.2. The absolute value makes a negative box count add as well. Lines of
    // another supplier, or whose position is not found, add nothing.
    for (const auto& l : lines) {
        if (l.lfnr != lfnr || !seekPos(cb, l.recId)) continue;
        double boxes = std::fabs(common::numberAt(po, cb.f().po.MBOX_QTY));
        out.volume += boxes * common::numberAt(po, cb.f().po.MB_VOLUME);
        out.weight += boxes * common::numberAt(po, cb.f().po.MB_WEIGHT);
    }
    return out;
}

namespace {

// The order and its customer as the sheet shows them.
struct OrderSheet {
    OrderHead h;
    std::string customer, country;
    bool is4UsCa = false;
    // These are the totals stored in the order head, not sums over the lines; writeOrderLines
    // prints them at the foot of the sheet.
    double volume = 0, weight = 0;   // VOLUME_CBM, WEIGHT_KG of the head
};

// Rows 1 to 49 of a supplier's sheet: order, customer, broker, shipping address, the supplier, the
// description and the column heads with the columns' widths, formats and alignments.
void writeSheetHead(ChainBill& cb, xq::SheetOps& s, const OrderSheet& o, const Supplier& sup, const std::string& lfnr) {
    const OrderHead& h = o.h;
    // KD must stand on the order's customer, where readOrderSheet leaves it: street, postcode and
    // town are read from the cursor and are not part of OrderSheet.
    xbase::Table& kd = cb.area("KD");
    s.setName("PO-No. " + h.poNo);
    s.setAllFont("Arial", 10);
    auto big = [&](int r, int c, const std::string& v) {
        s.setValue(r, c, v);
        s.setFontSize(r, c, 12);
        s.setBold(r, c);
    };
    big(1, 1, "Our Order Number");
    big(1, 2, h.poNo + ", " + o.customer + ", " + o.country);
    big(1, 4, "Customer Order Number : " + xq::trim(h.poNoCust));
    s.setAlignment(1, 4, xq::xlLeft);
    s.setValue(3, 1, "Container Size");
    s.setValue(3, 2, xq::trim(h.container));
    big(4, 1, "Delivery Date");
    big(4, 2, day(h.delivDate));
    const std::vector<std::pair<std::string, std::string>> customer = {
        {"Customer Number", h.custId}, {o.customer, ""}, {"att.", h.emplCust}, {common::textAt(kd, cb.f().kd.STRASSE), ""},
        {xq::trim(common::textAt(kd, cb.f().kd.PLZ) + " " + common::textAt(kd, cb.f().kd.ORT)), ""}, {o.country, ""}, {"Phone", h.apPhone}, {"Fax", h.apFax},
        {"Email", h.apEmail}};
    // Nine pairs fill rows 5 to 13, which leaves row 14 blank before the broker.
    for (size_t i = 0; i < customer.size(); ++i) {
        s.setValue(int(5 + i), 1, customer[i].first);
        if (!customer[i].second.empty()) s.setValue(int(5 + i), 2, xq::trim(customer[i].second));
    }
    // The broker.
    s.setValue(15, 1, "Broker Address");
    s.setBold(15, 1);
    xbase::Table& bro = cb.area("BRO");
    // A blank id skips the lookup. The fields below are read from BRO's current record straight
    // after CGETBROKER, so nothing may move that cursor in between. Without a broker bf returns
    // empty texts and just the fixed labels appear.
    bool broker = !xq::empty(h.brokerId) && !xq::empty(CGETBROKER(cb, h.brokerId));
    const common::ChainAddressFields& bf_ = cb.f().bro;
    auto bf = [&](int f) { return broker ? common::textAt(bro, f) : std::string(); };
    const std::vector<std::pair<std::string, std::string>> brokerRows = {
        {xq::trim(bf(bf_.NAME1) + " " + bf(bf_.NAME2)), ""}, {"att:", bf(bf_.CONTACT)}, {bf(bf_.ADR1), ""},
        {bf(bf_.ADR2), ""}, {bf(bf_.ADR3), ""}, {xq::trim(bf(bf_.ZIPCODE) + " " + bf(bf_.CITY)), ""},
        {bf(bf_.COUNTRY), ""}, {"Phone", bf(bf_.PHONE)}, {"Fax", bf(bf_.FAX)}, {"Email", bf(bf_.EMAIL)}};
    // Ten pairs fill rows 16 to 25. writeRevisedLines colours A15:B25 when the broker changes, so
    // a row added here means changing that range too.
    for (size_t i = 0; i < brokerRows.size(); ++i) {
        if (!brokerRows[i].first.empty()) s.setValue(int(16 + i), 1, brokerRows[i].first);
        if (!brokerRows[i].second.empty()) s.setValue(int(16 + i), 2, brokerRows[i].second);
    }
    // The ship-to address, else the customer's.
    s.setValue(27, 1, "Shipping Address");
    s.setBold(27, 1);
    xbase::Table& adr = cb.area("ADR");
    adr.setOrder("adr");
    std::vector<std::string> ship;
    // The address must exist and also belong to this customer; an address number that leads to
    // another customer's record falls back to the customer's own address. Either list has six
    // entries for rows 28 to 33, the rows that writeRevisedLines colours with their heading as
    // A27:A33. The fallback starts with an empty entry, so its name stands in row 29.
    if (!xq::empty(h.delivAdr) && adr.seek(xq::Value(xq::padr(h.delivAdr, 6)), false) && common::textAt(adr, cb.f().adr.CUST_ID) == xq::trim(h.custId))
        ship = {xq::trim(common::textAt(adr, cb.f().adr.NAME1) + " " + common::textAt(adr, cb.f().adr.NAME2)), common::textAt(adr, cb.f().adr.ADR1), common::textAt(adr, cb.f().adr.ADR2), common::textAt(adr, cb.f().adr.ADR3),
                xq::trim(common::textAt(adr, cb.f().adr.ZIPCODE) + " " + common::textAt(adr, cb.f().adr.CITY)), common::textAt(adr, cb.f().adr.COUNTRY)};
    else
        ship = {"", o.customer, common::textAt(kd, cb.f().kd.NAME2), common::textAt(kd, cb.f().kd.STRASSE), xq::trim(common::textAt(kd, cb.f().kd.PLZ) + " " + common::textAt(kd, cb.f().kd.ORT)), o.country};
    for (size_t i = 0; i < ship.size(); ++i)
        if (!ship[i].empty()) s.setValue(int(28 + i), 1, ship[i]);
    s.setValue(35, 1, "Order To");
    s.setBold(35, 1);
    supplierBlock(s, 35, sup, lfnr);
    s.setValue(45, 1, "Description");
    for (int i = 0; i < 3; ++i)
        if (!xq::trim(h.descr[size_t(i)]).empty()) s.setValue(45 + i, 2, xq::trim(h.descr[size_t(i)]));
    // The line columns.
    const std::string currency = supplierCurrency(cb, lfnr);
    struct Col {
        const char* head;
        double width;
        const char* format;
        int align;
    };
    // Kept in a named string because the column table below stores just its c_str() pointer, which
    // must stay valid until the loop has written the heads.
    const std::string totalHead = "Total " + currency + "\nSummery";
    // The position in this table is the sheet column minus one, and writeLine and totalsRow write
    // to fixed column numbers, so a column inserted here shifts the meaning of theirs. The "@"
    // format keeps product numbers as text, even those made of digits.
    const Col cols[11] = {{"\nProduct Number", 20.5, "@", xq::xlLeft},
                          {"\nProduct Description", 30, "@", xq::xlLeft},
                          {"Single\nPrice", 10.5, "#.##0,0000", xq::xlRight},
                          {"Pcs. in one\nMasterbox", 9.7, "#.##0", xq::xlRight},
                          {"Volume (cbm)\nper Masterbox", 13.5, "#.##0,000", xq::xlRight},
                          {"Weight (kg)\nper Masterbox", 13.5, "#.##0,000", xq::xlRight},
                          {"Order Qty.\nin Pieces", 10, "#.##0", xq::xlRight},
                          {totalHead.c_str(), 13.5, "#.##0,0000", xq::xlRight},
                          {"Qty. of\nM-Boxes", 8.5, "#.##0", xq::xlRight},
                          {"Total (cbm)\nVolume", 10.7, "#.##0,000", xq::xlRight},
                          {"Total (kg)\nWeight", 10.7, "#.##0,000", xq::xlRight}};
    for (int c = 0; c < 11; ++c) {
        s.setColumnWidth(c + 1, cols[c].width);
        s.setColumnNumberFormat(c + 1, cols[c].format);
        s.setColumnAlignment(c + 1, cols[c].align);
        s.setValue(49, c + 1, cols[c].head);
        s.setFontSize(49, c + 1, 9);
        s.setBold(49, c + 1);
        s.setWrapText(49, c + 1);
        // Comes after the alignment of the whole column, so the head cell is centred while the
        // cells below keep the column's own alignment.
        s.setAlignment(49, c + 1, xq::xlCenter);
    }
    s.setBottomBorder("A49:K49");
}

// What the line rows add up to.
struct Sums {
    double qty = 0, value = 0, boxes = 0, volume = 0, weight = 0;
};

// One position of the supplier from `row` on (a second row with the additional text of group
// "002" articles); the row after it. `usCode`: the US article code first for IS4USCA customers.
int writeLine(ChainBill& cb, xq::SheetOps& s, int row, const std::string& recId, bool usCode, Sums& sums) {
    // A position that is gone writes nothing and returns `row` unchanged. Callers compare the row
    // before and after to find out whether there is anything to format.
    if (!seekPos(cb, recId)) return row;
    xbase::Table& po = cb.area("PO");
    xbase::Table& at = cb.area("AT");
    const std::string artnr = common::textAt(po, cb.f().po.ARTNR);
    at.setOrder("artnr");
    bool art = at.seek(xq::Value(xq::padr(artnr, at.fieldDef(cb.f().at.ARTCODE).length)), false);
    // The price comes from the article as it stands now, not from the position. An unknown article
    // still gets its line with quantities, but with price 0 and no description.
    const double price = art ? common::numberAt(at, cb.f().at.IMPPREISLW) : 0;
    const double qty = std::fabs(common::numberAt(po, cb.f().po.ORDER_QTY)), boxes = std::fabs(common::numberAt(po, cb.f().po.MBOX_QTY));
    const double vol = common::numberAt(po, cb.f().po.MB_VOLUME), weight = common::numberAt(po, cb.f().po.MB_WEIGHT);
    std::string us = art ? common::textAt(at, cb.f().at.ARTCODE_US) : "";
    // For a US code X1 and article GT-1 the cell reads "X1   ( GT-1 )"; without a US code the
    // article number stands alone.
    s.setValue(row, 1, usCode && !us.empty() ? us + "   ( " + artnr + " )" : artnr);
    s.setValue(row, 2, art ? common::textAt(at, cb.f().at.BEZ) : "");
    s.setValue(row, 3, price);
    s.setValue(row, 4, common::numberAt(po, cb.f().po.MB_CONT));
    s.setValue(row, 5, vol);
    s.setValue(row, 6, weight);
    s.setValue(row, 7, qty);
    s.setValue(row, 8, price * qty);
    s.setValue(row, 9, boxes);
    s.setValue(row, 10, boxes * vol);
    s.setValue(row, 11, boxes * weight);
    // The sums repeat the row's own products. With price 2.5, 40 pieces and 4 boxes of 0.05 cbm,
    // the row adds 40 to quantity, 100 to value, 4 to boxes and 0.2 to volume.
    sums.qty += qty;
    sums.value += price * qty;
    sums.boxes += boxes;
    sums.volume += boxes * vol;
    sums.weight += boxes * weight;
    // The increment happens before the write, so the text goes one row below the position and the
    // return value still names the next free row: a position in row 50 with a text in row 51
    // returns 52.
    if (art && common::textAt(at, cb.f().at.ARTGRP) == "002" && !common::textAt(at, cb.f().at.ZUSTEXT).empty()) s.setValue(++row, 2, common::textAt(at, cb.f().at.ZUSTEXT));
    return row + 1;
}

void totalsRow(xq::SheetOps& s, int row, const Sums& t) {
    s.setValue(row, 6, "Total Summery Of Order");
    s.setAlignment(row, 6, xq::xlRight);
    s.setBold(row, 6);
    // The order follows sheet columns 7 to 11: pieces, value, boxes, volume, weight.
    const double sums[5] = {t.qty, t.value, t.boxes, t.volume, t.weight};
    for (int i = 0; i < 5; ++i) {
        s.setValue(row, 7 + i, sums[i]);
        s.setBold(row, 7 + i);
    }
}

std::string rangeOf(int first, int last) { return "A" + std::to_string(first) + ":K" + std::to_string(last); }

// The order and customer for the sheet; false when the order is gone.
bool readOrderSheet(ChainBill& cb, const std::string& poNo, OrderSheet& o) {
    // Besides filling `o`, this leaves AU on the order head and KD on its customer. writeSheetHead
    // relies on the latter, so it must run before another customer is sought.
    if (!seekHead(cb, poNo)) return false;
    xbase::Table& au = cb.area("AU");
    o.h = readHead(cb);
    o.volume = common::numberAt(au, cb.f().au.VOLUME_CBM);
    o.weight = common::numberAt(au, cb.f().au.WEIGHT_KG);
    xbase::Table& kd = cb.area("KD");
    kd.setOrder("xkdnum");
    kd.seek(xq::Value(xq::padr(o.h.custId, 6)), false);
    o.is4UsCa = common::flagAt(kd, cb.f().kd.IS4USCA);
    o.customer = common::textAt(kd, cb.f().kd.NAME1);
    o.country = common::textAt(kd, cb.f().kd.LAND);
    return true;
}

// The supplier under the supplier table's cursor, or the message why there is nothing to send.
std::optional<Supplier> mailableSupplier(ChainBill& cb, const std::string& lfnr) {
    if (!seekSupplier(cb, lfnr)) {
        attention(cb, "A supplier with number '" + lfnr + "' does not exist.\r\nIt's not possible to send an email.\r\n");
        return std::nullopt;
    }
    // The values are copied out of the record, so the reminder blocks can move the LF cursor to
    // other suppliers later without changing who this workbook is for.
    Supplier sup = supplierOf(cb);
    if (sup.mails.empty()) {
        attention(cb, "The supplier with number '" + lfnr + "' has no email address in our system.\r\n");
        return std::nullopt;
    }
    return sup;
}

// A mail job into `faxe` and the pick-up folder; false (after the message) when it cannot be
// written.
bool sendJob(ChainBill& cb, const common::JobFile& job) {
    fs::path dir = localFaxFolder(cb);
    std::error_code ec;
    fs::create_directories(dir, ec);
    auto clock = [&cb] { return cb.clock().seconds; };
    common::writeJob(job, dir, {}, clock);
    // The job is written twice, and this second write, into the pick-up folder, decides the return
    // value and the message.
    auto r = common::writeJob(job, pickupFolderOf(cb), {}, clock);
    if (!r) attention(cb, "kann kein Textfile erstellen \r\n" + r.error);
    return bool(r);
}

// Saves the workbook as `faxe/<PO_NO><s>.xlsx`, places it in the attachment folder and sends its
// job; for a supplier with CP_NOPRICE the single price and purchase value columns are then deleted
// and the copy `…_npr.xlsx` goes to that address. `job(to, file, withoutPrices)` makes each job.
using JobMaker = std::function<common::JobFile(const std::vector<std::string>& to, const std::string& file, bool withoutPrices)>;
// Returns an empty path when something fails before the first mail is queued, and the path of the
// priced workbook from then on, even if the copy without prices cannot be made.
fs::path saveAndSend(ChainBill& cb, xq::SheetApp& app, xq::SheetOps& s, const std::string& poNo, const std::string& lfnr,
                     const Supplier& sup, const JobMaker& job) {
    const std::string two = xq::right(lfnr, 2);
    fs::path dir = localFaxFolder(cb);
    std::error_code ec;
    fs::create_directories(dir, ec);
    // The last two characters of the supplier number keep the suppliers' files of one order apart:
    // order 000101 for supplier 001 gives 00010101.xlsx.
    fs::path file = dir / (poNo + two + ".xlsx");
    std::string error;
    if (!app.saveAs(file, &error)) {
        attention(cb, "The workbook cannot be written:\r\n" + file.string() + "\r\n" + error);
        return {};
    }
    fs::path attach = CATTACHFILE(cb, "");
    fs::create_directories(attach, ec);
    // The attachment has to be in place before the job is written; otherwise the job could be
    // picked up while the file it names is not there yet.
    if (!common::placeAttachment(file, attach, &error)) {
        attention(cb, "The workbook cannot be copied:\r\n" + file.string() + "\r\n" + error);
        return {};
    }
    const MailTexts texts = MailTexts::fromSettings();
    std::vector<std::string> to = sup.mails;
    // The partner firm gets its copy when the supplier is flagged for it and an address is
    // configured; either one alone is not enough.
    if (sup.copyPartner && !texts.partnerCopy.empty()) to.push_back(texts.partnerCopy);
    if (!sendJob(cb, job(to, file.filename().string(), false))) return {};
    if (!sup.noPrice.empty()) {
        // The copy without prices: single price and purchase value removed.
        s.deleteColumn(3);
        // Deleting column 3 has moved the purchase value from column 8 to column 7, so the order
        // of the two calls matters. The priced workbook is already saved under its own name, and
        // the deletions show up only in the file saved next.
        s.deleteColumn(7);
        fs::path npr = dir / (poNo + two + "_npr.xlsx");
        if (!app.saveAs(npr, &error) || !common::placeAttachment(npr, attach, &error)) {
            attention(cb, "The workbook cannot be written:\r\n" + npr.string() + "\r\n" + error);
            return file;
        }
        sendJob(cb, job({sup.noPrice}, npr.filename().string(), true));
    }
    app.close();
    return file;
}

xq::SheetOps newSheet(ChainBill& cb, xq::SheetApp& app) {
    (void)cb;
    // Alerts are switched off because Excel asks for confirmation when a sheet is deleted, and a
    // prompt in a hidden window would hold up the loop below. The loop leaves a single sheet,
    // however many a new workbook starts with.
    app.setVisible(false);
    app.setDisplayAlerts(false);
    app.addWorkbook();
    while (app.sheetCount() > 1) app.deleteSheet(1);
    return app.activeSheet();
}

// The mail of a revised workbook; the copy without prices keeps the subject of the first mail and
// leaves out the customer and the delivery date.
common::JobFile revisedMail(const OrderSheet& o, const Supplier& s, const std::vector<std::string>& to,
                            const std::string& file, bool withoutPrices, const MailTexts& texts) {
    const OrderHead& h = o.h;
    common::JobFile job;
    const std::string subject = (withoutPrices ? "Brelton PO " : "Revised PO ") + h.poNo + " for " + o.country + " from " +
                                day(h.poDate);
    commandLines(job, to, texts, subject, file);
    job.line(s.salutation).line().line("attached you will find our revised order PO# " + h.poNo + ".");
    job.line("Customer Order Number : " + xq::trim(h.poNoCust) + ".");
    // The copy without prices goes to a separate address, so the customer's name and the delivery
    // date are held back there along with the prices.
    if (!withoutPrices) {
        job.line("Customer is : " + o.customer + ".");
        job.line("Delivery date is " + day(h.delivDate) + ".");
    }
    job.line().line(s.closing1).line(s.closing2).line();
    job.lines(texts.signature(true));
    return job;
}

// The supplier's cancellation mail: an HTML job to every address of the supplier, the partner firm
// (COPY2PTN), the no-price address and the sender itself.
common::JobFile cancelMail(const OrderSheet& o, const Supplier& s, const MailTexts& texts) {
    // Texts from the tables and settings go through this before they enter the markup, so a "&" or
    // "<" in a name does not break the page. The subject is outside the HTML and stays plain.
    auto html = [](const std::string& v) { return common::CUMLTRANS(common::htmlEscape(v)); };
    common::JobFile job;
    job.email();
    for (const auto& a : s.mails) job.listRecipient(a);
    if (s.copyPartner && !texts.partnerCopy.empty()) job.listRecipient(texts.partnerCopy);
    if (!s.noPrice.empty()) job.listRecipient(s.noPrice);
    job.listRecipient(texts.sender);
    job.from(texts.sender);
    job.subject("Order Cancellation PO " + o.h.poNo + ", Customer " + o.customer);
    // The marker is written here and again after the closing tag, so the pair encloses the HTML
    // part of the job.
    job.htmlMarker();
    job.line("<HTML>").line("<head>");
    job.line("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">");
    job.line("</head>").line("<body>");
    job.line("<p>" + html(s.salutation) + "</p>").line("<p>");
    job.line("Please note that the PO " + html(o.h.poNo) + " has been completely cancelled.");
    job.line("Please confirm this by return.").line("</p>").line("<br>");
    job.line("If you have questions about this document, please contact " + html(texts.contact) + ".<br>");
    job.line("<br>").line("With best regards,<br>").line(html(texts.company) + "<br>").line("Export Department<br>");
    job.line(html(texts.phone + " Phone") + "<br>").line(html(texts.fax + " Fax") + "<br>").line(html(texts.sender));
    job.line("</BODY>").line("</HTML>").htmlMarker();
    return job;
}

// The lines of an order's workbook, with a reminder of every other supplier of the order.
void writeOrderLines(ChainBill& cb, xq::SheetOps& s, const OrderSheet& o, const std::string& poNo,
                     const std::vector<SupplierLine>& lines, const std::string& lfnr,
                     const std::vector<std::string>& allSuppliers) {
    // Row 50 is the first below the column heads. Three lines without additional text fill rows 50
    // to 52: the border goes under row 52, the totals into row 53, and the first reminder starts
    // at row 55.
    int row = 50;
    Sums sums;
    for (const auto& l : lines) row = writeLine(cb, s, row, l.recId, o.is4UsCa, sums);
    s.setBottomBorder(rangeOf(row - 1, row - 1));
    totalsRow(s, row, sums);
    row += 2;
    // A reminder of every other supplier of the order.
    xbase::Table& po = cb.area("PO");
    for (const auto& other : allSuppliers) {
        if (other == lfnr) continue;
        s.setValue(row, 1, "Reminder of Order is given to:");
        s.setBold(row, 1);
        Supplier x;
        // If the supplier record is missing, the empty Supplier still gives a block with its
        // number and the fixed labels, and its volume and weight are worked out all the same.
        if (seekSupplier(cb, other)) x = supplierOf(cb);
        int last = supplierBlock(s, row, x, other);
        // Its volume and weight over all its lines of the order.
        po.setOrder("aufnr");
        std::vector<SupplierLine> its;
        std::string key = xq::padr(poNo, po.fieldDef(cb.f().po.PO_NO).length);
        // Under "aufnr" the positions of one order lie together, so the walk stops at the first
        // record with another order number. The comparison uses the padded key because str returns
        // the field at full width. The lines are collected before AGETVOLWEIGHT runs, as that
        // switches PO to another order; for the same reason the order is set again for each
        // supplier.
        for (bool ok = po.seek(xq::Value(key), false); ok && !po.eof() && po.str(cb.f().po.PO_NO) == key; po.skip())
            if (common::textAt(po, cb.f().po.LFNR) == other) its.push_back({other, common::textAt(po, cb.f().po.ARTNR), common::textAt(po, cb.f().po.REC_ID)});
        VolumeWeight vw = AGETVOLWEIGHT(cb, other, its);
        // The supplier's totals share the row of its Email line, in columns 9 to 11, which the
        // block leaves free.
        s.setValue(last, 9, "Total Volume / Weight for this Supplier");
        s.setAlignment(last, 9, xq::xlRight);
        s.setBold(last, 9);
        s.setValue(last, 10, vw.volume);
        s.setValue(last, 11, vw.weight);
        s.setBottomBorder(rangeOf(last, last));
        // One blank row separates the blocks: a block headed in row 55 ends in row 63 and the next
        // begins in row 65.
        row = last + 2;
    }
    s.setValue(row, 9, "Total Volume / Weight Summery");
    s.setAlignment(row, 9, xq::xlRight);
    s.setBold(row, 9);
    s.setValue(row, 10, o.volume);
    s.setValue(row, 11, o.weight);
}

// The lines of a revised workbook: the title, the changed head in red, the kept, added and removed lines.
void writeRevisedLines(ChainBill& cb, xq::SheetOps& s, const OrderSheet& o, const ChangeList& entries,
                       const Reference& ref) {
    // writeSheetHead leaves row 2 empty, so the title fits between the order number and the
    // container size.
    s.setValue(2, 1, "REVISED ORDER!");
    s.setFontSize(2, 1, 12);
    s.setBold(2, 1);
    s.setColorIndex(2, 1, kRed);
    // What the suppliers knew before, in red where it changed.
    if (o.h.delivDate != ref.delivDate) s.setColorIndex(4, 2, kRed);
    // Both sides are trimmed, so a difference in padding alone does not count as a change.
    if (xq::alltrim(o.h.brokerId) != xq::alltrim(ref.brokerId)) s.setRangeFontColorIndex("A15:B25", kRed);
    if (xq::alltrim(o.h.delivAdr) != xq::alltrim(ref.delivAdr)) s.setRangeFontColorIndex("A27:A33", kRed);
    // The kept lines (edited ones in red), then the added and the removed ones.
    int row = 50;
    // Deleted lines are shown but add to `dropped`, which is not printed. With kept lines worth
    // 100, added ones 50 and deleted ones 30, the total shown is 150.
    Sums sums, dropped;
    for (const auto& c : entries) {
        if (c.kind != 'U' && c.kind != 'E') continue;
        int first = row;
        row = writeLine(cb, s, row, c.recId, false, sums);
        // When the position was not found the row has not moved, and the range would turn
        // backwards, such as A50:K49, and colour the column heads.
        if (c.kind == 'E' && row > first) s.setRangeFontColorIndex(rangeOf(first, row - 1), kRed);
    }
    if (row > 50) s.setBottomBorder(rangeOf(row - 1, row - 1));
    // Writes one group of lines under its own title and leaves out title and gap when the list has
    // no such entry. If the kept lines end in row 52, row 53 stays blank, the title goes into row
    // 54 and the first line into row 55.
    auto block = [&](char kind, const char* title, int colour, Sums& into) {
        if (std::none_of(entries.begin(), entries.end(), [kind](const Change& c) { return c.kind == kind; })) return;
        row += 1;
        s.setValue(row, 1, title);
        s.setBold(row, 1);
        s.setColorIndex(row, 1, colour);
        ++row;
        for (const auto& c : entries) {
            if (c.kind != kind) continue;
            int first = row;
            row = writeLine(cb, s, row, c.recId, false, into);
            if (row > first) {
                s.setRangeFontColorIndex(rangeOf(first, row - 1), colour);
                s.setRangeBold(rangeOf(first, row - 1));
            }
        }
    };
    // Added lines go into the same sums as the kept ones, so the totals row gives the order as it
    // now stands.
    block('N', "The following items were added to the original PO", kGreen, sums);
    block('G', "The following items were deleted from the original PO", kRed, dropped);
    s.setBottomBorder(rangeOf(row - 1, row - 1));
    totalsRow(s, row, sums);
}

// A supplier's workbook of an order: the sheet with its head, `body` writes the rest; then saved and
// sent with the mails `mail` makes. Nothing when the supplier has no mail address or the order is gone.
using SheetBody = std::function<void(xq::SheetOps& s, const OrderSheet& o)>;
using SheetMail = std::function<common::JobFile(const OrderSheet& o, const Supplier& sup, const std::vector<std::string>& to,
                                                const std::string& file, bool withoutPrices, const MailTexts& texts)>;
fs::path supplierWorkbook(ChainBill& cb, const std::string& poNo, const std::string& lfnr, const SheetBody& body,
                          const SheetMail& mail) {
    // readOrderSheet moves the customer cursor, so the caller's place in KD is kept across the
    // whole run.
    common::KeepPosition keepKd(cb.area("KD"));
    std::optional<Supplier> sup = mailableSupplier(cb, lfnr);
    OrderSheet o;
    if (!sup || !readOrderSheet(cb, poNo, o)) return {};
    // The spreadsheet is started after supplier and order are both known to exist, so a failed
    // lookup ends with its message or an empty path and no half-made workbook.
    xq::SheetApp app(cb.user.whole);
    xq::SheetOps s = newSheet(cb, app);
    writeSheetHead(cb, s, o, *sup, lfnr);
    body(s, o);
    s.select(1, 1);
    const MailTexts texts = MailTexts::fromSettings();
    // The callback holds references to o, sup and texts. That works because saveAndSend calls it
    // before returning: once for the priced workbook, and a second time for the copy without
    // prices.
    return saveAndSend(cb, app, s, poNo, lfnr, *sup, [&](const std::vector<std::string>& to, const std::string& file, bool npr) {
        return mail(o, *sup, to, file, npr, texts);
    });
}

}  // namespace

fs::path MAKEXLSFILE(ChainBill& cb, const std::string& poNo, const std::vector<SupplierLine>& lines, const std::string& lfnr,
                     const std::vector<std::string>& allSuppliers) {
    // The mail callback ignores the withoutPrices flag, so for a first order both recipients'
    // mails have the same wording and differ in the attached file.
    return supplierWorkbook(
        cb, poNo, lfnr, [&](xq::SheetOps& s, const OrderSheet& o) { writeOrderLines(cb, s, o, poNo, lines, lfnr, allSuppliers); },
        [](const OrderSheet& o, const Supplier& sup, const std::vector<std::string>& to, const std::string& file, bool,
           const MailTexts& texts) { return supplierMail(o.h, o.country, sup, to, file, texts); });
}

fs::path MAKEREVXLS(ChainBill& cb, const std::string& poNo, const ChangeList& entries, const std::string& lfnr,
                    const Reference& ref) {
    // Here the flag is passed on, because revisedMail words the two mails differently.
    return supplierWorkbook(
        cb, poNo, lfnr, [&](xq::SheetOps& s, const OrderSheet& o) { writeRevisedLines(cb, s, o, entries, ref); },
        [](const OrderSheet& o, const Supplier& sup, const std::vector<std::string>& to, const std::string& file, bool npr,
           const MailTexts& texts) { return revisedMail(o, sup, to, file, npr, texts); });
}

void LFCANCELMAIL(ChainBill& cb, const std::string& poNo, const std::string& lfnr) {
    common::KeepPosition keepKd(cb.area("KD"));
    std::optional<Supplier> sup = mailableSupplier(cb, lfnr);
    OrderSheet o;
    // The mail quotes the order number and the customer from the tables, so this has to be called
    // while the order head still exists.
    if (!sup || !readOrderSheet(cb, poNo, o)) return;
    sendJob(cb, cancelMail(o, *sup, MailTexts::fromSettings()));
}

// Returns false when the order is gone, the user declines to send again or there are no positions.
// True means the suppliers were worked through; trouble with a single supplier is reported by
// message on the way.
bool DOMAIL2CHN(ChainBill& cb, const std::string& poNo, const std::function<bool(const std::string&)>& askAgain) {
    if (!seekHead(cb, poNo)) return false;
    xbase::Table& au = cb.area("AU");
    const OrderHead h = readHead(cb);
    // A date in the head marks an order that has been sent before. The question goes to `askAgain`
    // when one is given, else to a dialog.
    if (!h.mail2chn.empty()) {
        std::string text = "This PO has already been sent\r\n" + day(h.mail2chn) +
                           "\r\nto Shanghai and it's suppliers.\r\n\r\nSend Everything again ?\r\n";
        bool again = askAgain ? askAgain(text) : askYes(cb.parent, text, " Please confirm", false);
        if (!again) return false;
    }
    winui::WaitWindow wait(winui::messageText(std::string_view("\r\nPlease wait... Creating ExcelFiles ..."), winui::LineBreaks::CrLf),
                           QStringLiteral("Creating Excel Files"), cb.parent);
    // Every position with its supplier refreshed from the article.
    std::vector<SupplierLine> lines;
    xbase::Table& po = cb.area("PO");
    po.setOrder("aufnr");
    std::string key = xq::padr(poNo, po.fieldDef(cb.f().po.PO_NO).length);
    std::vector<uint32_t> recnos;
    // The record numbers are gathered before anything is changed, because the next loop writes to
    // PO and looks up articles, and a walk along the index should not depend on what that does.
    for (bool ok = po.seek(xq::Value(key), false); ok && !po.eof() && po.str(cb.f().po.PO_NO) == key; po.skip())
        recnos.push_back(po.recno());
    for (uint32_t r : recnos) {
        po.goTo(r);
        std::string lf = CGETARTLFNR(cb, common::textAt(po, cb.f().po.ARTNR));
        // The record is written only when the article's supplier differs. If the lock is not
        // obtained the table keeps the old number, but the mails still go by the article's
        // supplier, since `lf` is what enters the list.
        if (common::textAt(po, cb.f().po.LFNR) != lf && common::waitRecordLock(po)) {
            po.putStr(cb.f().po.LFNR, lf);
            po.commit();
            po.unlock();
        }
        lines.push_back({lf, common::textAt(po, cb.f().po.ARTNR), common::textAt(po, cb.f().po.REC_ID)});
    }
    if (lines.empty()) {
        attention(cb, "There were no items found to send emails about.\r\n");
        return false;
    }
    // Puts a supplier's lines next to each other and sorts them by article within the group:
    // "001GT-1" comes before "002AB-7". The collection of suppliers below depends on this.
    std::sort(lines.begin(), lines.end(), [](const SupplierLine& a, const SupplierLine& b) {
        return a.lfnr + a.artnr < b.lfnr + b.artnr;
    });
    std::vector<std::string> suppliers;
    // Comparing with the last entry is enough to avoid duplicates because the lines are sorted by
    // supplier.
    for (const auto& l : lines)
        if (suppliers.empty() || suppliers.back() != l.lfnr) suppliers.push_back(l.lfnr);
    for (const auto& lf : suppliers) {
        wait.setText(winui::messageText("\r\nPlease wait. Creating ExcelFile\r\nFor Supplier No. " + lf, winui::LineBreaks::CrLf));
        std::vector<SupplierLine> its;
        for (const auto& l : lines)
            if (l.lfnr == lf) its.push_back(l);
        // Each supplier gets its own lines plus the full supplier list, from which writeOrderLines
        // makes the reminders of the others.
        MAKEXLSFILE(cb, poNo, its, lf, suppliers);
    }
    // The wait window goes before the final box, not behind it until the box is confirmed.
    wait.close();
    winui::msgInfo(QStringLiteral("Mails to Shanghai and Suppliers have been sent."), QStringLiteral(" INFO"), cb.parent);
    // The head is sought again because making the workbooks has used the AU cursor since. The date
    // is set after the mails, so a run that breaks off earlier leaves the order unmarked and the
    // next attempt does not ask about sending again.
    if (seekHead(cb, poNo) && common::waitRecordLock(au)) {
        au.putDate(cb.f().au.MAIL2CHN, cb.today());
        au.commit();
        au.unlock();
    }
    return true;
}

// Hooks these functions into the call points through which other code reaches them. The result of
// DOMAIL2CHN is dropped, and the revised workbook compares the edited order with `e.ref`, the
// state the suppliers knew.
void installWorkbooks(CallPoints& calls) {
    calls.mailToChina = [](ChainBill& cb, const std::string& poNo) { DOMAIL2CHN(cb, poNo); };
    calls.revisedWorkbook = [](ChainBill& cb, const OrderEdit& e, const ChangeList& entries, const std::string& lfnr) {
        MAKEREVXLS(cb, e.head.poNo, entries, lfnr, e.ref);
    };
    calls.supplierCancelMail = LFCANCELMAIL;
}

}  // namespace xq::chainbill
