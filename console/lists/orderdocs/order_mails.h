#pragma once
// The order mails of the order desk, written as jobs for the mail and fax server: the mailed
// confirmation of backorder lines, the notice of a partial delivery that invoicing sends, and the
// overview of a customer's open orders. Each works on the order table (alias AUF, by order-line
// number) and the current customer (alias KD) and leaves both where they stood.
//
// Data in the HTML bodies (order texts, article descriptions, names, every table cell) is escaped
// before blanks and letters are converted, so it can never become markup. A customer without the
// address a job needs gets a message instead of a job that cannot be delivered, and a job that
// cannot be written says so, naming the pick-up folder.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "console/core/desk.h"

namespace xq::lists {

using desk::Desk;

// The confirmation of backorder lines mailed to the customer (home build). False when nothing was
// written.
bool MAILAUF2KD(Desk& d, const std::vector<std::string>& lines, bool depot);

// A split line of invoicing: {order-line number, quantity delivered today, quantity kept open}.
using SplitLine = std::array<std::string, 3>;
// The partial-delivery notice: a mail to the confirmation address, else a fax. No message when it
// was written.
bool TEILFAKTEML(Desk& d, const std::vector<SplitLine>& split);

// The open-orders overview mailed to the customer (home, branch and US builds).
bool MAILAUFLIST(Desk& d, const std::vector<std::string>& lines, bool depot);

// The order-kind texts of the order mail ("TEL" "Tel/Fax-Auftrag  ", ...; others the first).
std::string orderMailKind(std::string_view aufArt);

}  // namespace xq::lists
