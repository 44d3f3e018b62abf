// The hand-over of an order to the head office and the China workbook.
#include "orderpad/handover.h"

#include <system_error>
#include <vector>

#include "common/fields.h"
#include "common/keepposition.h"
#include "common/netlock.h"
#include "orderpad/formats.h"
#include "orderpad/purchase.h"
#include "orderpad/tables.h"
#include "platform/archive/zipfile.h"
#include "platform/values/text.h"
#include "platform/winui/meter.h"
#include "platform/winui/msgbox.h"
#include "platform/xbase/table.h"

namespace fs = std::filesystem;

namespace xq::orderpad {

namespace {

const DateFormat kDateFormat{"dd.mm.yyyy", 1990};

// The records of an order in a table, in the order's index order (tag by the order number, the
// field `bestnrField`).
std::vector<uint32_t> recordsOf(xbase::Table& t, const char* order, int bestnrField, const std::string& bestnr) {
    std::vector<uint32_t> out;
    t.setOrder(order);
    // The index keeps equal numbers side by side, so the walk may stop at the first record of
    // another order. Both the order and the position of the table change here; handOver holds a
    // KeepPosition around its calls. Record numbers are returned so that later steps reach the
    // records without the index.
    if (t.seek(xq::Value(bestnr), false))
        for (; !t.eof() && common::textAt(t, bestnrField) == bestnr; t.skip()) out.push_back(t.recno());
    return out;
}

// Writes `file` anew with the field descriptors of `src` and the stored bytes of the given records:
// a plain table without memo fields and without the flag of a structural index, so that the
// receiving program opens it on its own. Returns what went wrong ("" when it was written).
std::string copyRecords(xbase::Table& src, const std::vector<uint32_t>& recnos, const fs::path& file) {
    std::vector<xbase::FieldDef> fields;
    std::vector<int> from;
    for (int i = 0; i < src.fieldCount(); ++i) {
        const xbase::FieldDef& f = src.fields()[size_t(i)];
        // Left-out fields shift the ones behind them, and `from` keeps the link: with fields 0, 1
        // (memo) and 2 it holds 0 and 2, so field 1 of the copy is filled from field 2 of the
        // source.
        if (f.type == 'M' || f.type == 'G' || f.type == 'P') continue;   // kept in a memo file
        fields.push_back(f);
        from.push_back(i);
    }
    try {
        xbase::Table::create(file, fields, xbase::MemoKind::None);
        xbase::TableOptions o;
        o.mode = xbase::OpenMode::Exclusive;
        auto out = xbase::Table::open(file, o);
        for (uint32_t r : recnos) {
            src.goTo(r);
            if (!out->append()) return "cannot append to " + file.string();
            // Raw bytes are passed on without reading them as numbers, dates or text, so the copy
            // keeps the stored padding and character codes exactly.
            for (size_t k = 0; k < from.size(); ++k) out->putRaw(int(k), src.raw(from[k]));
            out->commit();
        }
        // Closed inside the try block, so that an exception on closing is also reported as a
        // failed copy. The file must be closed before handOver packs it, since it is open
        // exclusively here.
        out->close();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

std::string nothingSent() { return "\r\nEs wurde nichts gesendet."; }

}  // namespace

// ---- hand-over to the head office -------------------------------------------------------------------

common::JobFile handoverJob(const OrderPad& p, const std::string& bestnr) {
    common::JobFile job;
    job.email();
    // Blank entries are skipped with the same test handOver uses to look for a recipient, so a job
    // it writes has at least one.
    for (const std::string& r : p.settings.list(kHeadOfficeRecipients))
        if (!xq::trim(r).empty()) job.listRecipient(xq::trim(r));
    job.subject("Offline Lieferantenorder Nr. " + bestnr);
    // Must be the name under which handOver puts the archive into the attachment folder, for
    // example bsH00123.zip; whoever changes one has to change the other.
    job.attach("bs" + bestnr + ".zip");
    job.line(p.settings.str(kHandoverGreeting))
        .line()
        .line("bitte die Offlinebestellung mit der Nr. " + bestnr)
        .line("In's XQ-Ger übernehmen.")
        .line()
        .line("Die Zip-Datei bitte in den Ordner")
        .line("'" + p.settings.str(kHandoverImportFolder) + "'")
        .line("entpacken und mit dem Programm 'ordintake.exe' übernehmen.")
        .line()
        .line(p.settings.str(kHandoverSignoff));
    return job;
}

SendOutResult handOver(OrderPad& p, const std::string& bestnr) {
    SendOutResult r;
    // Returns a copy of the result as it stands: ok is still false, while an archive or job path
    // already set stays in it. A caller can thus see how far a failed hand-over got.
    auto fail = [&](std::string message) {
        r.message = std::move(message);
        return r;
    };
    // Checked before anything else, because the number becomes part of the table and archive names
    // below.
    if (!isOrderNumber(bestnr)) return fail(orderNumberProblem(bestnr));
    bool anyRecipient = false;
    for (const std::string& a : p.settings.list(kHeadOfficeRecipients)) anyRecipient |= !xq::trim(a).empty();
    if (!anyRecipient)
        return fail("Für die Übergabe ans Office sind keine Empfänger eingerichtet (head_office_recipients)." +
                    nothingSent());
    const fs::path attach = attachmentFolderOf(p);
    std::error_code ec;
    // The error code overload turns an unreachable folder into a plain "no" instead of an
    // exception. The check stands before the copying, so a missing folder costs no half-done work.
    if (attach.empty() || !fs::is_directory(attach, ec))
        return fail("Der Anhang-Ordner (ATTACHMENT) '" + attach.string() + "' ist nicht erreichbar." + nothingSent());

    xbase::Table& bs = p.area("BS");
    xbase::Table& bp = p.area("BP");
    std::vector<uint32_t> heads, lines;
    const fs::path headTable = p.workDir / ("BS" + bestnr + ".dbf");
    const fs::path lineTable = p.workDir / ("BP" + bestnr + ".dbf");
    {
        // The block ends before packing, which gives both tables their old positions back; the
        // early returns inside it do so as well.
        common::KeepPosition keepBs(bs), keepBp(bp);
        heads = recordsOf(bs, "bestnr", p.fields.bs().BESTNR, bestnr);
        if (heads.empty()) return fail("Die Bestellung " + bestnr + " wurde nicht gefunden." + nothingSent());
        lines = recordsOf(bp, "bsnr", p.fields.bp().BESTNR, bestnr);
        if (std::string e = copyRecords(bs, heads, headTable); !e.empty())
            return fail("Der Kopf der Bestellung " + bestnr + " konnte nicht kopiert werden:\r\n" + e + nothingSent());
        if (std::string e = copyRecords(bp, lines, lineTable); !e.empty())
            return fail("Die Positionen der Bestellung " + bestnr + " konnten nicht kopiert werden:\r\n" + e +
                        nothingSent());
    }

    // The archive is built in the working folder and placed in the attachment folder afterwards.
    // Its entries carry bare file names without a path, so that they unpack straight into the
    // folder the office chooses.
    r.archive = p.workDir / ("bs" + bestnr + ".zip");
    archive::ZipResult z = archive::writeZip(
        r.archive, {archive::ZipEntry::fromFile(headTable.filename().string(), headTable),
                    archive::ZipEntry::fromFile(lineTable.filename().string(), lineTable)});
    if (!z) return fail("Die Zip-Datei konnte nicht erstellt werden:\r\n" + z.error + nothingSent());

    std::string error;
    // The archive has to be in place before the job is written, since the job refers to it and may
    // be picked up as soon as it exists.
    if (!common::placeAttachment(r.archive, attach, &error))
        return fail("Die Zip-Datei konnte nicht in den Anhang-Ordner kopiert werden:\r\n" + error + nothingSent());

    common::JobWriteResult w = common::writeJob(handoverJob(p, bestnr), pickupFolderOf(p), {}, p.secondsOfDay);
    if (!w) return fail("Kann keine Email für Offline-Bestellung erzeugen!\r\n" + w.error);
    r.job = w.path;

    // Sent: the order is marked as handed over today.
    {
        common::KeepPosition keepBs(bs);
        // Every header record found under the number gets the date. The numbers in `heads` were
        // collected before the copy, so no second search is needed and the copied header still
        // shows the state before this mark.
        for (uint32_t rec : heads) {
            bs.goTo(rec);
            // At this point the job is already in the pick-up folder. The result is therefore not
            // ok although r.job is set, and the message says that the mail went out; repeating the
            // hand-over writes another job.
            if (!common::waitRecordLock(bs))
                return fail("Die Daten und die Email wurden ans Office gesendet, aber das Übergabedatum der Bestellung " +
                            bestnr + "\r\nkonnte nicht eingetragen werden (der Satz ist gesperrt).");
            bs.putDate(p.fields.bs().DELIVERY, p.today());
            bs.commit();
            bs.unlock();
        }
    }
    r.ok = true;
    r.message = "OK, die Daten und Email an's Office wurden gesendet!";
    return r;
}

// ---- the China workbook --------------------------------------------------------------------------------

namespace {

struct ChinaColumn {
    const char* head;
    double width;
    const char* format;
    int align;
};

// Position in this list is the sheet column: entry 0 is column A, and chinaSheet fills its cells
// by the same fixed numbers 1 to 10. Moving or adding an entry means changing the cell numbers,
// the border ranges and the summary row there too. The formats use a dot for thousands and a comma
// for decimals.
const ChinaColumn kChinaColumns[] = {
    {"Qty.", 7, "@", xlRight},
    {"Article-Reference", 25, "@", xlLeft},
    {"MB-Content", 11, "#.##0", xlRight},
    {"Qty. M-Boxes", 10, "#.##0", xlRight},
    {"Single cbm", 10, "#.##0,000", xlRight},
    {"Total cbm", 11, "#.##0,000", xlRight},
    {"Single Price", 12, "#.##0,000", xlRight},
    {"Currency", 8.5, "@", xlCenter},
    {"total price", 12, "#.##0,000", xlRight},
    {"Currency", 8.5, "@", xlCenter},
};

// An order that is not found gives an empty date rather than an error, and the position of the
// table is restored either way.
Date orderDateOf(OrderPad& p, const std::string& bestnr) {
    xbase::Table& bs = p.area("BS");
    common::KeepPosition keep(bs);
    bs.setOrder("bestnr");
    return bs.seek(xq::Value(bestnr), false) ? common::dateAt(bs, p.fields.bs().BESTAM) : Date();
}

}  // namespace

// Row 1 holds the title, row 3 the heads, the lines start at row 4 and the sums follow directly
// below the last line. With three lines these are rows 4 to 6 and the sums stand in row 7.
void chinaSheet(OrderPad& p, SheetOps s, const std::string& bestnr) {
    s.setName("PO-No. " + bestnr);
    s.setAllFont("Arial", 10);
    for (int c = 1; c <= 10; ++c) {
        const ChinaColumn& col = kChinaColumns[c - 1];
        s.setValue(3, c, col.head);
        s.setFontSize(3, c, 9);
        s.setBold(3, c);
        s.setWrapText(3, c);
        s.setAlignment(3, c, xlCenter);
        // The column settings come after the centred head cell and before the lines are filled in;
        // the alignment of the head is set for its own cell, that of the column for the whole
        // column.
        s.setColumnAlignment(c, col.align);
        s.setColumnWidth(c, col.width);
        s.setColumnNumberFormat(c, col.format);
    }
    s.setBottomBorder("A3:J3");
    int row = 4;
    double boxes = 0, volume = 0, value = 0;
    std::string curr;
    for (const OrderRow& r : rowsOfOrder(p, bestnr, true)) {
        s.setValue(row, 1, r.qty);
        s.setValue(row, 2, r.artnr);
        s.setValue(row, 3, r.packsize);
        s.setValue(row, 4, r.masterBoxes);
        s.setValue(row, 5, r.singlevol);
        s.setValue(row, 6, r.volume);
        s.setValue(row, 7, r.single);
        s.setValue(row, 8, r.curr);
        s.setValue(row, 9, r.value);
        s.setValue(row, 10, r.curr);
        boxes += r.masterBoxes;
        volume += r.volume;
        value += r.value;
        // The summary row shows the currency of the last line; without lines it stays empty.
        curr = r.curr;
        ++row;
    }
    // `row` already points behind the last line, so the border goes to row - 1. Without lines that
    // would be the head row, which has its border from above.
    if (row > 4) s.setBottomBorder("A" + std::to_string(row - 1) + ":J" + std::to_string(row - 1));
    // The leading apostrophe marks the entry as text, as in Excel, and is not part of the cell's
    // value.
    s.setValue(row, 2, "'Summery");
    s.setAlignment(row, 2, xlRight);
    s.setValue(row, 4, boxes);
    s.setValue(row, 6, volume);
    s.setValue(row, 9, value);
    s.setValue(row, 10, curr);
    for (int c : {2, 4, 6, 9, 10}) s.setBold(row, c);
    s.setValue(1, 1, "'PO Number" + bestnr);
    s.setAlignment(1, 1, xlLeft);
    s.setFontSize(1, 1, 12);
    s.setBold(1, 1);
    // Panes freeze above and to the left of the selected cell, so C4 has to be selected first:
    // rows 1 to 3 and the columns A and B then stay in view.
    s.select(4, 3);
    s.freezePanes();
}

void chinaWorkbook(OrderPad& p, SheetApp& app, const std::string& bestnr) {
    app.setVisible(false);
    app.addWorkbook();
    // Alerts are off before sheets are deleted, so that no question about deleting interrupts the
    // loop. How many sheets a new workbook starts with does not matter, as the loop leaves one.
    app.setDisplayAlerts(false);
    while (app.sheetCount() > 1) app.deleteSheet(1);
    chinaSheet(p, app.sheet(1), bestnr);
}

common::JobFile chinaJob(const OrderPad& p, const std::string& bestnr, Date orderDate) {
    // The attachment name has to match the file mailToChina saves in the attachment folder, for
    // example xqH00123.xlsx. The text for the subject takes the order date in the form dd.mm.yyyy.
    common::JobFile job;
    job.email()
        .listRecipient(p.settings.str(kChinaOffice))
        .subject("Brelton PO " + bestnr + " from " + xq::dtoc(orderDate, kDateFormat))
        .attach("xq" + bestnr + ".xlsx");
    job.line("Dear Sirs,")
        .line()
        .line("attached you'll find an Excel Copy of our PO # " + bestnr + ".")
        .line("With best regards,")
        .lines(p.lines(kChinaClosing));
    return job;
}

// Checks number, address and folder before it starts the sheet application. The workbook is then
// saved straight into the attachment folder, without a copy in the working folder, and the mail
// follows once saving has worked. Unlike handOver it leaves the order's DELIVERY date alone.
SendOutResult mailToChina(OrderPad& p, const std::string& bestnr) {
    SendOutResult r;
    if (!isOrderNumber(bestnr)) {
        r.message = orderNumberProblem(bestnr);
        return r;
    }
    if (xq::trim(p.settings.str(kChinaOffice)).empty()) {
        r.message = "Die Adresse des China-Office (china_office) ist nicht eingerichtet.\r\nEs wurde nichts gesendet.";
        return r;
    }
    const fs::path attach = attachmentFolderOf(p);
    std::error_code ec;
    if (attach.empty() || !fs::is_directory(attach, ec)) {
        r.message = "Der Anhang-Ordner (ATTACHMENT) '" + attach.string() + "' ist nicht erreichbar.\r\nEs wurde nichts gesendet.";
        return r;
    }
    SheetApp app(p.user, p.settings);
    chinaWorkbook(p, app, bestnr);
    r.archive = attach / ("xq" + bestnr + ".xlsx");
    std::string error;
    bool saved = app.saveAs(r.archive, &error);
    // Closed before the outcome is looked at, so that a failed save does not leave the application
    // open.
    app.close();
    if (!saved) {
        r.message = "The Excel file cannot be written:\r\n" + error + "\r\nNothing has been sent.";
        return r;
    }
    common::JobWriteResult w =
        common::writeJob(chinaJob(p, bestnr, orderDateOf(p, bestnr)), pickupFolderOf(p), {}, p.secondsOfDay);
    if (!w) {
        r.message = "The mail to Shanghai cannot be written:\r\n" + w.error;
        return r;
    }
    r.job = w.path;
    r.ok = true;
    r.message = "Mail to Shanghai have been sent.";
    return r;
}

// ---- with the program's windows -------------------------------------------------------------------------

void PUTBS2XQ(OrderPad& p, const std::string& bestnr) {
    SendOutResult r = handOver(p, bestnr);
    if (r.ok) winui::msgInfo(winui::messageText(r.message), QStringLiteral(" INFO"), p.window);
    else winui::msgOk(winui::messageText(r.message), QStringLiteral(" ACHTUNG"), p.window);
}

SendOutResult TO_EXCEL(OrderPad& p, const std::string& bestnr) {
    // The window object lives until the function returns, so it covers both the writing of the
    // workbook and that of the mail.
    winui::WaitWindow wait(winui::messageText(std::string("\r\nPlease wait...\r\nCreating ExcelFile ...")),
                           QStringLiteral(" Creating Excel Files"), p.window);
    winui::keepResponsive();
    return mailToChina(p, bestnr);
}

void MAIL2CHINA(OrderPad& p, const std::string& bestnr) {
    // The wait window is gone when TO_EXCEL returns, so the message box does not appear together
    // with it.
    SendOutResult r = TO_EXCEL(p, bestnr);
    if (r.ok) winui::msgInfo(winui::messageText(r.message), QStringLiteral(" INFO"), p.window);
    else winui::msgOk(winui::messageText(r.message), QStringLiteral(" ATTENTION"), p.window);
}

}  // namespace xq::orderpad
