/*
 * Lets the user pick an endorser for an order line, or add one on the way, from three tables
 * joined by the endorser's id. CPICKENDORSER() keeps the tables open through EndorserFiles while
 * it runs and builds its list anew after each return from NEWENDORSER(). That mask hands the typed
 * entry to saveEndorser(), which writes the endorser, then its bands, then its mail address, each
 * through appendWithNewId(). Each table counts its own ids; band and mail records point back
 * through ENDOID.
 */
#include "console/orders/endorsers.h"

#include "common/desk_fields.h"

#include <algorithm>
#include <cstdio>

#include "common/catalogue.h"
#include "common/keepposition.h"
#include "common/tableopen.h"
#include "console/core/buildprofile.h"
#include "console/core/datasets.h"
#include "console/core/kit_box.h"
#include "platform/settings/pathmap.h"
#include "platform/textui/dialogs.h"
#include "platform/textui/get.h"
#include "platform/textui/keys.h"
#include "platform/values/text.h"

namespace xq::orders {
namespace fs = std::filesystem;
namespace key = tui::key;

const settings::Setting kEndorserFolder{"orders", "endorser_folder", "",
                                        "folder of the endorser tables endorser, endoband and endorcom (legacy folders "
                                        "go through [paths]; a relative folder counts from the data root; empty: the "
                                        "build's data folder)"};

// A path map entry wins over the folder as written. Without one the folder is normalized first and
// then tested for being relative, so a plain "endo" ends up as the folder endo in the data root,
// while an absolute folder is used as it stands.
fs::path endorserFolder(const Desk& d) {
    std::string legacy = d.settings.str(kEndorserFolder);
    if (xq::alltrim(legacy).empty()) return d.dataDir;
    if (auto mapped = d.paths.tryMap(legacy)) return *mapped;
    fs::path folder = settings::PathMap::normalize(legacy);
    if (folder.is_relative()) folder = (desk::dataRoot(d) / folder).lexically_normal();
    return folder;
}

namespace {

const char* const kTables[] = {"endoband", "endorcom", "endorser"};   // in the order their failures are told

std::string tableFailure(const common::TableDef& def) {
    return def.failMessage + ";Programmierabteilung benachrichtigen !";
}

}  // namespace

EndorserFields::EndorserFields(const common::FieldResolver& f)
    : ENDOID(f("ENDOID")), KDNR(f("KDNR")), ANREDE(f("ANREDE")), NAME1(f("NAME1")), ADRESSE1(f("ADRESSE1")),
      ADRESSE2(f("ADRESSE2")), ADRESSE3(f("ADRESSE3")), PLZ(f("PLZ")), ORT(f("ORT")), LAND(f("LAND")),
      BIRTHDAY(f("BIRTHDAY")) {}

// A table that cannot be opened does not throw from here: the loop stops at the first one and
// keeps its message. Callers must therefore look at failure() before using ed(), eb() or ec().
// Tables opened before the failure stay open until the destructor.
EndorserFiles::EndorserFiles(Desk& d) : d_(d) {
    common::Place place{endorserFolder(d), &d.paths};
    for (const char* name : kTables) {
        const common::TableDef* def = d.profile.catalogue.find(name);
        // A table the build's catalogue does not know has no definition and so no message of its
        // own; the general one is made from its name.
        if (!def) {
            failure_ = common::genericFailMessage(name);
            break;
        }
        try {
            common::openTable(d.session, place, *def);
        } catch (const std::exception&) {
            failure_ = tableFailure(*def);
            break;
        }
    }
}

EndorserFiles::~EndorserFiles() {
    // Asks for each alias first, since after a failed constructor some of the three were not
    // opened.
    for (const char* alias : {"ED", "EB", "EC"})
        if (d_.session.find(alias)) d_.session.close(alias);
}

xbase::Table& EndorserFiles::ed() { return d_.session.area("ED"); }
xbase::Table& EndorserFiles::eb() { return d_.session.area("EB"); }
xbase::Table& EndorserFiles::ec() { return d_.session.area("EC"); }

// The last record in the order of `tag` holds the highest id, because ids of equal length with
// leading zeros sort like numbers. "00000000041" at the bottom gives "00000000042"; an empty table
// gives "00000000001". The result is free only as long as the caller holds the file lock, so an id
// to be stored is drawn through appendWithNewId().
std::string nextEndorserId(xbase::Table& t, std::string_view tag, std::string_view field) {
    const int f = common::FieldResolver(t)(field);
    common::KeepPosition keep(t);
    t.setOrder(tag);
    t.goBottom();
    long long highest = t.eof() ? 0 : std::atoll(xq::trim(t.str(f)).c_str());
    // Room for the longest value of a long long, 19 digits and a sign, with the closing zero.
    char buf[24];
    std::snprintf(buf, sizeof buf, "%011lld", highest + 1);
    return buf;
}

std::optional<std::string> appendWithNewId(xbase::Table& t, std::string_view tag, std::string_view field,
                                           const std::function<void(xbase::Table&)>& fill, common::LockUi& ui) {
    // Resolved before the lock is asked for, so that a missing id field throws while nothing is
    // locked or written.
    const int idField = common::FieldResolver(t)(field);
    // The file lock is held from reading the highest id until the new record and its index
    // entries are written: another desk's draw waits for it and then sees the new id.
    common::TableLock lock = common::heldFileLock(t, ui);
    if (!lock) return std::nullopt;
    std::string id = nextEndorserId(t, tag, field);
    // A failed append also gives nullopt, so the caller cannot tell it from a lock that was given
    // up.
    if (!t.append()) return std::nullopt;
    t.putStr(idField, id);
    // `fill` writes to the current record, which is the one just appended; it must not move `t`.
    fill(t);
    lock.release();
    return id;
}

// These are the four fields NEWENDORSER() marks as required, in the order of its mask; keep the
// two in step. A field of blanks counts as empty.
std::string endorserEntryFault(const EndorserEntry& e) {
    if (xq::alltrim(e.name).empty()) return "Bitte einen Namen eintragen !";
    if (xq::alltrim(e.adresse1).empty()) return "Bitte die Adresse eintragen !";
    if (xq::alltrim(e.plz).empty()) return "Bitte LKZ / PLZ eintragen !";
    if (xq::alltrim(e.ort).empty()) return "Bitte den Ort eintragen !";
    return {};
}

std::optional<std::string> saveEndorser(xbase::Table& ed, xbase::Table& eb, xbase::Table& ec, const EndorserEntry& e,
                                        std::string_view kdnr, common::LockUi& ui) {
    const EndorserFields ef(ed);
    const EndorserBandFields bf(eb);
    const EndorserMailFields mf(ec);
    // The table locks are taken one after another: each append releases its own before the next
    // table is locked, so two desks saving at once do not wait for each other crosswise. An entry
    // with two bands and a mail address makes four appends: one in ED, two in EB, one in EC.
    auto endoId = appendWithNewId(ed, "endoid", "ENDOID", [&](xbase::Table& t) {
        t.putStr(ef.KDNR, kdnr);
        t.putStr(ef.ANREDE, e.anrede);
        t.putStr(ef.NAME1, e.name);
        t.putStr(ef.ADRESSE1, e.adresse1);
        t.putStr(ef.ADRESSE2, e.adresse2);
        t.putStr(ef.ADRESSE3, e.adresse3);
        t.putStr(ef.PLZ, e.plz);
        t.putStr(ef.ORT, e.ort);
        t.putStr(ef.LAND, e.land);
        t.putDate(ef.BIRTHDAY, e.birthday);
    }, ui);
    if (!endoId) return std::nullopt;
    // band1 is appended first and so gets the lower id, which makes it the band the pick list
    // shows for an endorser with two.
    for (const std::string* band : {&e.band1, &e.band2}) {
        if (xq::alltrim(*band).empty()) continue;
        auto bandId = appendWithNewId(eb, "bandid", "BANDID", [&](xbase::Table& t) {
            t.putStr(bf.ENDOID, *endoId);
            t.putStr(bf.B_NAME, xq::alltrim(*band));
        }, ui);
        // The endorser is already stored at this point, although the caller gets no id for it.
        if (!bandId) return std::nullopt;
    }
    if (!xq::alltrim(e.email).empty()) {
        auto comId = appendWithNewId(ec, "comid", "COMID", [&](xbase::Table& t) {
            t.putStr(mf.ENDOID, *endoId);
            t.putStr(mf.EMAIL, xq::alltrim(e.email));
        }, ui);
        if (!comId) return std::nullopt;
    }
    return endoId;
}

namespace {

// Takes the resolved fields as a parameter so that the pick list, which calls this for each row,
// does not resolve them every time; CGETBAND() does that for a single lookup.
std::string bandOf(xbase::Table& eb, const EndorserBandFields& f, std::string_view endoId) {
    common::KeepPosition keep(eb);
    eb.setOrder("endoid");
    // Padded to the eleven places of the id, both for the seek and for the comparison after it,
    // which makes sure that the record found belongs to this endorser.
    std::string id = xq::padr(std::string(endoId), 11);
    if (!eb.seek(xq::Value(id), false) || eb.str(f.ENDOID) != id) return "unknown Band";
    return xq::trim(eb.str(f.B_NAME));
}

}  // namespace

std::string CGETBAND(xbase::Table& eb, std::string_view endoId) { return bandOf(eb, EndorserBandFields(eb), endoId); }

bool endorserNameExists(xbase::Table& ed, std::string_view name) {
    const EndorserFields f(ed);
    common::KeepPosition keep(ed);
    ed.setOrder("name");
    std::string wanted = xq::upper(xq::alltrim(name));
    // An empty name is no duplicate; the mask turns it away by itself.
    if (wanted.empty()) return false;
    ed.seek(xq::Value(wanted), true);
    // The seek may stop at a longer or later name, so the whole name is compared: looking for
    // "Ann" and landing on "Anna" compares "ANNA" with "ANN" and gives false.
    return !ed.eof() && xq::upper(xq::trim(ed.str(f.NAME1))) == wanted;
}

bool LCHECK4NAME(Desk& d, xbase::Table& ed, std::string_view name) {
    if (!endorserNameExists(ed, name)) return true;
    return desk::LJANEINBOX(d.kit,
                            {"Es existiert schon ein Endorser mit dem Namen ", xq::alltrim(name) + ".",
                             "Trotzdem neu anlegen?"},
                            false);
}

// The mask has twelve fields: the eight text lines of the table below, then birthday, mail and two
// bands. Values stay in the Read object until the user is done and are copied to the entry
// afterwards, so Esc leaves nothing to undo.
std::optional<std::string> NEWENDORSER(Desk& d, EndorserFiles& files) {
    tui::Screen& s = d.screen();
    int previous = s.selected();
    desk::MWIN(d.kit, {4, 8, 15, 64, std::string("Bitte die Endorser-Daten eintragen"),
                       std::string("W+/B,N/W,,,W+/B"), true, std::nullopt});
    EndorserEntry e;
    struct Line {
        const char* label;
        std::string* value;
        size_t width;
        bool required;
    };
    // The order here is also the order of the fields in `read`: the copy loop after the read pairs
    // both by index, and the name check relies on Name being the second line.
    const Line lines[] = {{"Anrede    ", &e.anrede, 20, false},  {"Name      ", &e.name, 40, true},
                          {"Adresse   ", &e.adresse1, 40, true}, {"          ", &e.adresse2, 40, false},
                          {"          ", &e.adresse3, 40, false}, {"LKZ / PLZ ", &e.plz, 10, true},
                          {"Ort       ", &e.ort, 30, true},      {"Land      ", &e.land, 30, false}};
    tui::Read read(s, d.kit.entry);
    int row = 1;
    for (const Line& l : lines) {
        s.say(row, 1, l.label);
        auto& g = read.add(row++, 12, xq::Value(std::string(l.width, ' ')));
        if (l.required)
            g.valid = [](tui::Read&, tui::Get& get) { return !xq::alltrim(get.current().str()).empty(); };
    }
    // Index 1 is the name. This replaces the check set in the loop, so the test for an empty name
    // is repeated before the duplicate question.
    read[1].valid = [&d, &files](tui::Read&, tui::Get& get) {
        std::string name = xq::alltrim(get.current().str());
        return !name.empty() && LCHECK4NAME(d, files.ed(), name);
    };
    s.say(row, 1, "Geb.Datum ");
    // This reference and the three below are used after the read, while more fields are added in
    // between; add() must leave earlier fields where they are.
    auto& birthday = read.add(row++, 12, xq::Value(Date()));
    s.say(row, 1, "E-Mail    ");
    auto& mail = read.add(row++, 12, xq::Value(std::string(40, ' ')));
    s.say(row, 1, "Band 1    ");
    auto& band1 = read.add(row++, 12, xq::Value(std::string(40, ' ')));
    s.say(row, 1, "Band 2    ");
    auto& band2 = read.add(row++, 12, xq::Value(std::string(40, ' ')));
    read.run();
    bool escaped = read.escaped();
    // The window is closed and the earlier one selected before the result is looked at, so that
    // every way out leaves the screen as it was found.
    s.close();
    s.select(previous);
    if (escaped) return std::nullopt;
    for (size_t i = 0; i < std::size(lines); ++i) *lines[i].value = xq::trim(read[int(i)].value().str());
    e.birthday = birthday.value().date();
    e.email = xq::trim(mail.value().str());
    e.band1 = xq::trim(band1.value().str());
    e.band2 = xq::trim(band2.value().str());
    // The entry is given up after this message: the caller gets nullopt and what was typed is
    // lost.
    if (std::string fault = endorserEntryFault(e); !fault.empty()) {
        desk::NMYALERT(d.kit, fault + ";Der Endorser wurde nicht gespeichert.;", {"OK"});
        return std::nullopt;
    }
    xbase::Table& kd = d.session.area("KD");
    // With KD at its end there is no customer, and the endorser is stored with an empty customer
    // number.
    return saveEndorser(files.ed(), files.eb(), files.ec(), e, kd.eof() ? "" : kd.str(common::CustomerFields(kd).KDNR));
}

std::string CPICKENDORSER(Desk& d, const std::string& textIn, std::string& endoId) {
    // Returns before any table is opened, and `endoId` keeps its value, as it does on each way out
    // but a selection.
    if (textIn.rfind("ED:", 0) == 0) return textIn;
    EndorserFiles files(d);
    if (!files.failure().empty()) {
        desk::NMYALERT(d.kit, files.failure(), {"OK"});
        return textIn;
    }
    tui::Screen& s = d.screen();
    std::string wanted;   // the id to stand on when the list opens
    // Each turn reads the tables again, so an endorser just added is in the list. The loop ends
    // with a selection or with an abort that did not ask for a new entry.
    for (;;) {
        xbase::Table& ed = files.ed();
        const EndorserFields f(ed);
        const EndorserBandFields bf(files.eb());
        ed.setOrder("name");
        // The three lists run in parallel: the row chosen in `items` finds its id and its name at
        // the same index.
        std::vector<std::string> items, ids, names;
        int initial = 1;
        for (ed.goTop(); !ed.eof(); ed.skip()) {
            std::string id = ed.str(f.ENDOID);
            std::string name = xq::trim(ed.str(f.NAME1));
            items.push_back(xq::padr(name, 30) + " - " + bandOf(files.eb(), bf, id));
            ids.push_back(id);
            names.push_back(name);
            // List positions count from 1, so the size after the push is this row's position.
            if (id == wanted) initial = int(items.size());
        }
        int previous = s.selected();
        // Wide enough for the hint below the list, which names all three keys.
        desk::MWIN(d.kit, {3, 4, 20, 70, std::string("Bitte Endorser auswählen"), std::string("W+/B,N/W,,,W+/B"),
                           true, std::nullopt});
        s.say(s.maxRow(), 1, "select Endorser= 's'  new Endorser = 'Einfg'  edit Endorser = 'e'");
        bool add = false;
        tui::ChooserOptions o;
        o.initial = initial;
        o.handler = [&](tui::ChooserMode mode, int, int) {
            // With an empty list there is nothing to select; Ins and Esc are the keys that end it,
            // so the first endorser can be added from here.
            if (mode == tui::ChooserMode::NoItem) {
                int k = s.lastKey();
                if (k == key::kIns) add = true;
                return k == key::kIns || k == key::kEsc ? tui::ChooserAction::Abort : tui::ChooserAction::Continue;
            }
            if (mode != tui::ChooserMode::Exception) return tui::ChooserAction::Continue;
            int k = s.lastKey();
            if (k == 's' || k == 'S') return tui::ChooserAction::Select;
            if (k == key::kIns) {
                // Ins and Esc both abort the chooser; this flag is what tells them apart
                // afterwards.
                add = true;
                return tui::ChooserAction::Abort;
            }
            if (k == key::kEsc) return tui::ChooserAction::Abort;
            return tui::ChooserAction::Continue;
        };
        // The list stops one row above the bottom, where the key hint stands.
        int chosen = tui::chooseFromList(s, 1, 1, s.maxRow() - 1, s.maxCol() - 1, items, o);
        s.close();
        s.select(previous);
        // Tested before `chosen`, because an abort by Ins would otherwise leave like Esc. If the
        // mask is cancelled, `wanted` keeps its earlier value and the list opens again.
        if (add) {
            if (auto id = NEWENDORSER(d, files)) wanted = *id;
            continue;
        }
        if (chosen < 1) return textIn;
        endoId = ids[size_t(chosen - 1)];
        // A name of the full 40 characters leaves 17 of the 62 places for the band, after "ED:"
        // and the comma with its blank. The prefix makes a later call with this text return at
        // once.
        return xq::padr("ED:" + names[size_t(chosen - 1)] + ", " + CGETBAND(files.eb(), endoId), 62);
    }
}

}  // namespace xq::orders
