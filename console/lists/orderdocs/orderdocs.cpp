#include "console/lists/orderdocs/orderdocs.h"

#include <system_error>

#include "common/desk_fields.h"
#include "common/handover.h"
#include "console/core/buildprofile.h"
#include "console/core/printhub_start.h"
#include "console/lists/document_hooks.h"
#include "console/lists/orderdocs/confirmation_route.h"
#include "console/lists/orderdocs/order_mails.h"
#include "console/lists/printhub_lists.h"
#include "console/orders/invoice_journal.h"
#include "console/orders/orders.h"
#include "platform/values/text.h"

namespace xq::lists {

namespace ho = common::handover;

namespace {

// Code 11 of the English builds: the print program prints the confirmation of the lines itself.
bool printOrderDocument(desk::Desk& d, const std::vector<std::string>& numbers, bool cancel, bool depot) {
    xbase::Table* kd = d.session.find("KD");
    if (!kd || kd->eof()) return false;
    std::string kdnr = xq::alltrim(kd->str(common::CustomerFields(*kd).KDNR));
    size_t length = writeOrderNumbers(d, kdnr, numbers);
    if (length == 0) return false;
    // The print program's call follows the form of the build's confirmation.
    const desk::EnglishForm form = d.profile.orders.confirmationForm;
    ho::Call c = form == desk::EnglishForm::Export ? ho::orderDocumentsExport(kdnr, length, cancel)
                 : form == desk::EnglishForm::Usa  ? ho::orderDocumentsUs(kdnr, length, cancel, depot, true)
                                                   : ho::orderDocumentsBranch(d.profile.printCode, kdnr, length, cancel, depot);
    bool ok = desk::startPrintHub(d, c);
    std::error_code ec;   // printhub removes the file once read; one it never read goes too
    std::filesystem::remove(ho::mapPath(d.paths, d.userCode, ho::orderNumberFile(kdnr)), ec);
    return ok;
}

}  // namespace

void installOrderDocuments(desk::Desk& d) {
    auto& o = orders::orderHooks();
    o.PRAUFBEST = [](desk::Desk& desk, const orders::OrderNumbers& n, bool cancel, bool depot) {
        PRAUFBEST(desk, n, cancel, depot);
    };
    // The open-orders mail exists in every build but the export build.
    if (d.profile.documents.openOrdersMail)
        o.MAILAUFLIST = [](desk::Desk& desk, const orders::OrderNumbers& n, bool depot) { MAILAUFLIST(desk, n, depot); };
    else
        o.MAILAUFLIST = nullptr;
    orders::invoiceHooks().TEILFAKTEML = [](desk::Desk& desk, const std::vector<std::array<std::string, 3>>& split,
                                             std::string_view) { TEILFAKTEML(desk, split); };
    auto& h = documentHooks();
    h.PRAUBEST = [](desk::Desk& desk, const std::vector<std::string>& head, const std::vector<std::string>& lines) {
        return lists::PRAUBEST(desk, head, lines);
    };
    h.printOrderDocument = printOrderDocument;
}

}  // namespace xq::lists
