#pragma once
// The forwarding agent's import file "WAUFTRAG.CSV": one line per invoice handed over, read by
// the agent's own software. ANSI code page, fields separated by ";", lines ended by CR LF, the
// header line first, always eleven fields.
//
// Beside it: the transfer list "WAUFTRAG.SENT" (invoice, time, user of every transfer that went
// through), which keeps an invoice from being handed over twice by accident; the lock file
// "WAUFTRAG.LCK", held while a desk creates, appends or reads the three files; and the monthly
// logs "LOG\WAUFTRAG_yymm.LOG".
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/netlock.h"
#include "platform/settings/settings.h"

namespace xq::orders {

// The folder of the import file; a relative folder counts from the data root.
extern const settings::Setting kCarrierFolder;

// The header line (UTF-8; written in ANSI).
extern const char* const kCarrierHeader;

struct CarrierRecipient {
    std::string name1, name2, street, country, postcode, town;   // UTF-8
    std::string tag;   // where the address came from: "KD", "DV", "WH" or the delivery-address number
};

// A build's own country prefix of postcodes ("PL-" and "PL" in the Polish build); empty in the others.
struct OwnCountry {
    std::string prefix;
    std::string country;
};

// The postcode of a customer or delivery address as the agent wants it: upper case, the country
// prefixes "DE-", "CH-", "AT-", "FR-", "D-", "A-", "L-", "F-" (and the build's own) removed.
std::string carrierPostcode(std::string_view plz, const OwnCountry& own = {});
// Country and postcode of a direct-dispatch address, whose country is only in its postcode.
std::pair<std::string, std::string> directDispatchCountry(std::string_view plz, const OwnCountry& own = {});

// One value as a field: trimmed, ";" -> ",", '"' -> "'", control characters -> blank, ANSI; an
// empty value as two double-quote characters.
std::string carrierField(std::string_view utf8);
// The data line with its CR LF.
std::string carrierLine(std::string_view invoice, const CarrierRecipient& r, std::string_view kdnr);

struct CarrierStamp {
    std::string date;   // "dd.mm.yy"
    std::string time;   // "hh:mm"
    std::string yymm;   // of the log file
};
CarrierStamp carrierStampNow();

struct Transfer {
    std::string invoice, when, user;
};

class CarrierFile {
public:
    CarrierFile(std::filesystem::path folder, std::string user, common::LockUi& ui = common::lockUi());

    std::filesystem::path csv() const { return folder_ / "WAUFTRAG.CSV"; }
    std::filesystem::path sentList() const { return folder_ / "WAUFTRAG.SENT"; }
    std::filesystem::path lockFile() const { return folder_ / "WAUFTRAG.LCK"; }
    std::filesystem::path logFile(std::string_view yymm) const;

    // The last transfer of the invoice in the transfer list.
    std::optional<Transfer> lastTransfer(std::string_view invoice) const;

    struct Result {
        bool sent = false;
        std::string message;   // for the user when not sent
    };
    // Appends the invoice's line under the lock. With `onlyOnce`, an invoice already listed is
    // left alone (sent false, no message). A transfer that went through is listed and logged.
    Result send(std::string_view invoice, const CarrierRecipient& r, std::string_view kdnr, bool onlyOnce,
                const CarrierStamp& when = carrierStampNow());
    // A log line for a transfer that could not start (missing address); `withUser` false leaves
    // the user code out.
    void log(std::string_view invoice, std::string_view event, bool withUser = true,
             const CarrierStamp& when = carrierStampNow());

private:
    void logLocked(std::string_view invoice, std::string_view event, bool withUser, const CarrierStamp& when);

    std::filesystem::path folder_;
    std::string user_;
    common::LockUi& ui_;
};

}  // namespace xq::orders
