#include "console/customers/web_domains.h"

#include <algorithm>

#include "common/desk_fields.h"
#include "common/fields.h"
#include "common/keepposition.h"
#include "common/netlock.h"
#include "common/orders.h"
#include "console/core/kit_box.h"
#include "console/core/buildprofile.h"
#include "console/customers/customer_desk.h"
#include "console/customers/customer_rules.h"
#include "console/customers/turnover_tables.h"
#include "platform/textui/keys.h"
#include "platform/textui/utf.h"
#include "platform/values/text.h"

namespace xq::desk {
namespace key = tui::key;
using customers::padChars;

namespace {

xbase::Table* domains(Desk& d) { return d.session.find("DOM"); }
xbase::Table* links(Desk& d) { return d.session.find("URL"); }

std::string number(std::string_view s) { return xq::alltrim(s); }

// The domains (xq_dom, alias DOM) and the customers' links to them (kd_dom, alias URL).
struct DomainFields {
    int DOM_NR, DOM_NAME;
    explicit DomainFields(const xbase::Table& dom) : DomainFields(common::FieldResolver(dom)) {}
    explicit DomainFields(const common::FieldResolver& f) : DOM_NR(f("DOM_NR")), DOM_NAME(f("DOM_NAME")) {}
};

struct DomainLinkFields {
    int KDNR, DOM_NR;
    explicit DomainLinkFields(const xbase::Table& url) : DomainLinkFields(common::FieldResolver(url)) {}
    explicit DomainLinkFields(const common::FieldResolver& f) : KDNR(f("KDNR")), DOM_NR(f("DOM_NR")) {}
};

// The customer number of the customer on screen.
std::string currentKdnr(Desk& d) {
    xbase::Table& kd = customerTable(d);
    return common::textAt(kd, common::CustomerFields(kd).KDNR);
}

std::string lastChars(const std::string& s, int n) {
    std::u32string u = tui::toU32(s);
    if (int(u.size()) > n) u = u.substr(u.size() - size_t(n));
    return tui::toUtf8(u);
}

}  // namespace

const DomainTexts& domainTexts(const Desk& d) {
    static const DomainTexts home;
    // The branch and US builds' page; the fallback name of a domain stays German.
    static const DomainTexts english{"has Website for", "Kunde has no domains", "unbekannte Domain",
                                     "mark : Spacebar, 'a' = all, 'i' = toggle Selection, 'ESC' = finish"};
    return d.profile.german ? home : english;
}

std::vector<std::string> AGETKDDOM(Desk& d, std::string_view kdnr) {
    std::vector<std::string> out;
    xbase::Table* url = links(d);
    if (!url) return out;
    const DomainLinkFields f(*url);
    common::KeepPosition keep(*url);
    forCustomerRecords(*url, kdnr, false, [&](xbase::Table& t) { out.push_back(number(t.str(f.DOM_NR))); });
    std::sort(out.begin(), out.end());
    return out;
}

std::string CGETDOMNAME(Desk& d, std::string_view nr) {
    if (xbase::Table* dom = domains(d)) {
        const DomainFields f(*dom);
        common::KeepPosition keep(*dom);
        dom->setOrder(common::orders::DOM_NUMBER);
        std::string want = number(nr);
        int w = std::max(1, int(dom->fieldDef(f.DOM_NR).length));
        if (dom->seekRaw(xq::padr(want, size_t(w)), false) && number(dom->str(f.DOM_NR)) == want)
            return xq::trim(dom->str(f.DOM_NAME));
    }
    return domainTexts(d).unknown;
}

bool MAKENEWDOM(Desk& d, std::string_view nr, std::string_view kdnr) {
    xbase::Table* url = links(d);
    if (!url) return false;
    const DomainLinkFields f(*url);
    if (!common::NETADDREC(*url)) return false;
    url->putStr(f.KDNR, xq::alltrim(kdnr));
    url->putStr(f.DOM_NR, number(nr));
    url->commit();
    url->unlock();
    return true;
}

int DELDOMAIN(Desk& d, const std::vector<std::string>& numbers, std::string_view kdnr, double lockSeconds) {
    xbase::Table* url = links(d);
    if (!url) return 0;
    const DomainLinkFields f(*url);
    std::vector<uint32_t> doomed;
    {
        common::KeepPosition keep(*url);
        forCustomerRecords(*url, kdnr, false, [&](xbase::Table& t) {
            if (std::find(numbers.begin(), numbers.end(), number(t.str(f.DOM_NR))) != numbers.end())
                doomed.push_back(t.recno());
        });
    }
    int deleted = 0;
    for (uint32_t rec : doomed) {
        url->goTo(rec);
        // A link another user holds stays; the redrawn page shows it.
        if (!common::RECLOCK(lockSeconds, *url)) continue;
        url->deleteRecord();
        url->commit();
        url->unlock();
        ++deleted;
    }
    return deleted;
}

void KDWEBMASK(Desk& d, int row) {
    tui::Screen& s = d.screen();
    s.say(row, 1, domainTexts(d).title, tui::attr("GR+/B"));
}

void KDWEBDISP(Desk& d, int row) {
    tui::Screen& s = d.screen();
    std::string kdnr = currentKdnr(d);
    std::vector<std::string> nrs = AGETKDDOM(d, kdnr);
    for (int r = row; r <= s.maxRow(); ++r) s.say(r, 1, std::string(size_t(std::max(0, s.maxCol() - 1)), ' '));
    if (nrs.empty()) {
        s.say(row, 1, domainTexts(d).none);
        return;
    }
    for (const auto& nr : nrs) {
        if (row > s.maxRow()) break;
        s.say(row++, 1, "* " + CGETDOMNAME(d, nr));
    }
}

std::string DomainChoice::line(size_t i) const {
    return marked[i] ? "* " + lastChars(names[i], 30) : "- " + names[i];
}

bool XASEL(DomainChoice& c, int k, int& cursor) {
    size_t n = c.names.size();
    if (k == key::kEsc) return false;
    if (n == 0) return true;
    if (k == key::kUp) cursor = std::max(0, cursor - 1);
    else if (k == key::kDown) cursor = std::min(int(n) - 1, cursor + 1);
    else if (k == key::kHome || k == key::kCtrlPgUp) cursor = 0;
    else if (k == key::kEnd || k == key::kCtrlPgDn) cursor = int(n) - 1;
    else if (k == key::kSpace) c.marked[size_t(cursor)] = !c.marked[size_t(cursor)];
    else if (char32_t ch = tui::upperChar(key::toChar(k))) {
        if (ch == U'A') std::fill(c.marked.begin(), c.marked.end(), true);
        else if (ch == U'I') c.marked.flip();
        else {
            // The next line whose name begins with the typed character.
            for (size_t step = 1; step <= n; ++step) {
                size_t i = (size_t(cursor) + step) % n;
                std::u32string name = tui::toU32(c.names[i]);
                if (!name.empty() && tui::upperChar(name[0]) == ch) {
                    cursor = int(i);
                    break;
                }
            }
        }
    }
    return true;
}

void KDEDWEB(Desk& d, bool isNew) {
    xbase::Table* dom = domains(d);
    if (!dom || !links(d)) return notAvailable(d);
    const DomainTexts& tx = domainTexts(d);
    std::string kdnr = currentKdnr(d);
    std::vector<std::string> had = isNew ? std::vector<std::string>{} : AGETKDDOM(d, kdnr);
    DomainChoice c;
    {
        const DomainFields f(*dom);
        common::KeepPosition keep(*dom);
        dom->setOrder(common::orders::DOM_NUMBER);
        for (dom->goTop(); !dom->eof(); dom->skip()) {
            c.numbers.push_back(number(dom->str(f.DOM_NR)));
            c.names.push_back(xq::trim(dom->str(f.DOM_NAME)));
            c.marked.push_back(std::find(had.begin(), had.end(), c.numbers.back()) != had.end());
        }
    }
    tui::Screen& s = d.screen();
    s.scroll(1, 0, s.maxRow(), s.maxCol(), 0);
    KDWEBMASK(d);
    s.say(s.maxRow(), 1, padChars(tx.footer, s.maxCol() - 1), tui::attr("W+/B"));
    int top = 3, bottom = std::max(top, s.maxRow() - 2);
    int visible = bottom - top + 1;
    int cursor = 0, first = 0;
    for (;;) {
        if (cursor < first) first = cursor;
        if (cursor >= first + visible) first = cursor - visible + 1;
        for (int i = 0; i < visible; ++i) {
            size_t at = size_t(first + i);
            std::string text = at < c.names.size() ? c.line(at) : "";
            s.say(top + i, 2, padChars(text, 34), tui::attr(int(at) == cursor ? "N/W" : "W+/B"));
        }
        if (!XASEL(c, s.inkey(0), cursor)) break;
    }
    if (LEDITOK(d.kit, isNew)) {
        std::vector<std::string> gone;
        for (size_t i = 0; i < c.numbers.size(); ++i) {
            bool linked = std::find(had.begin(), had.end(), c.numbers[i]) != had.end();
            // A link whose append is given up is not created; the page shows what there is.
            if (c.marked[i] && !linked) MAKENEWDOM(d, c.numbers[i], kdnr);
            if (!c.marked[i] && linked) gone.push_back(c.numbers[i]);
        }
        if (!gone.empty()) DELDOMAIN(d, gone, kdnr);
    }
    s.scroll(1, 0, s.maxRow(), s.maxCol(), 0);
    KDWEBMASK(d);
    KDWEBDISP(d);
}

}  // namespace xq::desk
