/*
 * Turns an invoice and its recipient into a line of the agent's import file, and keeps a transfer
 * list and monthly logs of what was handed over. Text is UTF-8 until carrierField converts each
 * value, so a finished line is already ANSI and must not be converted again. CarrierFile::send
 * works under the side lock: it consults the list, creates the import file if necessary, appends
 * the line and only then records the transfer. The public log method takes the same lock, whereas
 * logLocked relies on its caller holding it.
 */
#include "console/orders/carrier_file.h"

#include <ctime>

#include "console/orders/shared_file.h"
#include "platform/values/codepage.h"
#include "platform/values/text.h"

namespace xq::orders {

const settings::Setting kCarrierFolder{"goods_issue", "carrier_folder", "Dachser",
                                       "folder of the forwarding agent's import file (relative: from the data root)"};

// The eleven columns must match the order in which carrierLine writes its values. The third name
// is always sent empty, and "Empfängerergänzung" carries the customer number.
const char* const kCarrierHeader =
    "Auftragsnummer;Empfängername-1;Empfängername-2;Empfängername-3;Empfängerstrasse;Empfängerland;Empfänger-PLZ;"
    "Empfängerort;Empfängerergänzung;Produkt;Frankatur";

namespace {

// An empty prefix matches every text, so callers have to rule out an empty OwnCountry prefix
// first.
bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

std::string ansi(std::string_view utf8) { return fromUtf8(utf8, CodePage::Cp1252); }

bool fiveDigits(std::string_view s) {
    if (s.size() != 5) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Removes at most one prefix, trying the build's own before the list, and expects capitals. A
// postcode with no listed prefix comes back unchanged.
std::string stripPrefix(std::string plz, std::initializer_list<std::string_view> prefixes, const OwnCountry& own) {
    if (!own.prefix.empty() && startsWith(plz, own.prefix)) return plz.substr(own.prefix.size());
    for (auto p : prefixes)
        if (startsWith(plz, p)) return plz.substr(p.size());
    return plz;
}

}  // namespace

// " d-80331 " becomes "80331"; trimming and capitals come first because the prefixes are compared
// exactly.
std::string carrierPostcode(std::string_view plz, const OwnCountry& own) {
    return stripPrefix(xq::upper(xq::alltrim(plz)), {"DE-", "CH-", "AT-", "FR-", "D-", "A-", "L-", "F-"}, own);
}

std::pair<std::string, std::string> directDispatchCountry(std::string_view plz, const OwnCountry& own) {
    std::string p = xq::upper(xq::alltrim(plz));
    std::string country;
    struct Rule {
        std::string_view a, b, country;
    };
    static const Rule kRules[] = {{"DE-", "D-", "DE"}, {"AT-", "A-", "AT"}, {"CH-", "CH-", "CH"},
                                  {"FR-", "F-", "FR"}, {"SE-", "S-", "SE"}, {"LU-", "L-", "LU"}};
    // Five bare digits count as German before any prefix is looked at. Otherwise the first
    // matching rule decides, so "F-75001" gives "FR" and "75001", and the build's own prefix is
    // tried last. If nothing matches, the country stays empty.
    if (fiveDigits(p)) country = "DE";
    for (const auto& r : kRules)
        if (country.empty() && (startsWith(p, r.a) || startsWith(p, r.b))) country = std::string(r.country);
    if (country.empty() && !own.prefix.empty() && startsWith(p, own.prefix)) country = own.country;
    return {country, stripPrefix(p, {"DE-", "CH-", "AT-", "FR-", "SE-", "D-", "A-", "L-", "F-"}, own)};
}

std::string carrierField(std::string_view utf8) {
    std::string clean;
    for (char c : utf8) {
        // Works bytewise on UTF-8, where the bytes of an umlaut are all 0x80 or above. As signed
        // char they could be negative and pass for control characters, hence the cast. A semicolon
        // or line break left in a value would shift the columns or split the line.
        auto u = static_cast<unsigned char>(c);
        if (c == ';') clean += ',';
        else if (c == '"') clean += '\'';
        else if (u < 0x20 || u == 0x7F) clean += ' ';
        else clean += c;
    }
    clean = xq::alltrim(clean);
    return clean.empty() ? std::string("\"\"") : ansi(clean);
}

std::string carrierLine(std::string_view invoice, const CarrierRecipient& r, std::string_view kdnr) {
    std::string line = carrierField(invoice);
    for (const std::string* v : {&r.name1, &r.name2})
        line += ";" + carrierField(*v);
    line += ";\"\"";
    for (const std::string* v : {&r.street, &r.country, &r.postcode, &r.town})
        line += ";" + carrierField(*v);
    line += ";" + carrierField(kdnr) + ";Y;031\r\n";
    return line;
}

CarrierStamp carrierStampNow() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&t, &tm);
    // All three texts come from one reading of the clock, so an entry's date and its log file
    // agree on the month even at midnight: 15 January 2027 gives "15.01.27" and "2701".
    char date[16], time[8], yymm[8];
    std::strftime(date, sizeof date, "%d.%m.%y", &tm);
    std::strftime(time, sizeof time, "%H:%M", &tm);
    std::strftime(yymm, sizeof yymm, "%y%m", &tm);
    return {date, time, yymm};
}

// The lock interface is kept by reference and must outlive this object.
CarrierFile::CarrierFile(std::filesystem::path folder, std::string user, common::LockUi& ui)
    : folder_(std::move(folder)), user_(std::move(user)), ui_(ui) {}

std::filesystem::path CarrierFile::logFile(std::string_view yymm) const {
    return folder_ / "LOG" / ("WAUFTRAG_" + std::string(yymm) + ".LOG");
}

// Scans the whole list and lets later entries replace earlier ones. It takes no lock itself; send
// calls it with the lock held.
std::optional<Transfer> CarrierFile::lastTransfer(std::string_view invoice) const {
    std::string text = readWhole(sentList());
    std::optional<Transfer> last;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t a = line.find(';');
        // A line with fewer than two semicolons is skipped. The invoice must match exactly,
        // without trimming, and everything after the second semicolon is the user.
        size_t b = a == std::string::npos ? a : line.find(';', a + 1);
        if (b == std::string::npos || line.substr(0, a) != invoice) continue;
        last = Transfer{line.substr(0, a), line.substr(a + 1, b - a - 1), line.substr(b + 1)};
    }
    return last;
}

// The caller must hold the side lock. Errors in creating the folder or appending are not reported,
// so a failed log entry does not change the outcome of a transfer.
void CarrierFile::logLocked(std::string_view invoice, std::string_view event, bool withUser, const CarrierStamp& when) {
    std::error_code ec;
    std::filesystem::create_directories(folder_ / "LOG", ec);
    std::string line = std::string(invoice) + "  " + when.date + " " + when.time + " " +
                       (withUser ? user_ : std::string()) + "  " + std::string(event) + "\r\n";
    appendOnce(logFile(when.yymm), ansi(line));
}

void CarrierFile::log(std::string_view invoice, std::string_view event, bool withUser, const CarrierStamp& when) {
    SideLock lock;
    // If the lock is not obtained, the entry is dropped.
    if (!lock.acquire(lockFile(), ui_)) return;
    logLocked(invoice, event, withUser, when);
}

CarrierFile::Result CarrierFile::send(std::string_view invoice, const CarrierRecipient& r, std::string_view kdnr,
                                      bool onlyOnce, const CarrierStamp& when) {
    Result out;
    if (!std::filesystem::is_directory(folder_)) {
        // Without its folder neither the file nor the lock file or the log can be written.
        out.message = "Die Import Datei zu Dachser D-Schuttle ( Neu ) konnte nicht erstellt werden !!!; ;";
        return out;
    }
    // The lock covers everything from the duplicate check to the log. Checked outside it, two
    // desks could both find the invoice unlisted and both append it.
    SideLock lock;
    if (!lock.acquire(lockFile(), ui_)) {
        out.message = "Die Import Datei zu Dachser ist gesperrt !!!;Rechnung " + std::string(invoice) +
                      " wurde nicht übergeben.; ;";
        return out;
    }
    // The caller can tell this case from a failure by the empty message. Without onlyOnce a listed
    // invoice is appended again.
    if (onlyOnce && lastTransfer(invoice)) return out;
    std::string path = csv().string();
    if (!std::filesystem::exists(csv())) {
        if (!createWith(csv(), ansi(std::string(kCarrierHeader) + "\r\n"))) {
            logLocked(invoice, path + " nicht anlegbar !", true, when);
            out.message = "Die Import Datei zu Dachser D-Schuttle ( Neu ) konnte nicht erstellt werden !!!; ;";
            return out;
        }
        if (!std::filesystem::exists(csv())) {
            logLocked(invoice, path + " nicht gefunden !", true, when);
            out.message = "Die Import Datei zu Dachser D-Schuttle nicht gefunden !!!; ;";
            return out;
        }
    }
    std::string line = carrierLine(invoice, r, kdnr);
    if (!appendOnce(csv(), line, false)) {
        std::string event = "Daten RechnNr. '" + std::string(invoice) + "'  nicht/fehlerhaft übernommen !";
        // For a direct-dispatch address the event is logged with "DV/" in front and without the
        // user code.
        bool direct = r.tag == "DV";
        logLocked(invoice, direct ? "DV/" + event : event, !direct, when);
        out.message = "Import Datei zu Dachser - Daten RechnNr. '" + std::string(invoice) +
                      "'  nicht/fehlerhaft übernommen !!!; ;";
        return out;
    }
    // From here the invoice counts as handed over, whatever becomes of the list and the log.
    out.sent = true;
    // lastTransfer reads this layout back: invoice, time and user, separated by semicolons.
    appendOnce(sentList(), ansi(std::string(invoice) + ";" + when.date + " " + when.time + ";" + user_ + "\r\n"));
    // The line as logged: the raw ANSI line is logged as it went out (without its line end).
    std::string logged = std::string(invoice) + "  " + when.date + " " + when.time + " " + user_ + "  ";
    std::error_code ec;
    std::filesystem::create_directories(folder_ / "LOG", ec);
    // Only the part in front is converted, because a second conversion would spoil the umlauts in
    // the line. The line brings its own CR LF.
    appendOnce(logFile(when.yymm), ansi(logged + r.tag + " ") + line);
    return out;
}

}  // namespace xq::orders
