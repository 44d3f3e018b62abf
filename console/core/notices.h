#pragma once
// What the order desk does for people rather than for records: the daily birthday check with its
// greetings, the sold-out notice, the seller table with its pick lists, the payment-method pick
// list, the two INI files of the order desk (found through the path map) and the short customer
// description of the customer screen.
#include <string>
#include <string_view>
#include <vector>

#include "common/jobfile.h"
#include "console/core/desk.h"

namespace xq::desk {

extern const settings::Setting kBirthdaySender;      // sender address of birthday mails
extern const settings::Setting kSoldOutRecipients;   // defaults of a new auslauf_mails.ini
extern const settings::Setting kUsaSoldOutRecipients;

// ---- INI files ---------------------------------------------------------------------------------------
// The street-price agreement type from "\Brelton\XQ93\Street_Preis.INI", or "-" after a message.
std::string CGETINI_STREET(Desk& d);
// The local file the legacy street-price INI path maps to.
std::filesystem::path streetPriceIni(const Desk& d);
// "auslauf_mails.ini" in the data folder, written with its defaults.
bool MAKEINIFILE(Desk& d);
// The recipients of the sold-out notice ("auslauf_mails.ini" is created first when missing).
std::vector<std::string> soldOutRecipients(Desk& d);
// The same as "@@NRL " lines, each ended with CR LF.
std::string CGETNRL(Desk& d);

// ---- seller table ------------------------------------------------------------------------------------
// Builds the seller table from the users table (alias SEC); true when it is not empty.
bool LGET_VKBNRDATA(Desk& d);
// The entry of a seller number; empty when there is none (a message first when the table is empty).
std::vector<Seller> AGET_SELLER4VKB(Desk& d, std::string_view vkbnr);
// Pick lists under a field at screen position (row, col) of the selected window. The choice is
// written into `field`; Esc leaves the field as it was. Both return false, so that the entry does
// not enter the field afterwards.
bool PICKVK4BNR(Desk& d, std::string& field, int row, int col);
bool PICKZAHLART(Desk& d, std::string& field, int row, int col);

// ---- greetings and notices -------------------------------------------------------------------------
// The company footer: hyphens, eight configured lines padded to 56, hyphens; CR LF between lines.
std::string CMAILFOOTER(const Desk& d);
// One greeting job: type 1 fax (address = fax number), 2 mail.
common::JobWriteResult DOGEBMAIL(Desk& d, int type, std::string_view name, std::string_view address, Date birthday);
// Name1 and town of a customer, or "Kunde mit KdNr <n> unbekannt ".
std::string GETKDNAMORT(Desk& d, std::string_view kdnr);
// The daily birthday check: greets the contacts whose birthday lies within the next five days
// once a year and lists them.
void CHK4GEBDAT(Desk& d);
// The sold-out notice of a phase-out article.
common::JobWriteResult MSGATAUSLAUF(Desk& d, std::string_view artcode, std::string_view build = "GER");

// 12 lines of 16 characters describing the current customer (alias KD).
std::vector<std::string> AGETKDDESCR(Desk& d);

// The pick-up folder of the mail and fax server (FAX_PFAD of the configuration record).
std::filesystem::path deskPickupFolder(Desk& d);
// Writes a job of the order desk into the pick-up folder under a new name "HHMMSS.<extension>".
// The name is taken as the job is written, so a job never replaces another one of the same
// second. Without a pick-up folder nothing is written and the result says so.
common::JobWriteResult CMAKEEMLFILE(Desk& d, const common::JobFile& job, const common::JobName& name = {});
// A key refused for want of a right says so: a box naming what is missing (a rights field of the
// users table, or the customer view).
void refusedForRight(Desk& d, std::string_view right);

// A job file written by the order desk: its command lines and plain body in the console's code
// page (OEM 850), as the mail server expects them from the console writers.
common::JobFile deskJob(common::JobStyle style = common::JobStyle::Plain);

}  // namespace xq::desk
