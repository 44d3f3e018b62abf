/*
 * Gives shipping labels their SSCC numbers and records them in a text log. A run checks its input,
 * takes the log's lock, finds the invoice's highest logged label, builds the next numbers, hands
 * them to the print callback and appends them to the log. The log is the only memory between runs.
 * Reading, printing and appending all happen under one lock, so a second desk can start counting
 * only after the first has finished.
 */
#include "console/orders/sscc.h"

#include <algorithm>
#include <cstdio>

#include "console/orders/shared_file.h"
#include "platform/values/text.h"

namespace xq::orders {

const settings::Setting kSsccExtension{"goods_issue", "sscc_extension", "3",
                                       "extension digit of the SSCC numbers; sscc_extension_<program> gives a build its own digit (data "
                                       "sets sharing one ILN take different digits)"};

namespace {

bool allDigits(std::string_view s) {
    // Without this an empty text would pass, as the loop finds no wrong character.
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

std::string threeDigits(int n) {
    char buf[16];
    // Pads to at least three digits and does not cut longer numbers; the 999 limit in
    // printWithSsccs keeps the width fixed.
    std::snprintf(buf, sizeof buf, "%03d", n);
    return buf;
}

}  // namespace

std::string CMACHNVE(std::string_view digits) {
    int sum = 0;
    // Weight 3 on the rightmost digit and every second one to its left.
    for (size_t i = 0; i < digits.size(); ++i) {
        int d = digits[i] - '0';
        // Counts from the right end: the last digit gives 1, which is odd and takes weight 3, the
        // one before it gives 2 and takes weight 1.
        bool three = (digits.size() - i) % 2 == 1;
        sum += three ? 3 * d : d;
    }
    // The check digit lifts the sum to the next multiple of ten: 75 gives 10 - 5 = 5. The outer
    // remainder turns the 10 of a sum such as 80 into 0.
    return std::string(digits) + char('0' + (10 - sum % 10) % 10);
}

std::string ssccOf(char extension, std::string_view iln, int label, std::string_view invoice) {
    // 1 + 7 + 3 + 6 digits make the 17 that are weighted; the leading "00" stays out of the check
    // digit.
    return "00" + CMACHNVE(std::string(1, extension) + std::string(iln) + threeDigits(label) + std::string(invoice));
}

int highestLabel(std::string_view text, std::string_view invoice) {
    // Starting at -1 makes the caller's "+ 1" begin an unknown invoice, or a missing log, at label
    // 000.
    int best = -1;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        // invoice;label;sscc;stamp;user
        if (line.size() < invoice.size() + 4 || line.substr(0, invoice.size()) != invoice || line[invoice.size()] != ';')
            continue;
        std::string_view label = line.substr(invoice.size() + 1, 3);
        // Skips damaged lines, which also keeps std::stoi from throwing on them.
        if (!allDigits(label)) continue;
        best = std::max(best, std::stoi(std::string(label)));
    }
    return best;
}

SsccOutcome printWithSsccs(const SsccRequest& r, const std::function<std::string(const std::vector<std::string>&)>& print,
                           common::LockUi& ui) {
    SsccOutcome out;
    if (r.iln.size() != 7 || !allDigits(r.iln)) {
        out.message = r.english ? "The ILN of the configuration record is not a number of 7 digits !;No labels printed.;"
                                : "Die ILN im Konfigurationssatz ist keine 7-stellige Zahl !;Es wurden keine Etiketten gedruckt.;";
        return out;
    }
    if (r.extension.size() != 1 || !allDigits(r.extension)) {
        out.message = r.english ? "The SSCC extension digit is not set up as one digit !;No labels printed.;"
                                : "Die Reservestelle der NVE ist nicht als eine Ziffer eingerichtet !;Es wurden keine Etiketten gedruckt.;";
        return out;
    }
    // This refusal carries no message: the caller gets printed == false and an empty text.
    if (r.invoice.size() != 6 || !allDigits(r.invoice) || r.count < 1) return out;
    SideLock lock;
    // The lock lives until the function returns, on every path below.
    if (!lock.acquire(r.log.string() + ".lck", ui)) {
        out.message = r.english ? "The label log is locked by someone else !;No labels printed.;"
                                : "Das Etiketten-Protokoll ist gesperrt !;Es wurden keine Etiketten gedruckt.;";
        return out;
    }
    int first = highestLabel(readWhole(r.log), r.invoice) + 1;
    // With first = 999 and two labels wanted, 1000 exceeds 999 and the message reports 1000 - 999
    // = 1 left. The whole run is refused, not shortened.
    if (first + r.count - 1 > 999) {
        out.message = r.english ? "No more SSCC numbers for invoice " + r.invoice + " (" + std::to_string(1000 - first) +
                                      " left) !;No labels printed.;"
                                : "Für Rechnung " + r.invoice + " sind nur noch " + std::to_string(1000 - first) +
                                      " NVE-Nummern frei !;Es wurden keine Etiketten gedruckt.;";
        return out;
    }
    char ext = r.extension[0];
    for (int i = 0; i < r.count; ++i) out.ssccs.push_back(ssccOf(ext, r.iln, first + i, r.invoice));
    std::string failed = print(out.ssccs);
    // Nothing has been logged yet, so the next run hands out the same numbers again.
    if (!failed.empty()) {
        out.message = failed;
        return out;
    }
    out.printed = true;
    std::string lines;
    for (int i = 0; i < r.count; ++i)
        lines += r.invoice + ";" + threeDigits(first + i) + ";" + out.ssccs[size_t(i)] + ";" + r.stamp + ";" + r.user + "\r\n";
    // printed stays true when the append fails, because the labels are already out; the message
    // then comes along with a successful print.
    if (!appendOnce(r.log, lines))
        out.message = r.english ? "The labels were printed, but the label log could not be written !;"
                                : "Die Etiketten wurden gedruckt, aber das Etiketten-Protokoll konnte nicht geschrieben werden !;";
    return out;
}

}  // namespace xq::orders
