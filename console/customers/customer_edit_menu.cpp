// The customer's edit menu, the creation of a new customer through its pages and the page menu of
// an existing customer.
#include "console/customers/customer_masks.h"

#include <optional>

#include "common/desk_fields.h"
#include "console/core/buildprofile.h"
#include "console/core/kit_box.h"
#include "console/core/kit_menu.h"
#include "console/customers/customer_desk.h"
#include "console/customers/customer_mask_variants.h"
#include "console/customers/customer_ops.h"
#include "platform/textui/keys.h"
#include "platform/textui/utf.h"
#include "platform/values/text.h"

namespace xq::desk {
using namespace xq::customers;
namespace key = tui::key;

// ---- creation and the menus -------------------------------------------------------------------------------

namespace {

// What an item of the page menu, the creation or the edit menu does.
enum class Act { Address, Warehouse, Mail, Kind, Debtor, Domains, Locks, OwnerContact, Back, Edit, New, Delete,
                 Addresses };

// One menu entry with the action it stands for. The menus copy text and help into a parallel list
// for drawing, so both lists must keep the same order: selection 1 is entry 0.
struct MenuLineItem {
    std::string text, help;
    Act act;
};

// The page menu of an existing customer per build.
std::vector<MenuLineItem> pageMenuItems(MaskVariant v) {
    // Branch and US builds share the English menu and are the only ones with a warehouse item.
    // Since the action travels with each entry, items can be reordered or reworded without
    // touching the code that runs them.
    if (v == MaskVariant::Branch || v == MaskVariant::Usa)
        return {{"&Address", "Edit Customer Main Data", Act::Address},
                {"&Warehouse", "Edit Customer Warehouse Address", Act::Warehouse},
                {"&Emails", "Email Addresses", Act::Mail},
                {"&Cust.-Type", "Define Customer Type", Act::Kind},
                {"&Debit-Data", "Define Payment Conditions", Act::Debtor},
                {"&Domains", "Define Customer Web Sites", Act::Domains},
                {"&Lock", "Lock Customer for Mailings, Reminder or Total Locking", Act::Locks},
                {"&Back", "Back to previous Screen", Act::Back}};
    return {{"&Adresse", "Ändern der Kundenstamdaten", Act::Address},
            {"&Emails", "Email Adressen", Act::Mail},
            {"&Kunden-Art", "Festlegen der Kundenart", Act::Kind},
            {"&Debitor-Daten", "Festlegen der Zahlungsart und -Ziele", Act::Debtor},
            {"&Domains", "Welche Vertriebe hat der Kunde im Web ?", Act::Domains},
            {"&Sperren", "Sperren für Mailings, Mahnungen oder Total-Sperre", Act::Locks},
            {"&zurück", "", Act::Back}};
}

// The edit menu of the customer screen per build.
std::vector<MenuLineItem> editMenuItems(MaskVariant v) {
    if (v == MaskVariant::Branch || v == MaskVariant::Usa)
        return {{"&Edit", "Edit Customer Data", Act::Edit},
                {"&New", "Create a new Customer", Act::New},
                {"&Delete", "Delete selected Customer", Act::Delete},
                {"&Addresses", "", Act::Addresses},
                {"&Back", "Back to previous Screen", Act::Back}};
    return {{"&ändern", "Ändern der Kundenstamdaten", Act::Edit},
            {"&neu", "Neuanlage eines Kunden", Act::New},
            {"&löschen", "ausgewählten Kunden löschen", Act::Delete},
            {"&Adressen", "Verwaltung der Lieferadressen dieses Kunden", Act::Addresses},
            {"&zurück", "zurück zum vorherigen Bildschirm", Act::Back}};
}

// The pages of a creation, in order; the address page comes first and may stop it.
std::vector<Act> creationPages(MaskVariant v) {
    // The owner-contact page is part of a creation only; the page menu does not offer it.
    std::vector<Act> pages{Act::Mail, Act::Kind, Act::Debtor, Act::Domains, Act::Locks, Act::OwnerContact};
    // Put in front, so the warehouse follows directly after the address page. These builds thus
    // run seven pages after the address, the others six.
    if (v == MaskVariant::Branch || v == MaskVariant::Usa) pages.insert(pages.begin(), Act::Warehouse);
    return pages;
}

// Finds the letter behind '&' and raises it to upper case, so "&ändern" gives 'Ä'. A text without
// '&', or with nothing after it, gives 0 and has no hot key.
char32_t hotOf(std::string_view text) {
    // Decoded to whole characters first, because an umlaut takes two bytes in UTF-8 and a byte
    // search would return half of it.
    std::u32string t = tui::toU32(text);
    size_t at = t.find(U'&');
    return at == std::u32string::npos || at + 1 >= t.size() ? 0 : tui::upperChar(t[at + 1]);
}

// Tells which actions have a page that showPage can draw. For the rest it returns nothing, and
// pageMenu clears the window and asks the hooks instead.
std::optional<CustomerPage> pageOfAct(Act a) {
    switch (a) {
        case Act::Address: return CustomerPage::Address;
        case Act::Mail: return CustomerPage::Mail;
        case Act::Kind: return CustomerPage::Kind;
        case Act::Debtor: return CustomerPage::Debtor;
        case Act::Locks: return CustomerPage::Locks;
        default: return std::nullopt;
    }
}

// The hook is tested before it is called, as calling an empty std::function throws. Without it the
// customer counts as having no warehouse, so the warehouse page is opened for a new one.
bool hasWarehouse(Desk& d) { return customerHooks().LSYNC2WH && customerHooks().LSYNC2WH(d); }

// Shared by creation and page menu, which differ only in `isNew`. Five pages are called directly;
// the web, owner-contact and warehouse pages come from hooks and show the "not available" box when
// unset.
void runAct(Desk& d, Act a, bool isNew) {
    auto& h = customerHooks();
    switch (a) {
        case Act::Address: KDEDADR(d, isNew); break;
        case Act::Mail: KDEDEML(d, isNew); break;
        case Act::Kind: KDEDART(d, isNew); break;
        case Act::Debtor: KDEDDEB(d, isNew); break;
        case Act::Locks: KDEDLOCK(d, isNew); break;
        case Act::Domains: h.KDEDWEB ? h.KDEDWEB(d, isNew) : notAvailable(d); break;
        case Act::OwnerContact: h.KDEDTEL ? h.KDEDTEL(d, isNew) : notAvailable(d); break;
        // A customer without a warehouse record gets a new one.
        case Act::Warehouse: h.KDEDWHOUSE ? h.KDEDWHOUSE(d, isNew || !hasWarehouse(d)) : notAvailable(d); break;
        // Back and the edit-menu actions end here without effect, because the menu loops handle
        // them themselves.
        default: break;
    }
}

// Opens the window, lets the address page create the record and then runs the remaining pages on
// it. If the address page reports that nothing was created, none of the others appears.
uint32_t createCustomer(Desk& d, std::string_view title) {
    xbase::Table& kd = customerTable(d);
    pageWindow(d, title);
    // Holds the customer that was current before, so an abandoned creation can return to it.
    KeepPosition keep(kd);
    bool created = KDEDADR(d, true);
    if (created) {
        // From here on the new customer is to stay current, so the return to the old position is
        // called off.
        keep.dismiss();
        uint32_t rec = kd.recno();
        for (Act a : creationPages(maskVariant(d))) {
            // Each page may move the table, so the new record is selected again before every page
            // and once more after the last.
            kd.goTo(rec);
            runAct(d, a, true);
        }
        kd.goTo(rec);
    }
    d.screen().close();
    return kd.recno();
}

uint32_t pageMenu(Desk& d) {
    xbase::Table& kd = customerTable(d);
    // Past the end there is no customer to edit. The number is still returned, and EDITKD checks
    // its range before going to it.
    if (kd.eof()) return kd.recno();
    std::vector<MenuLineItem> entries = pageMenuItems(maskVariant(d));
    std::vector<MenuItem> items;
    for (const auto& e : entries) items.push_back({e.text, nullptr, e.help});
    const common::CustomerFields c(kd);
    int win = pageWindow(d, common::textAt(kd, c.KDNR) + "  " + common::textAt(kd, c.NAME1));
    int sel = 1;
    int count = int(items.size());
    tui::Screen& s = d.screen();
    // Remembered once, so that the menu keeps working on the same customer whatever the pages do
    // to the table's position.
    uint32_t rec = kd.recno();
    for (;;) {
        DOMENU(d.kit, items, sel);
        // The page window is selected again after the menu is drawn, so that the preview, the
        // clearing and the key wait act on it.
        s.select(win);
        const MenuLineItem& e = entries[size_t(sel - 1)];
        // The highlighted page is previewed on each pass, before any key is read; Enter is what
        // opens it for editing.
        if (auto page = pageOfAct(e.act)) {
            showPage(d, *page);
        } else {
            // Scrolling by 0 lines clears the area. It starts at row 1 and removes the previous
            // preview, so an item without a hook shows an empty page rather than the last one.
            s.scroll(1, 0, s.maxRow(), s.maxCol(), 0);
            if (e.act == Act::Domains && customerHooks().domainPage) customerHooks().domainPage(d);
            if (e.act == Act::Warehouse && customerHooks().warehousePage) customerHooks().warehousePage(d);
        }
        int k = s.inkey(0);
        if (k == key::kEsc) break;
        // A key that moves the highlight has already changed `sel`; the loop starts over to draw
        // the menu and the new preview.
        if (stepMenuSelection(k, sel, count)) continue;
        if (k == key::kEnter) {
            if (e.act == Act::Back) break;
            // Set before and after the page: before, since a preview may have moved the table, and
            // after, so that the next preview shows this customer.
            kd.goTo(rec);
            runAct(d, e.act, false);
            kd.goTo(rec);
        } else if (char32_t c = key::toChar(k)) {
            // A letter only moves the highlight. The search stops at the first entry with that
            // letter, so the order of the entries decides.
            char32_t up = tui::upperChar(c);
            for (int i = 0; i < count; ++i)
                if (hotOf(entries[size_t(i)].text) == up) {
                    sel = i + 1;
                    break;
                }
        }
    }
    // close() acts on the selected window, and an edit page may have left another one selected.
    s.select(win);
    s.close();
    return rec;
}

}  // namespace

void KDNEU(Desk& d) {
    // The edit right is asked for only where the profile demands it; in other builds this form of
    // creation is open to everyone.
    if (d.profile.modules.createNeedsEditRight && !currentRights(d).kdEdit) return;
    createCustomer(d, "bitte ausfüllen... beenden mit 'Esc'");
}

uint32_t NKDNEU(Desk& d) {
    // This form always requires the edit right. Without it the current record number is returned,
    // so EDITKD stays on the same customer.
    if (!currentRights(d).kdEdit) return customerTable(d).recno();
    return createCustomer(d, "Please enter data... 'Esc' to finish");
}

void KDEDIT(Desk& d) { pageMenu(d); }

uint32_t NKDEDIT(Desk& d) { return pageMenu(d); }

// Runs the edit menu until Esc or Back. The English builds use the variants that return a record
// number, and the last one returned becomes current on leaving; the German ones leave the table
// where the action put it.
void EDITKD(Desk& d) {
    xbase::Table& kd = customerTable(d);
    MaskVariant v = maskVariant(d);
    bool english = v == MaskVariant::Branch || v == MaskVariant::Usa;
    // Saved because an action may switch the index; the calling screen gets its own order back at
    // the end.
    int order = kd.order();
    std::vector<MenuLineItem> entries = editMenuItems(v);
    std::vector<MenuItem> items;
    for (const auto& e : entries) items.push_back({e.text, nullptr, e.help});
    int count = int(items.size());
    int sel = 1;
    tui::Screen& s = d.screen();
    int previous = s.selected();
    // Stays empty until an English action returns a record. A number past the end, such as 121 in
    // a table of 120 records, is ignored on leaving.
    std::optional<uint32_t> chosen;
    for (;;) {
        DOMENU(d.kit, items, sel);
        int k = s.inkey(0);
        if (k == key::kEsc) break;
        if (stepMenuSelection(k, sel, count)) continue;
        if (k == key::kEnter) {
            Act act = entries[size_t(sel - 1)].act;
            if (act == Act::Back) break;
            // Actions start from the window that was selected on entry, not from the menu's.
            s.select(previous);
            if (act == Act::Edit) {
                if (english) chosen = NKDEDIT(d);
                else KDEDIT(d);
            } else if (act == Act::New) {
                if (english) chosen = NKDNEU(d);
                else KDNEU(d);
            } else if (act == Act::Delete) {
                if (english) {
                    chosen = NKDDEL(d);
                } else {
                    KDDEL(d);
                    // The menu closes after the German deletion, whether or not it was carried
                    // out. The English variant instead returns a record, and its menu stays open.
                    break;
                }
            } else if (act == Act::Addresses) {
                customerHooks().deliveryAddresses ? customerHooks().deliveryAddresses(d) : notAvailable(d);
            }
            // Skipping by 0 is the xBase way to refresh the current record without moving, so the
            // menu goes on with what the action wrote.
            kd.skip(0);
            continue;
        }
        if (char32_t c = key::toChar(k)) {
            char32_t up = tui::upperChar(c);
            for (int i = 0; i < count; ++i)
                if (hotOf(entries[size_t(i)].text) == up) {
                    sel = i + 1;
                    break;
                }
        }
    }
    s.select(previous);
    // Restored before the final goTo, so the chosen record is made current under the caller's own
    // order.
    kd.setOrder(order);
    // The branch menu leaves the customer its item worked on current.
    if (chosen && *chosen >= 1 && *chosen <= kd.lastRec()) kd.goTo(*chosen);
}

}  // namespace xq::desk
