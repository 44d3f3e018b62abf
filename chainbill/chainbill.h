#pragma once
// The state of the chain-sales program: who works, where, with which printers, and the tables it
// keeps open under their aliases for the whole run (the catalogue's list "chainbill").
//
// The program works in the data root of the home data set, the folder the export build of the order
// desk shares. Every table is opened shared, the user's spool table exclusively.
#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/catalogue.h"
#include "common/username.h"
#include "platform/settings/pathmap.h"
#include "platform/values/date.h"
#include "platform/xbase/session.h"

class QWidget;

namespace xq::chainbill {

// The moment a record is written: day, and seconds since midnight.
struct Moment {
    xq::Date today;
    int seconds = 0;
    std::string hhmmss() const;   // "hh:mm:ss"
    std::string hhmm() const;     // "hh:mm"
};
Moment systemMoment();

// The six document routes' printers of `<USR>_prnt.ini`, in this order: local, reception,
// warehouse, PDF, fax, archive.
inline constexpr int kPrinterCount = 6;
using Printers = std::array<std::string, kPrinterCount>;

struct WindowPosition {
    int x = 1;
    int y = 1;
};

struct ChainBill;
struct ChainTables;
struct OrderHead;
struct OrderEdit;
struct Change;

// The call points that the chain-invoice work fills: documents, supplier workbooks and mails. Each
// is empty until a module sets it; the callers then skip the step and say so in the trace.
struct CallPoints {
    // The order's cancellation document (document mode 9: local copy, PDF to the customer,
    // archive copy).
    std::function<void(const std::string& poNo)> cancellationDocument;
    // The cancellation mail to one supplier of the order.
    std::function<void(ChainBill& cb, const std::string& poNo, const std::string& supplier)> supplierCancelMail;
    // The revised workbook and mail for one supplier of the saved order, from that supplier's
    // change entries (its removed positions are still in the table when it is called).
    std::function<void(ChainBill& cb, const OrderEdit& order, const std::vector<Change>& entries,
                       const std::string& supplier)>
        revisedWorkbook;
    // The order editor's buttons for a stored order without pending changes: print the order (220),
    // mail the confirmation (230), send it to the suppliers (240), the invoice (250) and credit-note
    // (255) dialogs.
    std::function<void(ChainBill& cb, const std::string& poNo)> printOrder, mailConfirmation, mailToChina, invoice,
        creditNote;
    // A chain document of the order in a document mode (0 the complete set, 1 the customer's copy,
    // 2 the copy as mail, 4 the archive copy, 5 the copy as fax); true when it was done.
    std::function<bool(ChainBill& cb, const std::string& poNo, int mode)> document;
    // The editor's pickers: the customer's contact (61), the ship-to address (160), the broker
    // (175). Each changes the head and returns whether the choice differs from what it held.
    std::function<bool(ChainBill& cb, OrderHead& head)> pickContact, pickShipTo, pickBroker;
};

struct ChainBill {
    common::UserName user;                  // XQ_NAME
    std::filesystem::path workDir = ".";    // the data root
    settings::PathMap paths;
    Printers printers;
    WindowPosition position;
    std::function<Moment()> clock = systemMoment;
    xbase::Session session;
    CallPoints calls;
    QWidget* parent = nullptr;

    // The user code (first three characters of XQ_NAME, upper case) and its lower-case form.
    const std::string& code() const { return user.code; }
    std::string lowerCode() const;

    // The field handles of the open tables, resolved by the start (OPENDBFS); set while the
    // tables are open.
    std::shared_ptr<const ChainTables> tables;
    const ChainTables& f() const;

    xbase::Table& area(std::string_view alias) { return session.area(alias); }
    const common::Catalogue& catalogue() const { return common::catalogueOf("chainbill"); }
    // The table's file in the working folder.
    std::filesystem::path file(std::string_view table) const;
    xq::Date today() const { return clock().today; }
};

// A question with the buttons "&Yes" and "&No" (the program's boxes are English); CR LF breaks
// lines. true for Yes; Escape counts as No.
bool askYes(QWidget* parent, std::string_view text, std::string_view title, bool defaultYes = true);

// Applies the program's run-time settings to the table session: deleted records hidden, soft
// seeks, dates "dd.mm.yyyy" with the epoch 1990.
void applyRunTimeSettings(xbase::Session& s);
xq::DateFormat dateFormat();

}  // namespace xq::chainbill
