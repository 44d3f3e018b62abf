#include "console/customers/contacts.h"

#include <algorithm>

#include "common/desk_fields.h"
#include "common/fields.h"
#include "common/keepposition.h"
#include "common/lookups.h"
#include "common/netlock.h"
#include "common/orders.h"
#include "common/valuehelpers.h"
#include "console/core/buildprofile.h"
#include "console/core/kit_box.h"
#include "console/customers/customer_desk.h"
#include "console/customers/customer_rules.h"
#include "platform/textui/get.h"
#include "platform/textui/keys.h"
#include "platform/textui/utf.h"
#include "platform/values/number.h"
#include "platform/values/text.h"

namespace xq::desk {
namespace key = tui::key;
using common::fieldText;
using common::fieldTrim;
using customers::charCount;
using customers::padChars;

namespace {

ContactForm homeForm() {
    ContactForm f;
    f.listTitle = "Kontakte ";
    f.listTitleTail = " wählen mit 'Enter' oder Nr.";
    f.listHead = "   Kontakt         Name                           Rufnummer         Fax     ";
    f.listFooter = "m = Email,    Einfg = neu,    Entf = löschen,    ä = ändern";
    f.birthLabel = "  │Geb. ";
    f.birthGap = "  │";
    f.entryTop = "bitte ausfüllen... beenden mit 'Esc'";
    f.forLabel = "Ansprechpartner für";
    f.orderLabel = "EK berechtigt ( J/N )";
    f.nameLabel = "Ansp.Partner Name";
    f.salutationLabel = "Anrede im Mailing";
    f.exampleLabel = "Beispiel :";
    f.birthdayLabel = "Geb.Dat.";
    f.birthdayPattern = "dd.mm.yyyy";
    f.deleteHead = {" Soll der Ansprechpartner für"};
    f.deleteTail = {"gelöscht werden ?"};
    f.deleteButtons = {"nein", "ja"};
    f.ownerTitle = "Ansprechpartner";
    f.ownerNameLabel = "Name des Inhabers";
    f.ownerSalutationLabel = "Anrede im Mailing";
    f.ownerBirthLabel = "Geb.Dat.";
    f.moreLabel = "weitere Ansprechpartner ?";
    return f;
}

ContactForm englishForm() {
    ContactForm f = homeForm();
    f.english = true;
    f.listTitle = "Contacts ";
    f.listTitleTail = " dial with 'Enter' or No.";
    f.listHead = "#  Contact         Name                           Number            Fax     ";
    f.listFooter = "m = eMail,    Ins = new,    Del = delete,    E = Edit";
    f.editKey = U'e';
    f.birthLabel = "  │Birth. ";
    f.birthGap = "│";
    f.windowLess = 4;
    f.entryTop = "please enter .. 'Esc' to finish";
    f.forLabel = "Contact Partner for";
    f.orderLabel = "Allowed to Buy( Y/N )";
    f.nameLabel = "Partner Name";
    f.salutationLabel = "Title in Mailing";
    f.exampleLabel = "Example :";
    f.birthdayLabel = "Birth.";
    f.yes = "Y";
    f.deleteHead = {" Delete Contact Partner for "};
    f.deleteTail = {"please confirm"};
    f.deleteButtons = {"No", "Yes"};
    f.ownerTitle = "Contact Person";
    f.ownerNameLabel = "Name of Owner";
    f.ownerSalutationLabel = "Title in Mailings";
    f.ownerBirthLabel = "Birth.";
    f.moreLabel = "more Contact Persons ?";
    return f;
}

// While a contact is entered the date format is the entry's own; on every way out the build's
// format comes back.
class EntryDates {
public:
    EntryDates(Desk& d, const std::string& pattern) : d_(d) {
        d_.kit.entry.dateFormat.pattern = pattern;
    }
    ~EntryDates() { d_.kit.entry.dateFormat = d_.profile.dateFormat; }
    EntryDates(const EntryDates&) = delete;
    EntryDates& operator=(const EntryDates&) = delete;

private:
    Desk& d_;
};

// A birthday typed with a two-digit year lies in the hundred years up to today.
DateFormat birthdayFormat(const Desk& d, const std::string& pattern) { return {pattern, d.today.year() - 99}; }

xbase::Table* contacts(Desk& d) { return d.session.find("TEL"); }

std::string kdnrOfCustomer(Desk& d) {
    xbase::Table& kd = customerTable(d);
    return common::textAt(kd, common::CustomerFields(kd).KDNR);
}

bool isYes(const ContactForm& f, std::string_view s) {
    std::string t = xq::upper(xq::alltrim(s));
    return t == "J" || (f.english && t == "Y");
}

tui::GetCheck filled() {
    return [](tui::Read&, tui::Get& g) { return !xq::alltrim(g.current().str()).empty(); };
}

tui::GetCheck mailOk() {
    return [](tui::Read&, tui::Get& g) {
        std::string s = xq::alltrim(g.current().str());
        return s.empty() || s == "*" || common::LVALIDEMAIL(s);
    };
}

// The fields of the contact table, resolved once when a function takes the table (one layout
// for every build: each field is there).
using common::ContactFields;

int widthOf(const xbase::Table& t, int field) { return int(t.fieldDef(field).length); }

// A field's value for the entry page, as wide as the field (empty for a new entry).
xq::Value textValue(const xbase::Table& t, int field, bool isNew) {
    return xq::Value(padChars(isNew ? std::string() : t.str(field), widthOf(t, field)));
}

// The fields of a contact entry or of the owner page, added to `r` from `row` on.
struct EntryFields {
    int forField = -1, order = -1, name = -1, salutation = -1, birthday = -1, email = -1, area = -1, phone = -1,
        fax = -1, mobile = -1, more = -1;
};

// Writes the entries the page has (`e`: their positions in `r`, -1 for one the page lacks).
void writeContact(xbase::Table& tel, tui::Read& r, const EntryFields& e, const ContactForm& f) {
    const ContactFields c(tel);
    auto put = [&](int i, int field) {
        if (i >= 0) tel.putStr(field, xq::trim(r[size_t(i)].str()));
    };
    put(e.forField, c.AP_FUER);
    put(e.name, c.AP_NAME);
    put(e.salutation, c.AP_ANREDE);
    put(e.email, c.EMAIL);
    put(e.area, c.VORWAHL);
    put(e.phone, c.TELEFON);
    put(e.fax, c.TELEFAX);
    put(e.mobile, c.MOBIL);
    if (e.birthday >= 0) tel.putDate(c.GEBDAT, r[size_t(e.birthday)].date());
    if (e.order >= 0) tel.putLogical(c.IS_EK, isYes(f, r[size_t(e.order)].str()));
    tel.commit();
}

// The line after the example label: salutation + " " + name, as a mailing shows it.
void showExample(tui::Read& r, int row, int col, int salutation, int name) {
    std::string text = xq::alltrim(r[size_t(salutation)].current().str()) + " " +
                       xq::alltrim(r[size_t(name)].current().str());
    r.screen().say(row, col, padChars(text, 50));
}

}  // namespace

ContactForm contactForm(const Desk& d) {
    const ModuleProfile& m = d.profile.modules;
    ContactForm f = d.profile.german ? homeForm() : englishForm();
    f.exportLines = m.contactsShort;
    f.birthdayPattern = m.contactBirthdayPattern;
    f.boundedDeleteLock = m.contactDeleteBounded;
    return f;
}

std::string phoneText(const xbase::Table& t, std::string_view area, std::string_view number) {
    common::FieldResolver field(t);
    const int fa = field(area), fn = field(number);
    int wa = widthOf(t, fa), wn = widthOf(t, fn);
    std::string a = xq::alltrim(t.str(fa));
    std::string n = xq::alltrim(t.str(fn));
    size_t width = size_t(wa + wn + 1);
    if (a.empty() && n.empty()) return std::string(width, ' ');
    return padChars(a + "-" + n, int(width));
}

std::string CGETKDTELNR(Desk& d) { return phoneText(customerTable(d), "VORWAHL", "TELEFON"); }
std::string CGETKDFAXNR(Desk& d) { return phoneText(customerTable(d), "VORWAHL", "TELEFAX"); }

std::vector<ContactLine> contactLines(xbase::Table& tel, std::string_view kdnr, const ContactForm& f,
                                      const DateFormat& df) {
    std::vector<ContactLine> out;
    const ContactFields c(tel);
    common::KeepPosition keep(tel);
    tel.setOrder(common::orders::TEL_CUSTOMER);
    std::string key(xq::alltrim(kdnr));
    int n = 0;
    for (bool ok = tel.seek(xq::Value(key)); ok && !tel.eof(); tel.skip()) {
        if (xq::alltrim(tel.str(c.KDNR)) != key) break;
        ++n;
        bool ek = tel.logical(c.IS_EK);
        uint32_t rec = tel.recno();
        std::string nr = xq::strZero(n, 2);
        // Cut to the columns of the list's head (the fields may be wider).
        std::string fuer = padChars(tel.str(c.AP_FUER), 15), name = padChars(tel.str(c.AP_NAME), 30);
        std::string phone = phoneText(tel, "VORWAHL", "TELEFON");
        if (f.exportLines) {
            out.push_back({nr + "│" + fuer + std::string(33, ' '), rec, false, true});
            out.push_back({"  │" + padChars(tel.str(c.AP_NAME), 30) + std::string(20, ' ') + padChars(xq::trim(phone), 23),
                           rec, false, false});
            continue;
        }
        std::string fax = tel.str(c.TELEFAX);
        out.push_back({nr + "│" + fuer + "│" + name + " " + phone + " " + fax, rec, ek, true});
        out.push_back({"  │Mobil Phone    │" + tel.str(c.MOBIL), rec, ek, false});
        Date born = tel.date(c.GEBDAT);
        out.push_back({f.birthLabel + dtoc(born, df) + f.birthGap + tel.str(c.EMAIL), rec, ek, false});
    }
    return out;
}

std::function<void(Desk&, const std::string&)>& contactDialer() {
    // Not configured or missing: the number stays on the clipboard and nothing is dialled.
    static std::function<void(Desk&, const std::string&)> dial = [](Desk& d, const std::string& digits) {
        common::KB_PRESS_WINKEY_A(digits, d.settings);
    };
    return dial;
}

void CALLKDTELNR(Desk& d, int) {
    xbase::Table* tel = contacts(d);
    if (!tel) return notAvailable(d);
    const ContactForm f = contactForm(d);
    tui::Screen& s = d.screen();
    std::string kdnr = kdnrOfCustomer(d);
    xbase::Table& kd = customerTable(d);
    std::string name = common::textAt(kd, common::CustomerFields(kd).NAME1);
    int cursor = 0, top = 0;
    for (;;) {
        std::vector<ContactLine> lines = contactLines(*tel, kdnr, f, d.profile.dateFormat);
        if (lines.empty()) {
            TELEDIT(d, true);
            return;
        }
        cursor = std::clamp(cursor, 0, int(lines.size()) - 1);
        int height = std::min(int(lines.size()) + 4, s.rows() - f.windowLess);
        int visible = height - 4;
        int previous = s.selected();
        s.open(0, 0, height - 1, s.cols() - 1);
        s.setColour("W+/B,N/W");
        s.clear();
        auto draw = [&] {
            if (cursor < top) top = cursor;
            if (cursor >= top + visible) top = cursor - visible + 1;
            s.say(0, 0, padChars(f.listTitle + name + f.listTitleTail, s.cols()), tui::attr("N/W*"));
            s.say(1, 0, padChars(f.listHead, s.cols()), tui::attr("W+/B"));
            s.say(2, 0, tui::toUtf8(std::u32string(size_t(s.cols()), U'─')), tui::attr("W/B"));
            for (int i = 0; i < visible; ++i) {
                int at = top + i;
                std::string text;
                std::string colour = "W/B";
                if (at < int(lines.size())) {
                    const ContactLine& l = lines[size_t(at)];
                    text = l.text;
                    colour = l.isEk ? (l.first ? "R+/B" : "R/B") : (l.first ? "W+/B" : "BG/B");
                    if (at == cursor) colour = l.isEk ? "R+/W" : "N/W";
                }
                s.say(3 + i, 0, padChars(text, s.cols()), tui::attr(colour));
            }
            s.say(height - 1, 0, padChars(f.listFooter, s.cols()), tui::attr("GR+/B"));
        };
        enum class Next { Stay, Rebuild, End } next = Next::Stay;
        while (next == Next::Stay) {
            draw();
            int k = s.inkey(0);
            const ContactLine& cur = lines[size_t(cursor)];
            char32_t c = tui::upperChar(key::toChar(k));
            int last = int(lines.size()) - 1;
            if (k == key::kUp) cursor = std::max(0, cursor - 1);
            else if (k == key::kDown) cursor = std::min(last, cursor + 1);
            else if (k == key::kPgUp) cursor = std::max(0, cursor - visible);
            else if (k == key::kPgDn) cursor = std::min(last, cursor + visible);
            else if (k == key::kHome || k == key::kCtrlPgUp) cursor = 0;
            else if (k == key::kEnd || k == key::kCtrlPgDn) cursor = last;
            else if (k == key::kEsc) next = Next::End;
            else if (k == key::kEnter) {
                xbase::Table* sec = d.session.find("SEC");
                if (sec && common::LTELEFON(*sec)) {
                    common::KeepPosition keep(*tel);
                    tel->goTo(cur.recno);
                    std::string digits = common::CGETONLYNUMS(xq::alltrim(fieldText(*tel, "VORWAHL")) +
                                                              xq::alltrim(fieldText(*tel, "TELEFON")));
                    if (!digits.empty()) {
                        s.setClipboard(digits);
                        contactDialer()(d, digits);
                    }
                }
                next = Next::End;
            } else if (k == key::kIns) {
                s.select(previous);
                if (TELEDIT(d, true)) cursor = last + 1;
                next = Next::Rebuild;
            } else if (k == key::kDel) {
                TELDEL(d, cur.recno);
                next = Next::Rebuild;
            } else if (c && c == tui::upperChar(f.editKey)) {
                common::KeepPosition keep(*tel);
                tel->goTo(cur.recno);
                TELEDIT(d, false);
                next = Next::Rebuild;
            } else if (c == U'M') {
                STARTMAIL(d, cur.recno);
            } else if (c >= U'1' && c <= U'9') {
                // The number of a contact moves to its first line.
                int want = int(c - U'0');
                for (int i = 0, n = 0; i <= last; ++i)
                    if (lines[size_t(i)].first && ++n == want) cursor = i;
            }
        }
        s.close();
        if (next == Next::End) return;
    }
}

bool TELEDIT(Desk& d, bool isNew) {
    xbase::Table* telp = contacts(d);
    if (!telp) return false;
    xbase::Table& tel = *telp;
    const ContactFields c(tel);
    const ContactForm f = contactForm(d);
    EntryDates dates(d, f.birthdayPattern);
    tui::Screen& s = d.screen();
    uint32_t rec = tel.recno();
    MWinArgs a;
    a.top = 4;
    a.height = 16;
    a.width = 74;
    a.title = f.entryTop;
    a.colour = "W+/B,N/W,,,W/B";
    a.frame = true;
    MWIN(d.kit, a);
    tui::Read r(s, d.kit.entry);
    EntryFields e;
    const int vc = 24;
    int row = 1;
    auto label = [&](const std::string& text, const char* colour = "W+/B") { s.say(row, 1, text, tui::attr(colour)); };
    label(f.forLabel);
    e.forField = int(r.size());
    r.add(row++, vc, textValue(tel, c.AP_FUER, isNew)).valid = filled();
    if (!f.exportLines) {
        label(f.orderLabel, "R+/B");
        e.order = int(r.size());
        std::string v = isNew ? "N" : (tel.logical(c.IS_EK) ? f.yes : "N");
        r.add(row++, vc, xq::Value(v), "!").valid = [&f](tui::Read&, tui::Get& g) {
            std::string t = xq::alltrim(g.current().str());
            return t == "N" || t == f.yes;
        };
    }
    label(f.nameLabel);
    e.name = int(r.size());
    r.add(row++, vc, textValue(tel, c.AP_NAME, isNew)).valid = filled();
    label(f.salutationLabel);
    e.salutation = int(r.size());
    int exampleRow = row + 1;
    tui::Get& sal = r.add(row++, vc, textValue(tel, c.AP_ANREDE, isNew));
    sal.valid = filled();
    sal.onLeave = [&e, exampleRow, vc](tui::Read& rd, tui::Get&) { showExample(rd, exampleRow, vc, e.salutation, e.name); };
    label(f.exampleLabel);
    ++row;
    if (!f.exportLines) {
        label(f.birthdayLabel);
        e.birthday = int(r.size());
        tui::Get& g = r.add(row++, vc, xq::Value(isNew ? Date() : tel.date(c.GEBDAT)));
        g.dateFormat = birthdayFormat(d, f.birthdayPattern);
    }
    label("Email   ");
    e.email = int(r.size());
    r.add(row++, vc, textValue(tel, c.EMAIL, isNew)).valid = mailOk();
    label("Vorwahl ");
    e.area = int(r.size());
    r.add(row++, vc, textValue(tel, c.VORWAHL, isNew), "99999999").valid = filled();
    label("Telefon ");
    e.phone = int(r.size());
    r.add(row++, vc, textValue(tel, c.TELEFON, isNew), "99999999").valid = filled();
    label("Fax");
    e.fax = int(r.size());
    r.add(row++, vc, textValue(tel, c.TELEFAX, isNew), "99999999");
    label("Mobil   ");
    e.mobile = int(r.size());
    r.add(row++, vc, textValue(tel, c.MOBIL, isNew));
    if (!isNew) showExample(r, exampleRow, vc, e.salutation, e.name);
    r.run();
    bool saved = false;
    if (!r.escaped()) {
        if (isNew) {
            if (common::NETADDREC(tel)) {
                common::putText(tel, "KDNR", kdnrOfCustomer(d));
                writeContact(tel, r, e, f);
                saved = true;
            }
        } else {
            tel.goTo(rec);
            if (common::waitRecordLock(tel)) {
                writeContact(tel, r, e, f);
                saved = true;
            }
        }
        tel.unlock();
    }
    s.close();
    return saved;
}

bool TELDEL(Desk& d, uint32_t recno) {
    xbase::Table* tel = contacts(d);
    if (!tel || !tel->goTo(recno)) return false;
    const ContactForm f = contactForm(d);
    std::vector<std::string> lines = f.deleteHead;
    lines.push_back(xq::alltrim(fieldText(*tel, "AP_FUER")));
    lines.push_back(xq::alltrim(fieldText(*tel, "AP_NAME")));
    lines.insert(lines.end(), f.deleteTail.begin(), f.deleteTail.end());
    if (ABFRBOX(d.kit, lines, f.deleteButtons) != 2) return false;
    tel->goTo(recno);
    bool locked = f.boundedDeleteLock ? common::RECLOCK(5, *tel) : common::waitRecordLock(*tel);
    if (!locked) return false;
    tel->deleteRecord();
    tel->commit();
    tel->skip(-1);
    tel->skip(1);
    tel->unlock();
    return true;
}

void STARTMAIL(Desk& d, uint32_t recno) {
    xbase::Table* tel = contacts(d);
    if (!tel) return;
    common::KeepPosition keep(*tel);
    if (!tel->goTo(recno)) return;
    KDMAIL(d, xq::alltrim(tel->str(ContactFields(*tel).EMAIL)));
}

void KDEDTEL(Desk& d, bool) {
    xbase::Table* telp = contacts(d);
    if (!telp) return;
    xbase::Table& tel = *telp;
    const ContactFields c(tel);
    const ContactForm f = contactForm(d);
    xbase::Table& kd = customerTable(d);
    const common::CustomerFields kc(kd);
    tui::Screen& s = d.screen();
    bool more = false;
    {
        std::string pattern = f.english ? "dd/mm/yyyy" : "dd.mm.yyyy";
        EntryDates dates(d, pattern);
        s.scroll(1, 0, s.maxRow(), s.maxCol(), 0);
        s.say(0, 0, padChars(" " + f.ownerTitle, s.maxCol() + 1), tui::attr("GR+/B"));
        tui::Read r(s, d.kit.entry);
        EntryFields e;
        const int vc = 24;
        int row = 2;
        auto label = [&](const std::string& text) { s.say(row, 1, text); };
        label(f.ownerNameLabel);
        e.name = int(r.size());
        r.add(row++, vc, textValue(tel, c.AP_NAME, true)).valid = filled();
        label(f.ownerSalutationLabel);
        e.salutation = int(r.size());
        int exampleRow = row + 1;
        tui::Get& sal = r.add(row++, vc, textValue(tel, c.AP_ANREDE, true));
        sal.valid = filled();
        sal.onLeave = [&e, exampleRow, vc](tui::Read& rd, tui::Get&) {
            showExample(rd, exampleRow, vc, e.salutation, e.name);
        };
        label(f.exampleLabel);
        ++row;
        if (!f.exportLines) {
            label(f.ownerBirthLabel);
            e.birthday = int(r.size());
            r.add(row++, vc, xq::Value(Date())).dateFormat = birthdayFormat(d, pattern);
        }
        label("Email   ");
        e.email = int(r.size());
        int mw = widthOf(tel, c.EMAIL);
        r.add(row++, vc, xq::Value(padChars(common::textAt(kd, kc.EMAIL), mw))).valid = mailOk();
        label("Vorwahl ");
        e.area = int(r.size());
        r.add(row++, vc, textValue(tel, c.VORWAHL, true), "99999999").valid = filled();
        label("Telefon ");
        e.phone = int(r.size());
        r.add(row++, vc, textValue(tel, c.TELEFON, true), "99999999").valid = filled();
        label("Fax");
        e.fax = int(r.size());
        r.add(row++, vc, textValue(tel, c.TELEFAX, true), "99999999");
        label("Mobil   ");
        e.mobile = int(r.size());
        r.add(row++, vc, textValue(tel, c.MOBIL, true));
        label(f.moreLabel);
        e.more = int(r.size());
        r.add(row++, vc + 10, xq::Value(std::string("N")), "!").valid = [&f](tui::Read&, tui::Get& g) {
            std::string t = xq::alltrim(g.current().str());
            return t == "N" || t == f.yes || t == "J";
        };
        r.run();
        if (r.escaped() || !LEDITOK(d.kit, true)) return;
        if (!common::NETADDREC(tel)) return;
        tel.putStr(c.KDNR, common::textAt(kd, kc.KDNR));
        tel.putStr(c.AP_FUER, "Inhaber");
        writeContact(tel, r, e, f);
        tel.unlock();
        if (common::waitRecordLock(kd)) {
            common::putFlag(kd, "ISEDIT", true);
            kd.commit();
            kd.unlock();
        }
        more = isYes(f, r[size_t(e.more)].str());
    }
    if (more) {
        // The list opens with the entry of a new contact already started.
        s.keyboard({key::kIns});
        CALLKDTELNR(d, 0);
    }
}

}  // namespace xq::desk
