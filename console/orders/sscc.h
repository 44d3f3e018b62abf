#pragma once
// SSCC numbers of the shipping labels and the label log that keeps them unique.
//
// An SSCC is "00" (the application identifier) + 17 digits + the GS1 check digit: the extension
// digit, the company's location number ILN (seven digits), a three-digit label number and the
// six-digit invoice number. An invoice's labels are numbered from 000; a later run for the same
// invoice goes on after the highest number printed, so no two labels ever carry the same SSCC and
// the first label of an invoice keeps the number it always had. The numbers printed are kept in
// the label log of the data folder, appended under the log's lock once the labels were sent.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/netlock.h"
#include "platform/settings/settings.h"

namespace xq::orders {

// The extension digit: data sets that share one ILN give each a digit of its own.
extern const settings::Setting kSsccExtension;

// The digits followed by their GS1 check digit (weights 3 and 1 alternating from the left of
// 17 digits, i.e. 3 on the rightmost digit).
std::string CMACHNVE(std::string_view digits);

// The SSCC text of label `label` (0 .. 999) of an invoice.
std::string ssccOf(char extension, std::string_view iln, int label, std::string_view invoice);

// The highest label number of the invoice in the log's text; -1 when it has none.
int highestLabel(std::string_view logText, std::string_view invoice);

struct SsccRequest {
    std::filesystem::path log;     // the label log
    std::string extension;         // the setting's text; must be one digit
    std::string iln;               // trimmed ILN of the configuration record
    std::string invoice;           // six digits
    int count = 0;
    std::string user;
    std::string stamp;             // "dd.mm.yy hh:mm"
    bool english = false;
};

struct SsccOutcome {
    bool printed = false;
    std::string message;           // for the user when not printed (";" splits lines)
    std::vector<std::string> ssccs;
};

// Numbers the labels and calls `print` with their SSCCs while holding the log's lock; `print`
// returns an empty text when the labels went out, else the message. Only then are the numbers
// appended to the log. A wrong ILN or extension, or an invoice whose numbers are used up, prints
// nothing.
SsccOutcome printWithSsccs(const SsccRequest& r, const std::function<std::string(const std::vector<std::string>&)>& print,
                           common::LockUi& ui = common::lockUi());

}  // namespace xq::orders
