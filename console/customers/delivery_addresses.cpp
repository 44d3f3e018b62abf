/*
 * Keeps a customer's numbered delivery addresses in the table with alias ADR and offers them as a
 * paged list, an entry form and one-line text. CSELLFADR drives the screen: it loads numbers and
 * record numbers through LGETLFADR, hands new entries and changes to LADREDIT and deletions to
 * LADRDEL, then reloads the list. Saving a new entry runs through appendAddress, which takes its
 * number from highestAddressNumber over ADR and the tables gathered by OrderLineTables. These
 * functions share ADR's current record and active order, so whoever needs a certain record
 * positions on it first. Texts and switches come from addressForm, built afresh from the profile
 * on each call.
 */
#include "console/customers/delivery_addresses.h"

#include <algorithm>

#include "common/desk_fields.h"
#include "common/fields.h"
#include "common/keepposition.h"
#include "common/netlock.h"
#include "common/orders.h"
#include "common/tableopen.h"
#include "console/core/buildprofile.h"
#include "console/core/kit_box.h"
#include "console/customers/customer_desk.h"
#include "console/customers/customer_rules.h"
#include "platform/settings/pathmap.h"
#include "platform/textui/get.h"
#include "platform/textui/keys.h"
#include "platform/textui/utf.h"
#include "platform/values/number.h"
#include "platform/values/text.h"

namespace xq::desk {
namespace fs = std::filesystem;
namespace key = tui::key;
using common::fieldText;
using common::fieldTrim;
using common::AddressFields;
using customers::padChars;

namespace {

AddressForm homeForm() {
    AddressForm f;
    f.noneQuestion = "KEINE alternative Lieferadresse gefunden !        ;Soll eine neue Adresse erstellt werden ?          ;";
    // The order counts: CSELLFADR goes on to the entry only when NMYALERT answers 1, the first
    // button.
    f.noneButtons = {"neue Adresse", "nein"};
    f.toolQuestion = "Starten des Hilfsprogramms zur Ermittlung 'Nation' ?";
    f.manageHead = "  Shipping Addresses";
    f.pickHead = "  Bitte Liefer-Adresse auswählen";
    f.manageFooter = "Ins = new  Del = delete,  e = edit, F1 = help ( Nation )";
    f.pickFooter = " Select with 'Enter',   Ins = new  Del = delete,  e = edit, F1 = help ( Nation )";
    f.manageFooter2 = "Select addresses  PgDn/PgDn - DN/UP";
    f.pickFooter2 = "Select addresses PgDn/PgDn - DN/UP";
    f.newTitle = "bitte neue Lieferadresse eintragen";
    f.changeTitle = "bitte Änderungen vornehmen";
    f.saveLabel = "Einträge übernehmen? (j/n)";
    f.deleteHead = "Soll die Lieferadresse;";
    f.deleteTail = "gelöscht werden?";
    // Here the consenting button is the second one, and LADRDEL deletes only on answer 2. A
    // translation has to keep "no" in front.
    f.deleteButtons = {"nein", " ja "};
    f.mainAddress = "Hauptadresse";
    f.notFound = "Lieferadresse Nr. ";
    f.notFoundTail = " nicht gefunden";
    f.full = "Keine weitere Lieferadresse möglich (Nr. 99) !";
    return f;
}

// Starts from the home texts and replaces some of them, so a field not set here, such as pickHead,
// keeps the value from homeForm. The footers drop the F1 hint because countryTool is off.
AddressForm englishForm() {
    AddressForm f = homeForm();
    f.english = true;
    f.noneQuestion = "No alternative shipping adresses found. Create a new address ?";
    f.noneButtons = {"new address", "Cancel"};
    f.toolQuestion = "Start utility program for 'Nation' ?";
    f.newTitle = "please enter new shipping address";
    f.changeTitle = "please enter your modifications";
    f.deleteHead = "Delete shipping address;";
    f.deleteTail = "? Please confirm";
    f.deleteButtons = {" no ", " yes "};
    f.mainAddress = "Main shipping Address";
    f.notFound = "Shipping address No. ";
    f.notFoundTail = " not found.";
    f.full = "No further shipping address possible (No. 99) !";
    f.countryTool = false;
    f.manageFooter = "Ins = new  Del = delete,  e = edit";
    f.pickFooter = " Select with 'Enter',   Ins = new  Del = delete,  e = edit";
    return f;
}

xbase::Table* addresses(Desk& d) { return d.session.find("ADR"); }

// Addresses shown per page. drawList gives each one four screen rows, so a change here also
// changes the height the list needs.
constexpr int kPerPage = 8;

// Pads the trimmed customer number to the width of KDNR, because the ADR_CUSTOMER order appends
// the address number to it and that part must start at a fixed column. The width is taken as at
// least 1.
std::string kdnrKey(xbase::Table& adr, std::string_view kdnr) {
    return padChars(xq::alltrim(kdnr), std::max(1, common::fieldWidth(adr, "KDNR")));
}

// Text that is empty or holds anything but digits counts as 0 and so can never raise a maximum:
// "07" gives 7, "A1" gives 0.
int numberOf(std::string_view text) {
    std::string t = xq::alltrim(text);
    if (t.empty() || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; })) return 0;
    return int(xq::val(t));
}

std::string twoDigits(int n) { return xq::strZero(n, 2); }

}  // namespace

// The profile chooses the language first, then its own values overwrite the save label and the
// country and offer switches set by the form. Without offerNew the question becomes a plain notice
// with a single button.
AddressForm addressForm(const Desk& d) {
    const ModuleProfile& m = d.profile.modules;
    AddressForm f = m.addressesEnglish ? englishForm() : homeForm();
    f.saveLabel = m.addressSaveLabel;
    f.countryWidth = m.addressCountryWidth;
    f.countryLookup = m.addressCountryLookup;
    f.offerNew = m.addressOfferNew;
    if (!f.offerNew) {
        f.noneQuestion = "No alternative shipping adresses found.";
        f.noneButtons = {"OK"};
    }
    return f;
}

// ---- numbering ---------------------------------------------------------------------------------------------

int highestAddressNumber(xbase::Table& adr, const std::vector<xbase::Table*>& lines, std::string_view kdnr) {
    int high = 0;
    // Trimmed once, because both scans compare it with trimmed field contents.
    std::string key(xq::alltrim(kdnr));
    {
        const AddressFields af(adr);
        common::KeepPosition keep(adr);
        adr.setOrder(common::orders::ADR_CUSTOMER);
        for (bool ok = adr.seekRaw(kdnrKey(adr, key), true); ok && !adr.eof(); adr.skip()) {
            // Records of one customer lie together in this order, so the first foreign number ends
            // the scan. With 01 and 03 stored the result is 3, and the caller's next number is 04;
            // gaps are not filled.
            if (xq::alltrim(adr.str(af.KDNR)) != key) break;
            high = std::max(high, numberOf(adr.str(af.ADR_NO)));
        }
    }
    for (xbase::Table* t : lines) {
        if (!t) continue;
        // Order-line tables without the delivery-address number (the field is optional) hold none.
        common::FieldResolver field(*t);
        const int fAdr = field.optional("LF_ADR");
        if (fAdr < 0) continue;
        const int fKdnr = field("KDNR");
        common::KeepPosition keep(*t);
        // Every order on the customer number (open lines, invoiced lines) is searched.
        for (int o = 1; o <= t->orderCount(); ++o) {
            // Only an order keyed on the bare customer number qualifies, whatever its letter case.
            // A combined key is passed over, since the seek below supplies the customer number
            // alone.
            if (xq::lower(xq::alltrim(t->orderAt(o).info().keyExpr)) != "kdnr") continue;
            t->setOrder(o);
            for (bool ok = t->seek(xq::Value(key)); ok && !t->eof(); t->skip()) {
                if (xq::alltrim(t->str(fKdnr)) != key) break;
                // The maximum runs on from the address scan: addresses up to 02 and an order line
                // holding 03 give 3.
                high = std::max(high, numberOf(t->str(fAdr)));
            }
        }
    }
    return high;
}

void putAddress(xbase::Table& adr, const AddressValues& v, bool countryField) {
    const AddressFields f(adr);
    adr.putStr(f.NAME1, v.name1);
    adr.putStr(f.NAME2, v.name2);
    adr.putStr(f.ADR1, v.adr1);
    adr.putStr(f.ADR2, v.adr2);
    adr.putStr(f.NAT, v.nat);
    // With countryField false the stored country stays as it was instead of being overwritten by
    // an empty value. A table without the column has a negative index and is skipped as well.
    if (countryField && f.COUNTRY >= 0) adr.putStr(f.COUNTRY, v.country);
    adr.putStr(f.ZIP, v.zip);
    adr.putStr(f.CITY, v.city);
    adr.putStr(f.PHONE, v.phone);
    adr.putStr(f.EMAIL, v.email);
}

AddressValues addressOf(const xbase::Table& adr) {
    const AddressFields f(adr);
    // A column the table lacks reads as empty. The list below fills AddressValues by position, so
    // it must follow the declaration order of that struct.
    auto v = [&](int field) { return field < 0 ? std::string() : xq::trim(adr.str(field)); };
    return {v(f.NAME1), v(f.NAME2), v(f.ADR1), v(f.ADR2), v(f.NAT), v(f.COUNTRY), v(f.ZIP), v(f.CITY), v(f.PHONE),
            v(f.EMAIL)};
}

// The lock comes before the search for the highest number and is held until the record is
// committed; drawing the number earlier would let two users get the same one. Every return after
// the lock releases it. GivenUp means that the lock or the append was not obtained, and number is
// written only on success.
AddResult appendAddress(xbase::Table& adr, const std::vector<xbase::Table*>& lines, std::string_view kdnr,
                        const AddressValues& v, std::string* number) {
    if (!common::NETFILELOCK(adr)) return AddResult::GivenUp;
    int next = highestAddressNumber(adr, lines, kdnr) + 1;
    // With 99 in use next is 100, which does not fit the two-digit number.
    if (next > 99) {
        adr.unlock();
        return AddResult::Full;
    }
    if (!adr.append()) {
        adr.unlock();
        return AddResult::GivenUp;
    }
    common::putText(adr, "KDNR", xq::alltrim(kdnr));
    common::putText(adr, "ADR_NO", twoDigits(next));
    putAddress(adr, v, true);
    // Committed before the unlock, so that the next holder of the lock finds this number when it
    // searches.
    adr.commit();
    adr.unlock();
    if (number) *number = twoDigits(next);
    return AddResult::Added;
}

// Collects the tables that can hold a used address number. One that is missing from the catalogue
// or the disk, has no index on the customer number or fails to open is left out without a message.
OrderLineTables::OrderLineTables(Desk& d) : d_(d) {
    common::Place place{d.dataDir, &d.paths};
    const common::Catalogue& cat = d.profile.catalogue;
    int n = 0;
    for (const char* name : {"auftrag", "xauftrag", "au_depot", "posvorj", "xposvorj", "auvvj", "xauvvj"}) {
        const common::TableDef* def = cat.find(name);
        if (!def) continue;
        fs::path file = common::tableFile(place, *def);
        // The path is compared too, because the alias may be open on a different file. A table
        // reused here is not entered in opened_, so the destructor leaves it open for its owner.
        if (xbase::Table* open = d.session.find(def->alias); open && open->path() == file) {
            tables_.push_back(open);
            continue;
        }
        if (!fs::exists(file)) continue;
        common::OpenOptions o;
        // An alias of its own keeps the scan copy apart from a table already open under the normal
        // alias.
        o.alias = "LFADRSCAN" + std::to_string(++n);
        o.readOnly = true;
        o.buildMissing = false;
        for (const auto& ix : def->indexes)
            if (xq::lower(xq::alltrim(ix.key)) == "kdnr") o.attach.push_back(ix.name);
        // highestAddressNumber reaches order lines only through an order on the customer number,
        // so a table without one could add nothing.
        if (o.attach.empty()) continue;
        try {
            tables_.push_back(&common::openTable(d.session, place, *def, o));
            // Noted only after openTable has returned; a failed open leaves no alias for the
            // destructor to close.
            opened_.push_back(o.alias);
        } catch (const std::exception&) {
            // A table that cannot be read adds no numbers; the others still count.
        }
    }
}

// Closes just the tables this object opened. The pointers from tables() to those must not be used
// after that.
OrderLineTables::~OrderLineTables() {
    for (const auto& alias : opened_) d_.session.close(alias);
}

// Takes no lock, so the number is only a forecast: another user may draw it first, and
// appendAddress works out its own when saving. Without an ADR table the answer is "01".
std::string CGETNEWADRNO(Desk& d, std::string_view kdnr) {
    xbase::Table* adr = addresses(d);
    if (!adr) return "01";
    OrderLineTables lines(d);
    int next = highestAddressNumber(*adr, lines.tables(), kdnr) + 1;
    return next > 99 ? std::string() : twoDigits(next);
}

// ---- the list ---------------------------------------------------------------------------------------------

std::vector<AddressEntry> LGETLFADR(Desk& d, std::string_view kdnr) {
    std::vector<AddressEntry> out;
    xbase::Table* adr = addresses(d);
    if (!adr) return out;
    common::KeepPosition keep(*adr);
    adr->setOrder(common::orders::ADR_CUSTOMER);
    std::string key(xq::alltrim(kdnr));
    for (bool ok = adr->seekRaw(kdnrKey(*adr, key), true); ok && !adr->eof(); adr->skip()) {
        if (xq::alltrim(fieldText(*adr, "KDNR")) != key) break;
        // The record number is kept beside the address number so that drawing, editing and
        // deleting can go straight to the record without another seek.
        out.push_back({fieldText(*adr, "ADR_NO"), adr->recno()});
    }
    return out;
}

namespace {

void countryTool(Desk& d) { runOutside(d, kCountryPicker, "countrypicker.exe", {}); }

// The list's page and highlighted line.
struct ListState {
    std::vector<AddressEntry> list;
    int page = 0;    // 0-based
    int line = 0;    // 0-based on the page
    // Rounds up, and an empty list still counts as one page: 8 entries give 1 page, 9 give 2.
    int pages() const { return std::max(1, int((list.size() + kPerPage - 1) / kPerPage)); }
    // The last page may be short: with 9 entries page 0 holds 8 and page 1 holds 1.
    int onPage() const { return std::min<int>(kPerPage, int(list.size()) - page * kPerPage); }
    int index() const { return page * kPerPage + line; }
    void highlight(size_t i) {
        if (list.empty()) return;
        i = std::min(i, list.size() - 1);
        page = int(i) / kPerPage;
        line = int(i) % kPerPage;
    }
};

// Reloads the customer's address numbers and moves the highlight by a page or a line step (0 and
// 0: it stays, corrected to the list); a move before the first or past the last line or page is
// refused with a beep. False when the customer has no address.
bool LUPD_LFADR(Desk& d, std::string_view kdnr, ListState& st, int pageStep, int lineStep) {
    // Read again on every step, so additions and deletions by other users show up while the list
    // is open. The highlight is corrected to the new length before the step is applied.
    st.list = LGETLFADR(d, kdnr);
    if (st.list.empty()) return false;
    st.highlight(size_t(st.index()));
    auto beep = [&d] { d.screen().tone(1046, 1); };
    if (lineStep < 0) {
        // A line step stays within the page: Up on the first line of page two beeps rather than
        // turning back to page one.
        if (st.line == 0) beep();
        else --st.line;
    } else if (lineStep > 0) {
        if (st.line + 1 >= st.onPage()) beep();
        else ++st.line;
    } else if (pageStep < 0) {
        if (st.page == 0) beep();
        else {
            --st.page;
            // Going back lands on the last line of the earlier page, while going forward keeps the
            // line as far as the new page reaches.
            st.line = st.onPage() - 1;
        }
    } else if (pageStep > 0) {
        if (st.page + 1 >= st.pages()) beep();
        else {
            ++st.page;
            st.line = std::min(st.line, st.onPage() - 1);
        }
    }
    return true;
}

// Moves ADR from record to record while drawing and does not restore it, so the list has to
// position on the highlighted entry again before editing or deleting.
void drawList(Desk& d, const ListState& st, const AddressForm& f, bool manage, const std::string& name) {
    tui::Screen& s = d.screen();
    xbase::Table& adr = *addresses(d);
    const AddressFields fa(adr);
    const int fNumber = fa.ADR_NO;
    int w = s.cols();
    s.say(0, 0, padChars(" " + name, w), tui::attr("N/W*"));
    std::string head = manage ? f.manageHead : f.pickHead;
    std::string pageText = "Page: " + twoDigits(st.page + 1) + " /" + twoDigits(st.pages());
    // The page text is set flush right with one blank behind it. On 80 columns its 12 characters
    // leave 67 for the heading.
    s.say(1, 0, padChars(head, w - customers::charCount(pageText) - 1) + pageText + " ", tui::attr("GR+/B"));
    for (int i = 0; i < kPerPage; ++i) {
        int at = st.page * kPerPage + i;
        std::string l1, l2, l3;
        // Slots past the end of the list are still painted with empty text, which wipes out what a
        // fuller page left there.
        if (at < int(st.list.size())) {
            adr.goTo(st.list[size_t(at)].recno);
            l1 = adr.str(fNumber) + " " + adr.str(fa.NAME1) + "   " + adr.str(fa.NAME2);
            l2 = "   " + adr.str(fa.ADR1) + "   " + adr.str(fa.ADR2);
            l3 = "   " + adr.str(fa.NAT) + " " + adr.str(fa.ZIP) + " " + xq::trim(adr.str(fa.CITY)) +
                 (fa.COUNTRY >= 0 ? ", " + xq::trim(adr.str(fa.COUNTRY)) : std::string());
        }
        tui::Attr a = tui::attr(at == st.index() && at < int(st.list.size()) ? "N/W" : "W+/B");
        int row = 3 + i * 4;
        s.say(row, 1, padChars(l1, 76), a);
        s.say(row + 1, 1, padChars(l2, 76), a);
        s.say(row + 2, 1, padChars(l3, 76), a);
        s.say(row + 3, 1, padChars("", 76), tui::attr("W+/B"));
    }
    s.say(s.maxRow() - 1, 0, padChars(manage ? f.manageFooter : f.pickFooter, w), tui::attr("W+/B"));
    s.say(s.maxRow(), 0, padChars(manage ? f.manageFooter2 : f.pickFooter2, w), tui::attr("W+/B"));
}

}  // namespace

// An empty list is settled before the window opens: either a notice, or the offer to enter the
// first address. The loop below therefore starts with at least one entry and is left as soon as a
// reload finds none, which keeps st.index() usable as a subscript.
std::string CSELLFADR(Desk& d, std::string_view kdnrIn, bool manage) {
    xbase::Table* adrp = addresses(d);
    if (!adrp) {
        notAvailable(d);
        return {};
    }
    xbase::Table& adr = *adrp;
    const AddressForm f = addressForm(d);
    std::string kdnr(xq::alltrim(kdnrIn));
    xbase::Table& kd = customerTable(d);
    std::string name = common::textAt(kd, common::CustomerFields(kd).NAME1);
    ListState st;
    if (!LUPD_LFADR(d, kdnr, st, 0, 0)) {
        if (!f.offerNew) {
            NMYALERT(d.kit, f.noneQuestion, f.noneButtons);
            return {};
        }
        if (NMYALERT(d.kit, f.noneQuestion, f.noneButtons) != 1) return {};
        if (f.countryTool && NMYALERT(d.kit, f.toolQuestion, {"JA", "nein"}) == 1) countryTool(d);
        if (!LADREDIT(d, true, kdnr)) return {};
        if (!LUPD_LFADR(d, kdnr, st, 0, 0)) return {};
    }
    tui::Screen& s = d.screen();
    int previous = s.selected();
    s.open(0, 0, s.rows() - 1, s.cols() - 1);
    s.setColour("W+/B,N/W");
    s.clear();
    std::string result;
    // Finds the entry by record number after a save, since its place and page may have moved. If
    // the record is not in the list, the highlight stays where it was.
    auto reloadAt = [&](uint32_t recno) {
        st.list = LGETLFADR(d, kdnr);
        for (size_t i = 0; i < st.list.size(); ++i)
            if (st.list[i].recno == recno) st.highlight(i);
    };
    for (;;) {
        drawList(d, st, f, manage, name);
        int k = s.inkey(0);
        char32_t c = tui::upperChar(key::toChar(k));
        if (k == key::kEsc) break;
        if (k == key::kEnter) {
            // When managing there is nothing to choose, so Enter just redraws the list.
            if (manage) continue;
            result = st.list[size_t(st.index())].number;
            break;
        }
        if (k == key::kIns) {
            // LADREDIT notes the selected window and selects it again when it ends. The list
            // window, last in windows(), must therefore be selected here again before the next
            // drawing.
            s.select(previous);
            bool saved = LADREDIT(d, true, kdnr);
            s.select(s.windows().empty() ? 0 : s.windows().back());
            if (saved) reloadAt(adr.recno());
        } else if (c == U'E') {
            // drawList left ADR on the last address it drew, and LADREDIT changes whichever record
            // is current.
            adr.goTo(st.list[size_t(st.index())].recno);
            uint32_t rec = adr.recno();
            if (LADREDIT(d, false, kdnr)) reloadAt(rec);
        } else if (k == key::kF1 && f.countryTool) {
            countryTool(d);
        } else if (k == key::kDel) {
            adr.goTo(st.list[size_t(st.index())].recno);
            // The reload happens only after an actual deletion. If that was the last address, the
            // list closes with an empty result.
            if (LADRDEL(d) && !LUPD_LFADR(d, kdnr, st, 0, 0)) break;   // the address now at its place
        } else if (k == key::kUp || k == key::kDown || k == key::kPgUp || k == key::kPgDn) {
            int pageStep = k == key::kPgUp ? -1 : k == key::kPgDn ? 1 : 0;
            int lineStep = k == key::kUp ? -1 : k == key::kDown ? 1 : 0;
            // Ends the list as well when the reload finds that no address is left.
            if (!LUPD_LFADR(d, kdnr, st, pageStep, lineStep)) break;
        }
    }
    s.close();
    s.select(previous);
    return result;
}

namespace {

// The country table of the build, open for the entry (closed again when this opened it).
class CountryTable {
public:
    explicit CountryTable(Desk& d) : d_(d) {}
    ~CountryTable() {
        // A CTRY table that was open beforehand belongs to someone else and stays open.
        if (opened_) d_.session.close("CTRY");
    }
    // The checks before the entry; false after the message.
    bool open() {
        const common::TableDef* def = d_.profile.catalogue.find("Country");
        // A catalogue without this table passes without a message and opens nothing.
        if (!def) return true;
        common::Place place{d_.dataDir, &d_.paths};
        fs::path folder = common::folderOf(place, *def);
        if (settings::findNoCase(folder, "country.dbf").empty() || !fs::exists(settings::findNoCase(folder, "country.dbf"))) {
            NMYALERT(d_.kit, "COUNTRY.DBF  NOT found !", {"OK"});
            return false;
        }
        fs::path cdx = settings::findNoCase(folder, "country.cdx");
        if (cdx.empty() || !fs::exists(cdx)) {
            NMYALERT(d_.kit, "COUNTRY.CDX  NOT found !", {"OK"});
            return false;
        }
        if (d_.session.find("CTRY")) return true;
        try {
            common::OpenOptions o;
            o.readOnly = true;
            o.attach = {"id"};
            o.buildMissing = false;
            common::openTable(d_.session, place, *def, o);
            // Set only once openTable has succeeded, so the destructor never closes a table this
            // object did not open.
            opened_ = true;
        } catch (const std::exception&) {
            NMYALERT(d_.kit, "COUNTRY.DBF  -  Net-Error !", {"OK"});
            return false;
        }
        return true;
    }
    // The country of a two-letter code; nullopt when unknown.
    std::optional<std::string> lookup(std::string_view code, int width) {
        xbase::Table* t = d_.session.find("CTRY");
        if (!t) return std::nullopt;
        // " de " becomes "DE". The length test after it counts bytes, so one letter or an empty
        // entry is turned down before the table is searched.
        std::string c = xq::upper(customers::cutChars(xq::alltrim(code), 2));
        if (c.size() != 2) return std::nullopt;
        common::KeepPosition keep(*t);
        // The code found is compared again, so only an exact match counts and not merely the place
        // where the seek stopped.
        if (!t->setOrder("id") || !t->seek(xq::Value(c)) || fieldTrim(*t, "C_CODE") != c) return std::nullopt;
        std::string name = fieldTrim(*t, "COUNTRY_EN");
        return width > 0 ? customers::cutChars(name, width) : name;
    }

private:
    Desk& d_;
    bool opened_ = false;
};

}  // namespace

// Builds the form, lets it run and writes only when the answer is J or Y and Esc was not pressed.
// For a new address the number is drawn at saving, so a form left open reserves none. False covers
// a cancelled entry as well as a failed lock or append.
bool LADREDIT(Desk& d, bool isNew, std::string_view kdnr) {
    xbase::Table* adrp = addresses(d);
    if (!adrp) return false;
    xbase::Table& adr = *adrp;
    const AddressForm f = addressForm(d);
    // Declared ahead of the form so that every return closes the table again, and so that it
    // outlives the nation check that refers to it.
    CountryTable country(d);
    if (f.countryLookup && !country.open()) return false;
    uint32_t rec = adr.recno();
    AddressValues v = isNew ? AddressValues{} : addressOf(adr);
    tui::Screen& s = d.screen();
    int previous = s.selected();
    MWinArgs a;
    a.top = 8;
    a.height = 15;
    a.width = 62;
    a.title = isNew ? f.newTitle : f.changeTitle;
    a.colour = "W+/B,N/W,,,W/B";
    a.frame = true;
    MWIN(d.kit, a);
    tui::Read r(s, d.kit.entry);
    const int vc = 10;
    auto filled = [](tui::Read&, tui::Get& g) { return !xq::alltrim(g.current().str()).empty(); };
    // The fields are read back further down as r[0], r[1] and so on, in the order of these calls.
    // Adding or moving one means adjusting the reading too.
    auto field = [&](int row, const char* label, const std::string& value, int width, const char* picture = "") {
        s.say(row, 1, label);
        return &r.add(row, vc, xq::Value(padChars(value, width)), picture);
    };
    field(1, "Name 1", v.name1, 35)->valid = filled;
    field(2, "Name 2", v.name2, 35);
    field(3, " Adr 1", v.adr1, 35)->valid = filled;
    field(4, " Adr 2", v.adr2, 35);
    tui::Get* nat = field(5, "   Nat", f.countryLookup ? customers::cutChars(v.nat, 2) : v.nat, f.countryLookup ? 2 : 3,
                          f.countryLookup ? "@!" : "");
    if (f.countryLookup) {
        tui::Get* ctry = field(6, "Country", v.country, 35);
        // Never entered by the cursor; the nation check fills it.
        ctry->when = [](tui::Read&, tui::Get&) { return false; };
        ctry->name = "COUNTRY";
        int width = f.countryWidth;
        // An unknown code returns false and holds the cursor in the field. A known one puts the
        // name into the country field, so code and country are saved as a pair.
        nat->valid = [&country, width](tui::Read& rd, tui::Get& g) {
            auto name = country.lookup(g.current().str(), width);
            if (!name) return false;
            if (tui::Get* c = rd.find("COUNTRY")) c->setValue(xq::Value(padChars(*name, 35)));
            return true;
        };
    }
    field(7, "   ZIP", v.zip, 10)->valid = filled;
    field(8, "  City", v.city, 35)->valid = filled;
    field(9, " Phone", v.phone, 20);
    field(10, " Email", v.email, 50);
    s.say(12, 1, f.saveLabel);
    // Preset to J, so Enter alone saves.
    tui::Get& answer = r.add(12, customers::charCount(f.saveLabel) + 2, xq::Value(std::string("J")), "!");
    answer.valid = [](tui::Read&, tui::Get& g) {
        std::string t = xq::alltrim(g.current().str());
        return t == "N" || t == "J" || t == "Y";
    };
    r.run();
    std::string ans = xq::alltrim(answer.str());
    bool saved = false;
    if (!r.escaped() && (ans == "J" || ans == "Y")) {
        AddressValues n;
        n.name1 = xq::trim(r[0].str());
        n.name2 = xq::trim(r[1].str());
        n.adr1 = xq::trim(r[2].str());
        n.adr2 = xq::trim(r[3].str());
        // Counted from here because the country field exists only with the lookup: the ZIP is r[6]
        // with it and r[5] without.
        size_t i = 4;
        // The two letters are filled up to three characters, "AT" to "AT ".
        n.nat = f.countryLookup ? xq::alltrim(r[i].str()) + " " : xq::trim(r[i].str());
        ++i;
        if (f.countryLookup) n.country = xq::trim(r[i++].str());
        n.zip = xq::trim(r[i++].str());
        n.city = xq::trim(r[i++].str());
        n.phone = xq::trim(r[i++].str());
        n.email = xq::trim(r[i++].str());
        if (isNew) {
            // The order-line tables are opened only for the moment of saving and closed at the end
            // of this block.
            OrderLineTables lines(d);
            AddResult res = appendAddress(adr, lines.tables(), kdnr, n);
            if (res == AddResult::Full) NMYALERT(d.kit, f.full, {"OK"});
            saved = res == AddResult::Added;
        } else {
            // Goes back to the record noted at the start before locking, so the lock and the
            // changes apply to the address that was shown.
            adr.goTo(rec);
            if (common::waitRecordLock(adr)) {
                putAddress(adr, n, f.countryLookup);
                adr.commit();
                adr.unlock();
                saved = true;
            }
        }
    }
    s.close();
    s.select(previous);
    return saved;
}

bool LADRDEL(Desk& d) {
    xbase::Table* adrp = addresses(d);
    if (!adrp || adrp->eof()) return false;
    xbase::Table& adr = *adrp;
    const AddressForm f = addressForm(d);
    const AddressFields af(adr);
    std::string text = f.deleteHead + common::textAt(adr, af.ADR1) + ";" + xq::alltrim(adr.str(af.NAT)) + " " +
                       xq::alltrim(adr.str(af.ZIP)) + " " + xq::alltrim(adr.str(af.CITY)) + "; ;" +
                       f.deleteTail;
    uint32_t rec = adr.recno();
    // Anything but the second button, including leaving the question, keeps the address.
    if (NMYALERT(d.kit, text, f.deleteButtons) != 2) return false;
    adr.goTo(rec);
    if (!common::waitRecordLock(adr)) return false;
    adr.deleteRecord();
    adr.commit();
    adr.unlock();
    adr.skip(-1);
    adr.skip(1);
    return true;
}

// ---- lookups --------------------------------------------------------------------------------------------

bool LPOS2LFADR(Desk& d, std::string_view kdnr, std::string_view number) {
    xbase::Table* adr = addresses(d);
    if (!adr) return false;
    adr->setOrder(common::orders::ADR_CUSTOMER);
    std::string key = kdnrKey(*adr, kdnr) + padChars(xq::alltrim(number), 2);
    return adr->seekRaw(key, false) && fieldTrim(*adr, "ADR_NO") == xq::alltrim(number);
}

std::string CGETLFADR(Desk& d, std::string_view kdnr, std::string_view number) {
    const AddressForm f = addressForm(d);
    // An empty number or "00" stands for the main address and is answered without touching ADR.
    if (xq::alltrim(number).empty() || xq::val(std::string(number)) == 0) return f.mainAddress;
    xbase::Table* adr = addresses(d);
    if (adr) {
        common::KeepPosition keep(*adr);
        if (LPOS2LFADR(d, kdnr, number))
            return fieldTrim(*adr, "ADR1") + " " + xq::alltrim(fieldText(*adr, "ZIP")) + " " +
                   xq::alltrim(fieldText(*adr, "CITY"));
    }
    return f.notFound + std::string(number) + f.notFoundTail;
}

}  // namespace xq::desk
