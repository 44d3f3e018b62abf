#pragma once
// Sending an order confirmation: the route question of the build, the printer route through the
// print program, the mail and fax jobs, the confirmation archive `pr_conf` and the outside
// confirmation archiver.
//
// Order of the steps: the document is built and sent first; only a document that went out (or was
// handed to the printer) draws a confirmation number and is archived, so that a job that could not
// be written leaves neither a number nor archive lines behind and can simply be sent again.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/lists/orderdocs/confirmation.h"
#include "platform/settings/settings.h"

namespace xq::lists {

// The confirmation archiver (an outside program of the site; unset: the missing-program message).
extern const settings::Setting kConfirmationArchiver;

// Reads the document of the marked lines; nullopt after the not-found message when the first line
// is missing.
std::optional<ConfDoc> collectConfirmation(Desk& d, const std::vector<std::string>& lines, bool cancel, bool depot);

// The origin code of the archive lines ("DE", "WS" for the house's own customer numbers, "XP",
// "PL", "BN", "UK", "CZ"); empty in the US build, which archives nothing.
std::string archiveNat(const Desk& d, std::string_view kdnr);

// Draws a new confirmation number and appends the lines to `pr_conf` in order (trailing blanks and
// a left margin of four blanks removed, in the Windows code page). nullopt after a message when no
// number could be drawn or a line could not be appended.
std::optional<std::string> archiveConfirmation(Desk& d, const std::vector<std::string>& lines, std::string_view nat);

// The arguments of the archiver: number, name1 without quotes, customer number, postcode, today
// ("dd.mm.yy") and "J" for a cancellation, else "N".
std::vector<std::string> archiverArguments(std::string_view confNo, const DocCustomer& kd, Date today, bool cancel);
// Starts the archiver and waits for it; the message when it is missing or cannot be started.
bool startArchiver(Desk& d, std::string_view confNo, const DocCustomer& kd, bool cancel);

// The route question and the confirmation of the marked lines (the order screen's call).
void PRAUFBEST(Desk& d, const std::vector<std::string>& lines, bool cancel, bool depot);

enum class MailOrFax { ByCustomer, Mail, Fax };
// The mail/fax route. `route` ByCustomer: mail when the customer has a confirmation address, else
// fax (home build). `address` (export build): mail to it without asking, and then neither a copy
// mail nor the archive. True when the document went out.
bool FAXAUFBEST(Desk& d, const std::vector<std::string>& lines, bool cancel, bool depot,
                MailOrFax route = MailOrFax::ByCustomer, std::string_view address = {});

}  // namespace xq::lists
