// Deleting a customer: the checks and the question of the build, the contacts handed to the print
// program for the deletion note, then the contacts and the customer record themselves.
//
// The builds differ in who may delete, whether open order lines stop it, whether the customer's
// lock is taken before anything else, and in the words of the question; the steps are the same.
#include "common/desk_fields.h"
#include "common/handover.h"
#include "common/netlock.h"
#include "console/core/buildprofile.h"
#include "console/core/kit_box.h"
#include "console/core/printhub_start.h"
#include "console/customers/customer_desk.h"
#include "console/customers/customer_masks.h"
#include "console/customers/customer_ops.h"
#include "platform/values/codepage.h"
#include "platform/values/text.h"

namespace xq::desk {
namespace fs = std::filesystem;
using namespace xq::customers;

namespace {

struct DeletionForm {
    const settings::Setting* users = nullptr;   // who may delete
    bool openOrderTest = true;                  // open order lines stop the deletion
    bool lockFirst = false;                     // the customer's lock before anything else
    std::string openOrders;                     // the message of open order lines
    std::vector<std::string> question;          // the name goes between the first and the last line
    size_t nameWidth = 26;
};

DeletionForm formOf(const Desk& d) {
    const ModuleProfile& m = d.profile.modules;
    DeletionForm f;
    f.users = m.deletionOwnUserList ? &kExportDeleteUsers : &kDeleteUsers;
    f.openOrderTest = m.deletionOpenOrderTest;
    f.lockFirst = m.deletionLockFirst;
    if (d.profile.german) {
        if (f.openOrderTest) f.openOrders = "Der Kunde hat noch offene Rückstände;und kann nicht gelöscht werden !!!;;";
        f.question = {"Sollen die Daten des Kunden", " gelöscht werden ?"};
    } else {
        f.openOrders = "This Customer can not be deleted because of open Backorders !!!;;";
        f.question = {"Delete Customer", " Please, confirm."};
        f.nameWidth = 28;   // the width the English box centres its lines in
    }
    return f;
}

// The print program prints the deletion note with the contacts of the hand-over file.
void printDeletionNote(Desk& d, xbase::Table& kd, const std::string& kdnr) {
    const common::CustomerFields c(kd);
    std::string contacts = "Contact no found !";
    if (xbase::Table* tel = d.session.find("TEL")) contacts = CTEXT_KDTEL(*tel, kdnr, d.profile.dateFormat);
    fs::path handOver = common::handover::mapPath(d.paths, d.userCode, common::handover::kContactTextFile);
    common::handover::writeHandOverFile(handOver, fromUtf8(contacts, CodePage::Cp1252));
    // One configured program in every build; its message stays German in every build, and the
    // deletion goes on without it.
    startPrintHub(d, common::handover::deletionNote(d.profile.printCode, int(kd.num(c.VERTR)), kd.str(c.KDNR),
                                                    kd.str(c.NAME1), kd.str(c.PLZ), kd.str(c.ORT)));
}

// Runs the deletion of the current customer; true when it was deleted.
bool deleteCustomer(Desk& d, const DeletionForm& f) {
    if (f.users && !userInList(d, *f.users)) return false;
    xbase::Table& kd = customerTable(d);
    if (kd.eof()) return false;
    const common::CustomerFields c(kd);
    // The lock, when taken first, is held until the deletion takes it over and released on every
    // way out before; without it nothing happens.
    common::TableLock held;
    if (f.lockFirst) {
        if (!common::RECLOCK(2, kd)) return false;
        held = common::TableLock(&kd);
    }
    std::string kdnr = xq::trim(kd.str(c.KDNR));
    if (f.openOrderTest && LOPENAUF(d, kdnr)) {
        message(d, f.openOrders, "W+/BG,GR+/R");
        return false;
    }
    std::vector<std::string> lines = f.question;
    lines.insert(lines.begin() + 1, cutChars(xq::trim(kd.str(c.NAME1)), int(f.nameWidth)));
    if (!LJANEINBOX(d.kit, lines, false)) return false;
    uint32_t rec = kd.recno();
    printDeletionNote(d, kd, kdnr);
    if (xbase::Table* tel = d.session.find("TEL")) DELKDTELRECS(*tel, kdnr);
    held.release();
    kd.goTo(rec);
    return deleteCurrentCustomer(kd);
}

}  // namespace

bool KDDEL(Desk& d) { return deleteCustomer(d, formOf(d)); }

uint32_t NKDDEL(Desk& d) {
    deleteCustomer(d, formOf(d));
    return customerTable(d).recno();
}

}  // namespace xq::desk
