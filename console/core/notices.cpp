/*
 * Turns the desk's settings, build profile and open tables into pick lists, short customer texts
 * and job files for the mail and fax pick-up folder. Greetings and sold-out notices are both built
 * as a JobFile in code page 850 and go out through CMAKEEMLFILE, which takes the folder from the
 * configuration record. The seller lookup, the seller pick list and the customer description read
 * d.sellers, so LGET_VKBNRDATA has to fill it first. Tables are found by alias and belong to the
 * whole desk session, so an order changed here is set back before a normal return.
 */
#include "console/core/notices.h"

#include <algorithm>
#include <array>
#include <optional>

#include "common/config.h"
#include "common/desk_fields.h"
#include "common/fields.h"
#include "common/netlock.h"
#include "common/orders.h"
#include "common/valuehelpers.h"
#include "console/core/buildprofile.h"
#include "console/core/kit_box.h"
#include "console/core/startup.h"
#include "platform/settings/inifile.h"
#include "platform/textui/dialogs.h"
#include "platform/textui/utf.h"
#include "platform/values/number.h"
#include "platform/values/text.h"

namespace fs = std::filesystem;

namespace xq::desk {

const settings::Setting kBirthdaySender{"mail", "birthday_sender", "", "sender address of birthday mails"};
const settings::Setting kSoldOutRecipients{"mail", "soldout_recipients", "",
                                           "recipients (comma-separated) written into a new auslauf_mails.ini"};
const settings::Setting kUsaSoldOutRecipients{"mail", "soldout_recipients_usa", "",
                                              "recipients (comma-separated) of the US build's sold-out notice"};
const settings::Setting kFooter1{"company", "footer_1", "", "mail footer: company name"};
const settings::Setting kFooter2{"company", "footer_2", "", "mail footer: representation"};
const settings::Setting kFooter3{"company", "footer_3", "", "mail footer: street"};
const settings::Setting kFooter4{"company", "footer_4", "", "mail footer: postcode and town"};
const settings::Setting kFooter5{"company", "footer_5", "", "mail footer: telephone"};
const settings::Setting kFooter6{"company", "footer_6", "", "mail footer: fax"};
const settings::Setting kFooter7{"company", "footer_7", "", "mail footer: register entry"};
const settings::Setting kFooter8{"company", "footer_8", "", "mail footer: VAT identification"};
// Read through its key text: signatureLines asks for [company] and the profile's signatureKey, so
// a key renamed here has to be renamed in the profile too.
const settings::Setting kSignatureBranch{"company", "signature_branch", "",
                                         "signature lines (separated by '|') of the branch builds' greetings"};
const settings::Setting kSignatureUsa{"company", "signature_usa", "", "signature line of the US build's greetings"};

namespace {

const char* kStreetIni = "\\Brelton\\XQ93\\Street_Preis.INI";
const char* kSoldOutIni = "auslauf_mails.ini";

// Text cut or padded to a number of characters (not bytes).
std::string fit(std::string_view s, int n) {
    // Counts in UTF-32, so an umlaut is one character: fit("Köln", 6) adds two blanks, where a
    // count of bytes would add only one. A negative n would turn into a huge size.
    std::u32string u = tui::toU32(s);
    u.resize(size_t(n), U' ');
    return tui::toUtf8(u);
}

// Shortens like fit but does not pad, so the result can be joined with further text: cut("Bonn",
// 51) stays "Bonn".
std::string cut(std::string_view s, int n) {
    std::u32string u = tui::toU32(s);
    if (u.size() > size_t(n)) u.resize(size_t(n));
    return tui::toUtf8(u);
}

using common::dateAt;
using common::flagAt;
using common::textAt;

using common::ContactFields;

// A pick list one row below the field, returning the chosen line or nothing on Esc.
std::optional<std::string> pickBelow(Desk& d, const std::vector<std::string>& list, int row, int col, int initial,
                                     int widthExtra) {
    tui::Screen& s = d.screen();
    // Row and column count within the window holding the field, so its usable area is read before
    // s.open brings up another one.
    tui::Rect u = s.usable();
    int top = u.top + row + 1, left = u.left + col;
    // The first line alone sets the width, so the list must not be empty. The 16 characters of "
    // --------    " and an extra of 2 make a box of 18 columns.
    int width = tui::textWidth(list.front()) + widthExtra;
    // Stops at the last row: with 43 rows, top 40 and ten lines the bottom becomes 42, which
    // leaves three rows for the list.
    int bottom = std::min(s.rows() - 1, top + int(list.size()) - 1);
    int right = std::min(s.cols() - 1, left + width - 1);
    int previous = s.selected();
    s.open(top, left, bottom, right);
    s.setColour("w+/n*, n/w*,,, w+/n*");
    s.clear();
    tui::ChooserOptions o;
    o.initial = initial;
    int chosen = tui::chooseFromList(s, 0, 0, bottom - top, right - left, list, o);
    s.close();
    s.select(previous);
    // The chooser counts from 1; zero or less means no choice, and both callers then put in their
    // first line.
    if (chosen <= 0) return std::nullopt;
    return list[size_t(chosen - 1)];
}

// The profile names the entry to read. "signature_home" gives no lines at all; other keys are
// split at '|', so "Group Ltd.|Firma GmbH" becomes two lines.
std::vector<std::string> signatureLines(const Desk& d) {
    std::string key = d.profile.signatureKey;
    if (key == "signature_home") return {};
    return settings::splitList(d.settings.str("company", key, ""), '|');
}

}  // namespace

// ---- INI files ------------------------------------------------------------------------------------------

fs::path streetPriceIni(const Desk& d) { return d.paths.map(kStreetIni); }

std::string CGETINI_STREET(Desk& d) {
    fs::path path = streetPriceIni(d);
    if (!fs::exists(path)) {
        NMYALERT(d.kit, "'" + path.string() + "' nicht gefunden !", {"OK ┘"});
        return "-";
    }
    settings::IniFile ini = settings::IniFile::load(path, settings::Charset::Ansi);
    // A missing key is turned into "-" here, so that missing, empty and literal "-" values share
    // one message and one result.
    std::string v = ini.get("TYPKDVER", "MAX_TYPKDVER").value_or("-");
    if (v.empty() || v == "-") {
        NMYALERT(d.kit, "Street_Preis.INI - Wert 'MAX_TYPKDVER' nicht gefunden !", {"OK ┘"});
        return "-";
    }
    return v;
}

bool MAKEINIFILE(Desk& d) {
    settings::IniFile ini(settings::Charset::Ansi);
    ini.set("MAIN", "Description", "Email-Adresslisten für Benachrichtigung über Ausverkauf von Auslaufartikeln");
    int n = 0;
    // Keys run from 1 without gaps because soldOutRecipients reads them back by counting: two
    // configured addresses become entries 1 and 2.
    for (const auto& a : d.settings.list(kSoldOutRecipients)) ini.set("Email-Adressen", std::to_string(++n), a);
    // The blank entry keeps the section in the file; the reader drops blank values, so it adds no
    // recipient.
    if (n == 0) ini.set("Email-Adressen", "1", "");
    return ini.save(d.dataDir / kSoldOutIni);
}

std::vector<std::string> soldOutRecipients(Desk& d) {
    if (d.profile.modules.soldOutRecipientsFromSettings) return d.settings.list(kUsaSoldOutRecipients);
    fs::path p = settings::findNoCase(d.dataDir, kSoldOutIni);
    if (!fs::exists(p)) {
        MAKEINIFILE(d);
        // The lookup above ended on a name that does not exist, so the path is set to the file
        // just written.
        p = d.dataDir / kSoldOutIni;
    }
    // Loaded anew on each call, so an edited address list counts from the next notice on.
    settings::IniFile ini = settings::IniFile::load(p, settings::Charset::Ansi);
    std::vector<std::string> out;
    // The number of keys bounds the numbers tried, so entries must be numbered without gaps: keys
    // 1, 2 and 4 give a count of 3, and entry 4 is not read.
    size_t count = ini.keys("Email-Adressen").size();
    for (size_t i = 1; i <= count; ++i) {
        std::string a = xq::alltrim(ini.get("Email-Adressen", std::to_string(i), ""));
        if (!a.empty()) out.push_back(a);
    }
    return out;
}

std::string CGETNRL(Desk& d) {
    std::string out;
    for (const auto& a : soldOutRecipients(d)) out += "@@NRL " + a + "\r\n";
    return out;
}

// ---- seller table ---------------------------------------------------------------------------------------

bool LGET_VKBNRDATA(Desk& d) {
    // Emptied before the table is looked for: without SEC the former sellers are gone too and the
    // result is false.
    d.sellers.clear();
    xbase::Table* sec = d.session.find("SEC");
    if (!sec) return false;
    uint32_t rec = sec->recno();
    int order = sec->order();
    // The fields are resolved before the order is changed, so a missing field throws while the
    // table still stands as the caller left it.
    const common::UserFields f(*sec);
    sec->setOrder(common::orders::NATURAL);
    for (sec->goTop(); !sec->eof(); sec->skip()) {
        // Each filled number makes an entry of its own, so a user with 12 and 21 appears twice and
        // a user without numbers not at all.
        for (int field : f.sellerNumbers()) {
            std::string nr = textAt(*sec, field);
            if (!nr.empty()) d.sellers.push_back(Seller{nr, textAt(*sec, f.USR_NAME), textAt(*sec, f.NAME)});
        }
    }
    // The order goes back first and the record last, so the table ends on the record where the
    // caller had it.
    sec->setOrder(order);
    if (rec) sec->goTo(rec);
    // Numbers compare as text, so "9" would follow "10". The stable sort keeps users with the same
    // number in record order, and AGET_SELLER4VKB returns the first of them.
    std::stable_sort(d.sellers.begin(), d.sellers.end(), [](const Seller& a, const Seller& b) { return a.number < b.number; });
    return !d.sellers.empty();
}

std::vector<Seller> AGET_SELLER4VKB(Desk& d, std::string_view vkbnr) {
    // The message does not end the call; the search below then finds nothing and the result is
    // empty.
    if (d.sellers.empty()) NMYALERT(d.kit, std::string(vkbnr) + "  /  gaVKBNr empty", {"OK ┘"});
    if (xq::trim(vkbnr).empty()) return {};
    // The match is exact, so "12 " with a trailing blank does not find "12".
    for (const auto& s : d.sellers)
        if (s.number == vkbnr) return {s};
    return {};
}

bool PICKVK4BNR(Desk& d, std::string& field, int row, int col) {
    std::vector<std::string> list = {d.profile.sellerPickFirst.empty() ? "    --------    " : d.profile.sellerPickFirst};
    // Only numbers starting with the profile's digit are offered: with '1', sellers 11 and 12 are
    // listed and 21 is not.
    for (const auto& s : d.sellers)
        if (!s.number.empty() && s.number[0] == d.profile.sellerDigit) list.push_back(s.number + " " + s.name);
    int initial = 1;
    // Preselects the first line that starts with the field's first two characters, so "12" opens
    // on "12 Berg". A shorter field leaves the first line selected.
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].substr(0, 2) == field.substr(0, std::min<size_t>(2, field.size())) && field.size() >= 2) {
            initial = int(i) + 1;
            break;
        }
    // Esc puts the first line in, as the pick list always did: the dashes, that is no seller.
    field = pickBelow(d, list, row, col, initial, 2).value_or(list.front());
    // The field now holds the whole line, number and name, not the number alone.
    return false;
}

bool PICKZAHLART(Desk& d, std::string& field, int row, int col) {
    const auto& list = d.profile.paymentMethods;
    // Without payment methods the field stays as it is; the check also keeps list.front() valid
    // below.
    if (list.empty()) return false;
    int initial = 1;
    // Both sides are trimmed because the methods carry padding, as in "Vorkasse       ".
    for (size_t i = 0; i < list.size(); ++i)
        if (xq::trim(list[i]) == xq::trim(field)) initial = int(i) + 1;
    // Esc puts the first method in; the field is never left empty by the list.
    field = pickBelow(d, list, row, col, initial, 2).value_or(list.front());
    return false;
}

// ---- greetings ------------------------------------------------------------------------------------------

std::string CMAILFOOTER(const Desk& d) {
    // The order of this array is the order in the footer. An unset line comes out as 56 blanks
    // instead of dropping out, so the block keeps its ten lines.
    const settings::Setting* lines[] = {&kFooter1, &kFooter2, &kFooter3, &kFooter4,
                                        &kFooter5, &kFooter6, &kFooter7, &kFooter8};
    std::string out = std::string(56, '-');
    for (const auto* s : lines) out += "\r\n" + fit(d.settings.str(*s), 56);
    out += "\r\n" + std::string(56, '-');
    return out;
}

// Capitals, digits and underscores alone mark a field name: "KD_ONLY" becomes "das Recht KD_ONLY",
// while a text with small letters is shown without that prefix. The test for empty is needed
// because all_of is true for an empty range.
void refusedForRight(Desk& d, std::string_view right) {
    // A rights field is named as such; other texts stand as given.
    bool field = !right.empty() && std::all_of(right.begin(), right.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
    std::string what(right);
    if (d.profile.german)
        NMYALERT(d.kit, "Keine Berechtigung !;;Es fehlt " + (field ? "das Recht " + what : what) + ";", {"OK"});
    else
        NMYALERT(d.kit, "No permission !;;Missing " + (field ? "the right " + what : what) + ";", {"OK"});
}

common::JobFile deskJob(common::JobStyle style) { return common::JobFile(style, CodePage::Cp850); }

fs::path deskPickupFolder(Desk& d) {
    xbase::Table* cnf = d.session.find("CNF");
    // A missing table or record gives an empty path, which CMAKEEMLFILE turns into an error
    // result.
    if (!cnf) return {};
    auto rec = common::readConfigRecord(*cnf);
    if (!rec) return {};
    return common::pickupFolder(rec->faxPfad, d.paths);
}

common::JobWriteResult CMAKEEMLFILE(Desk& d, const common::JobFile& job, const common::JobName& name) {
    fs::path folder = deskPickupFolder(d);
    if (folder.empty()) {
        common::JobWriteResult r;
        r.error = "kein Abholordner im Konfigurationssatz";
        return r;
    }
    return common::writeJob(job, folder, name);
}

common::JobWriteResult DOGEBMAIL(Desk& d, int type, std::string_view name, std::string_view address, Date birthday) {
    const GreetingTexts& g = d.profile.greeting;
    common::JobFile job = deskJob();
    // A type other than 1 is written as mail; CHK4GEBDAT passes just 1 and 2.
    if (type == 1) {
        job.faxNumber(address);
        job.line();
        job.line();
    } else {
        job.email().to(address).from(d.settings.str(kBirthdaySender)).subject(g.subject);
    }
    // The job carries its own sending time, so it can be written days ahead: a check on 16.12. can
    // leave a job for 20.12. at the profile's hour.
    job.sendAt(birthday, g.sendTime);
    std::string hello = g.salutation;
    // Replaces the first placeholder only; 6 is the length of "{name}". A salutation without it
    // goes out unchanged.
    if (auto at = hello.find("{name}"); at != std::string::npos) hello.replace(at, 6, std::string(name));
    job.line(hello);
    job.line();
    job.lines(g.body);
    if (g.companyFooter) {
        job.line();
        job.line(CMAILFOOTER(d));
    } else {
        job.lines(signatureLines(d));
    }
    common::JobName jn;
    jn.extension = g.jobExtension;
    return CMAKEEMLFILE(d, job, jn);
}

std::string GETKDNAMORT(Desk& d, std::string_view kdnr) {
    xbase::Table* kd = d.session.find("KD");
    if (kd) {
        const common::CustomerFields f(*kd);
        int order = kd->order();
        uint32_t rec = kd->recno();
        // seek searches the order in force, so the number order has to be set first.
        kd->setOrder(common::orders::KD_NUMBER);
        bool found = kd->seek(Value(std::string(kdnr)));
        std::string out;
        // Taken before the table moves back, since textAt reads the current record.
        if (found) out = cut(textAt(*kd, f.NAME1) + " " + textAt(*kd, f.ORT), 51);
        kd->setOrder(order);
        if (rec) kd->goTo(rec);
        if (found) return out;
    }
    // Reached both when the number is not found and when KD is not open.
    return "Kunde mit KdNr " + std::string(kdnr) + " unbekannt ";
}

void CHK4GEBDAT(Desk& d) {
    xbase::Table* tel = d.session.find("TEL");
    xbase::Table* kd = d.session.find("KD");
    if (!tel || !kd) return;
    // Both field sets are resolved before orders and date format change, so a missing field throws
    // with the session untouched.
    const ContactFields c(*tel);
    const common::CustomerFields k(*kd);
    const GreetingTexts& g = d.profile.greeting;
    const DateFormat longFormat{"dd.mm.yyyy", d.profile.dateFormat.epoch};
    int kdOrder = kd->order();
    uint32_t kdRec = kd->recno();
    kd->setOrder(common::orders::KD_NUMBER);
    d.session.setDateFormat(longFormat);
    const Date today = d.today;
    const int year = today.year();
    std::vector<std::string> list;
    int telOrder = tel->order();
    // In record order, writing the mark cannot move a contact within the walk.
    tel->setOrder(common::orders::NATURAL);
    const int gebDone = c.GEB_DONE;
    for (tel->goTop(); !tel->eof(); tel->skip()) {
        Date born = dateAt(*tel, c.GEBDAT);
        if (born.empty()) continue;
        int bornYear = born.year();
        if (d.profile.modules.twoDigitBirthYears) {
            // The branch data hold birth years typed with two digits: read them around today.
            int yy = bornYear % 100;
            // In 2026 the digits 65 lie above 26 and give 1965, while 00 to 26 give 2000 to 2026.
            // A stored 2065 is therefore listed as 1965 with an age of 61.
            bornYear = yy > year % 100 ? 1900 + yy : 2000 + yy;
        }
        Date birthday = Date::fromYmd(year, born.month(), born.day());
        if (birthday.empty()) continue;  // 29 February in a year without it
        // Both ends count: on 16.12. birthdays from 16.12. to 21.12. pass, and 22.12. does not.
        if (birthday < today || birthday > today + 5) continue;
        // A first look without the lock, so that only contacts still due are locked. A mark from
        // last year does not hold back this year's greeting.
        Date done = tel->date(gebDone);
        if (!done.empty() && done.year() >= year) continue;
        // Mark first, under the record lock; a desk that marked it meanwhile has greeted already
        // (the old check read the mark before the lock and greeted twice).
        if (!common::waitRecordLock(*tel)) continue;
        // Reads the record again without moving, so the check below sees the mark as stored now
        // and not the one from before the lock.
        tel->skip(0);
        done = tel->date(gebDone);
        if (!done.empty() && done.year() >= year) {
            tel->unlock();
            continue;
        }
        // The mark comes before the customer lookup, so a contact of a blocked or unknown customer
        // is marked as well and not taken up again this year.
        tel->putDate(gebDone, today);
        tel->unlock();
        std::string kdnr = textAt(*tel, c.KDNR);
        bool found = kd->seek(Value(kdnr), true);
        if (!found || flagAt(*kd, k.KDSPERRE)) continue;
        std::string customerLine = g.customer + cut(textAt(*kd, k.NAME1), 51) + " " + textAt(*kd, k.ORT);
        std::string name = textAt(*tel, c.AP_NAME);
        int channel = common::NGETMSGTYPE(textAt(*tel, c.EMAIL), textAt(*tel, c.TELEFAX));
        if (channel == 1)
            DOGEBMAIL(d, 1, name, xq::trim(textAt(*tel, c.VORWAHL) + textAt(*tel, c.TELEFAX)), birthday);
        else if (channel == 2)
            DOGEBMAIL(d, 2, name, textAt(*tel, c.EMAIL), birthday);
        Date shown = Date::fromYmd(bornYear, born.month(), born.day());
        if (shown.empty()) shown = born;
        // The age is the one reached on this birthday, 2026 - 1976 = 50, even if the day is still
        // ahead.
        list.push_back(dtoc(shown, longFormat) + "  " + xq::str(year - bornYear, 2) + g.years + textAt(*tel, c.AP_ANREDE) +
                       "  " + name);
        list.push_back(std::string(15, ' ') + customerLine);
        list.push_back(std::string(15, ' ') + g.doneOn + dtoc(today, longFormat));
    }
    tel->setOrder(telOrder);
    // The window opens only when a contact was listed, so on other days the check passes without a
    // key press.
    if (!list.empty()) {
        tui::Screen& s = d.screen();
        int previous = s.selected();
        MWinArgs a;
        a.height = 17;
        a.width = 74;
        a.title = g.listTitle;
        a.colour = "n/w,n/w*,,,n/w";
        a.frame = true;
        a.titleColour = "n/w*";
        MWIN(d.kit, a);
        s.say(2, 0, g.listHeading, tui::attr("n/w"));
        s.say(3, 0, std::string(), tui::attr("n/w"));
        // maxCol is the last column counted from zero, hence one more character to fill the row.
        std::u32string rule(size_t(s.maxCol() + 1), U'─');
        s.say(3, 0, rule, tui::attr("n/w"));
        s.setColour("n/w, w+/n,,, w/n*");
        tui::chooseFromList(s, 4, 0, s.maxRow(), s.maxCol(), list);
        s.close();
        s.select(previous);
    }
    d.session.setDateFormat(d.profile.dateFormat);
    kd->setOrder(kdOrder);
    if (kdRec) kd->goTo(kdRec);
}

common::JobWriteResult MSGATAUSLAUF(Desk& d, std::string_view artcode, std::string_view build) {
    common::JobFile job = deskJob();
    job.email();
    for (const auto& a : soldOutRecipients(d)) job.listRecipient(a);
    job.subject("Nachricht über Auslaufartikel");
    job.line("Der ( Auslauf- ) Artikel " + xq::trim(artcode));
    job.line("wurde heute ausverkauft. ( Bestand ist Null. )");
    job.line();
    job.line("Auto-Nachricht vom Programm XQ-" + std::string(build) + ".");
    return CMAKEEMLFILE(d, job);
}

// ---- customer description -------------------------------------------------------------------------------

std::vector<std::string> AGETKDDESCR(Desk& d) {
    std::vector<std::string> lines;
    xbase::Table* kd = d.session.find("KD");
    if (!kd) return std::vector<std::string>(12, std::string(16, ' '));
    const common::CustomerFields k(*kd);
    std::string kdnr = textAt(*kd, k.KDNR);
    std::vector<std::string> types;
    xbase::Table* kdDlr = d.session.find("KD_DLR");
    xbase::Table* dlrDef = d.session.find("DLR_DEF");
    if (kdDlr && dlrDef && !kdnr.empty()) {
        const common::DealerLinkFields f(*kdDlr);
        const int typ = common::FieldResolver(*dlrDef)("TYP");
        int o1 = kdDlr->order();
        uint32_t r1 = kdDlr->recno();
        int o2 = dlrDef->order();
        uint32_t r2 = dlrDef->recno();
        kdDlr->setOrder("kdnr");
        dlrDef->setOrder("rec_id");
        // Links of one customer lie together in the kdnr order, so the walk ends at the first
        // other number.
        for (bool ok = kdDlr->seek(Value(kdnr)); ok && !kdDlr->eof() && textAt(*kdDlr, f.KDNR) == kdnr; kdDlr->skip()) {
            Date start = dateAt(*kdDlr, f.START), end = dateAt(*kdDlr, f.END);
            // Both bounds count: a link from today until today is shown, one that ended yesterday
            // is not.
            if (start > d.today || end < d.today) continue;
            if (dlrDef->seek(kdDlr->rawValue(f.DLR_DEF_ID))) types.push_back(cut(textAt(*dlrDef, typ), 16));
        }
        // Sorted by name, so the display does not depend on the order of the link records.
        std::sort(types.begin(), types.end());
        kdDlr->setOrder(o1);
        if (r1) kdDlr->goTo(r1);
        dlrDef->setOrder(o2);
        if (r2) dlrDef->goTo(r2);
    }
    std::string sellerName = " -------- ";
    // An empty number matches no seller and leaves the dashes standing.
    std::string vkbnr = textAt(*kd, k.VKBNR);
    for (const auto& s : d.sellers)
        if (!vkbnr.empty() && s.number == vkbnr) sellerName = s.name;
    lines.push_back(fit("Sell. " + sellerName, 16));
    for (const auto& t : types) lines.push_back(fit(t, 16));
    if (textAt(*kd, k.DEPO_TYPE).find('K') != std::string::npos && lines.size() < 12)
        lines.push_back(fit("hat Kommi-Lager", 16));
    std::string diag = xq::upper(xq::alltrim(d.settings.str(kDiagnosticUser)));
    // The test for empty comes first, so an unset setting matches nobody. The setting is put in
    // capitals, so the user code has to be in capitals to match.
    if (!diag.empty() && diag == d.userCode) {
        xbase::Table* sec = d.session.find("SEC");
        std::optional<common::UserFields> u;
        if (sec) u.emplace(*sec);
        while (lines.size() < 4) lines.push_back(std::string(16, ' '));
        // Exactly four lines stay in front, because the eight diagnostic lines below then fill the
        // twelve; further dealer types drop out.
        lines.resize(4);
        std::string nrs;
        // Seven numbers of two characters make 14, which stand under the 14 letters of the heading
        // line; an empty number shows as "--".
        for (int f : u ? u->sellerNumbers() : std::array<int, 7>{-1, -1, -1, -1, -1, -1, -1}) {
            std::string v = sec ? textAt(*sec, f) : std::string();
            nrs += v.empty() ? "--" : fit(v, 2);
        }
        // Gives "0" for a table that is not open, a field index below zero or the end of the
        // table, so no absent field is read.
        auto num = [&](xbase::Table* t, int f) {
            return t && f >= 0 && !t->eof() ? xq::str(t->num(f), 1) : std::string("0");
        };
        lines.push_back(fit(d.userCode + "  vknr    " + (u ? textAt(*sec, u->VKNR) : "") + " ", 16));
        lines.push_back(" DEATCHCZGBPLBN ");
        lines.push_back(fit(" " + nrs + " ", 16));
        lines.push_back(fit(" kd_class     " + num(sec, u ? u->KD_CLASS : -1) + " ", 16));
        lines.push_back(fit(" kd_only      " + num(sec, u ? u->KD_ONLY : -1) + " ", 16));
        lines.push_back(fit("Kunde - " + sellerName, 16));
        lines.push_back(fit(" vkbnr       " + vkbnr + " ", 16));
        lines.push_back(fit(" kd_class     " + num(kd, k.KD_CLASS) + " ", 16));
    }
    while (lines.size() < 12) lines.push_back(std::string(16, ' '));
    // The seller line and twelve dealer types would make thirteen lines; the surplus is cut here.
    lines.resize(12);
    return lines;
}

}  // namespace xq::desk
