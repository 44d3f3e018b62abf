#include "console/core/dbopen.h"

#include <algorithm>
#include <cctype>

#include "common/catalogue.h"
#include "common/config.h"
#include "common/desk_fields.h"
#include "common/fields.h"
#include "common/orders.h"
#include "common/tableopen.h"
#include "common/netlock.h"
#include "common/valuehelpers.h"
#include "console/core/buildprofile.h"
#include "console/core/desk.h"
#include "console/core/kit_box.h"
#include "console/core/startup.h"

namespace fs = std::filesystem;

namespace xq::desk {

using common::TableDef;
using common::TableRole;
using common::Catalogue;

namespace {

const std::string kAbort = ";Programmausführung wird abgebrochen !";

}  // namespace

// ---- DBOPEN ----------------------------------------------------------------------------------------

namespace {

void consoleLine(Desk& d, const std::string& text) {
    d.consoleLines.push_back(text);
    tui::Screen& s = d.screen();
    int w = s.selected();
    s.select(0);
    int row = std::min(int(d.consoleLines.size()) - 1, s.rows() - 2) + 1;
    s.say(row, 0, text + std::string(size_t(std::max(0, 80 - int(text.size()))), ' '), tui::attr("W/N"));
    s.refresh();
    s.select(w);
}

[[noreturn]] void failTable(Desk& d, const std::string& message) {
    NMYALERT(d.kit, message, {"OK ┘"});
    ENDE(d);
}

common::Place placeOf(Desk& d) { return common::Place{d.dataDir, &d.paths}; }

std::vector<xbase::FieldDef> plainFields(const std::vector<xbase::FieldDef>& in) {
    std::vector<xbase::FieldDef> out = in;
    for (auto& f : out) f.offset = 0;
    return out;
}

// The orders of the customer table in the order the user sees them: the family of the user first.
std::vector<std::string> customerOrder(Desk& d, const TableDef& t) {
    std::vector<std::string> plain, restricted;
    for (const auto& i : t.indexes) (i.restricted ? restricted : plain).push_back(i.name);
    if (!d.profile.catalogue.customerUserOrdering) return {};
    auto list = d.settings.list("desk", "hidden_customer_users");
    bool seesAll = std::find(list.begin(), list.end(), d.userCode) != list.end();
    std::vector<std::string> out = seesAll ? plain : restricted;
    for (const auto& i : seesAll ? restricted : plain) out.push_back(i);
    return out;
}

// Seeks the user code as the whole key: a shorter code ("DE") must not land on a longer one
// ("DEM") and borrow its rights.
bool seekUser(Desk& d, xbase::Table& sec) {
    sec.setOrder(common::orders::SEC_USER);
    const int f = common::UserFields(sec).USR_NAME;
    std::string key = d.userCode;
    if (int(key.size()) < sec.fieldDef(f).length) key.resize(size_t(sec.fieldDef(f).length), ' ');
    return sec.seek(Value(key), false);
}

void registerUser(Desk& d, xbase::Table& sec) {
    if (seekUser(d, sec)) return;
    consoleLine(d, "user " + d.userCode + " nicht gefunden !!!");
    d.screen().tone(400, 1);
    d.screen().inkey(0);
    if (auto added = common::heldAppend(sec)) {
        sec.putStr(common::UserFields(sec).USR_NAME, d.userCode);
        added.release();
    }
    seekUser(d, sec);
}

void restrictCustomers(Desk& d, xbase::Table& kd, xbase::Table* sec) {
    if (d.profile.catalogue.customerClassFilter && sec) {
        const common::UserFields u(*sec);
        double only = common::numberAt(*sec, u.KD_ONLY);
        double cls = common::numberAt(*sec, u.KD_CLASS);
        const int kdc = common::CustomerFields(kd).KD_CLASS;
        if (only > 0)
            kd.setFilter([kdc, only](const xbase::Table& t) { return t.num(kdc) == only; });
        else if (cls < 9)
            kd.setFilter([kdc](const xbase::Table& t) { return t.num(kdc) < 8; });
    }
    kd.goTop();
}

void readGroupMap(Desk& d, xbase::Table& map) {
    d.groupMap.clear();
    const common::FieldResolver f(map);
    const int a = f("ARTGRP"), m = f("MASTER_GRP"), ds = f("DESCR"), s = f("SFELD");
    for (map.goTop(); !map.eof(); map.skip()) {
        GroupMapEntry e;
        e.artgrp = map.str(a);
        e.masterGrp = map.str(m);
        // Texts are decoded from the table's code page already; the map keeps them as shown.
        e.descr = map.str(ds);
        e.sfeld = map.str(s);
        d.groupMap.push_back(e);
    }
    std::stable_sort(d.groupMap.begin(), d.groupMap.end(),
                     [](const GroupMapEntry& x, const GroupMapEntry& y) { return x.artgrp < y.artgrp; });
}

std::vector<xbase::FieldDef> orderLineFields(Desk& d) {
    if (auto* auf = d.session.find("AUF")) return plainFields(auf->fields());
    if (const auto* l = common::tableLayout("auftrag")) return l->fields;
    return {};
}

void openWorkTable(Desk& d, const TableDef& def) {
    fs::path dir = common::folderOf(placeOf(d), def);
    std::error_code ec;
    fs::create_directories(dir, ec);
    fs::path dbf = dir / (d.userCode + def.table + ".dbf");
    fs::path ntx = dir / (d.userCode + def.table + ".ntx");
    // A second desk of the same user code must not destroy the first one's work table.
    if (!d.workTableLock.acquire((dir / (d.userCode + def.table + ".lck")).string())) failTable(d, def.failMessage);
    try {
        fs::remove(ntx, ec);
        xbase::Table::create(dbf, orderLineFields(d));
        xbase::TableOptions o;
        o.mode = xbase::OpenMode::Exclusive;
        o.alias = def.alias;
        xbase::Table& t = d.session.open(dbf, o);
        t.createIndex(xbase::IndexSpec{ntx, "", def.indexes.front().key, "", false, false});
        d.workTable = dbf;
    } catch (const DeskEnded&) {
        throw;
    } catch (const std::exception&) {
        failTable(d, def.failMessage);
    }
}

void createDeletionLog(Desk& d, const fs::path& path) {
    std::vector<xbase::FieldDef> f = orderLineFields(d);
    for (auto [name, type, len] : {std::tuple{"DEL_BY", 'C', 3}, {"DELDATE", 'D', 8}, {"DELTIME", 'C', 8}, {"NAT", 'C', 2}}) {
        xbase::FieldDef fd;
        fd.name = name;
        fd.type = type;
        fd.length = uint16_t(len);
        f.push_back(fd);
    }
    xbase::Table::create(path, f);
}

void reorgCheck(Desk& d) {
    Date last;
    fs::path p = settings::findNoCase(d.dataDir, "xq_idx.dbf");
    if (fs::exists(p)) {
        try {
            xbase::TableOptions o;
            o.alias = "CHECK";
            o.readOnly = true;
            xbase::Table& t = d.session.open(p, o);
            if (t.goTo(1)) last = t.date(t.field("IDX_DATE"));
            d.session.close("CHECK");
        } catch (const std::exception&) {
            d.session.close("CHECK");
        }
    }
    if (last == d.today) return;
    int answer = NMYALERT(d.kit, std::string(50, ' ') + "; Es ist kein REORG gefahren worden !!!; ; Trotzdem starten ?;;",
                          {"JA", "NEIN"});
    if (answer != 1) {
        d.session.closeAll();
        throw DeskEnded(1, false);
    }
}

void exportProbe(Desk& d) {
    // The probe table is named after XQ_NAME; a value that is no plain name must not reach the
    // file system, so such a value names it by the user code instead.
    std::string name = d.xqName;
    bool plain = !name.empty() && name.size() <= 32 &&
                 std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isalnum(c) || c == '_'; });
    if (!plain) name = d.userCode;
    for (auto& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
    fs::path p = d.dataDir / (name + "_NIX.dbf");
    try {
        xbase::Table::create(p, "NIX1,C,3,0;NIX2,C,6,0;NIX3,C,9,0");
        xbase::TableOptions o;
        o.mode = xbase::OpenMode::Exclusive;
        o.alias = "TEST";
        d.session.open(p, o);
    } catch (const std::exception& e) {
        failTable(d, std::string("Keine Schreibrechte im Datenverzeichnis !;") + e.what());
    }
}

}  // namespace

std::string damagedTableMessage(const std::string& table, const std::string& reason) {
    std::string r = reason;
    std::replace(r.begin(), r.end(), ';', ',');
    if (r.size() > 70) r = r.substr(0, 70);
    return "Tabelle '" + table + "' ist beschädigt !;" + r + ";Bitte den Tabellenkopf prüfen lassen." + kAbort;
}

std::string damagedIndexMessage(const std::string& table, const std::string& reason) {
    std::string r = reason;
    std::replace(r.begin(), r.end(), ';', ',');
    if (r.size() > 70) r = r.substr(0, 70);
    return "Index von '" + table + "' ist beschädigt !;" + r + ";Bitte die Indizes neu aufbauen lassen." + kAbort;
}

void DBOPEN(Desk& d) {
    const Catalogue& cat = d.profile.catalogue;
    if (cat.reorgCheck) reorgCheck(d);
    if (cat.exportProbe) exportProbe(d);
    for (const TableDef& def : cat.tables) {
        if (def.role == TableRole::WorkTable) {
            openWorkTable(d, def);
            continue;
        }
        if (def.role == TableRole::OnDemand) continue;
        fs::path path = common::tableFile(placeOf(d), def);
        if (!fs::exists(path) && def.role == TableRole::DeletionLog) {
            try {
                createDeletionLog(d, path);
            } catch (const std::exception&) {
                failTable(d, def.failMessage);
            }
        }
        xbase::Table* t = nullptr;
        try {
            common::OpenOptions o;
            if (def.role == TableRole::Customers) o.attach = customerOrder(d, def);
            o.announce = [&d](const std::string& line) { consoleLine(d, line); };
            t = &common::openTable(d.session, placeOf(d), def, o);
        } catch (const DeskEnded&) {
            throw;
        } catch (const common::OpenError& e) {
            switch (e.kind) {
                case common::OpenError::Kind::Missing:
                    failTable(d, def.missingMessage.empty() ? def.failMessage : def.missingMessage);
                case common::OpenError::Kind::Damaged:
                    // The table's header contradicts its file: no program writes it until it is
                    // set right, so the desk does not start on it (the engine's reason is shown).
                    failTable(d, damagedTableMessage(def.table, e.what()));
                case common::OpenError::Kind::Refused:
                case common::OpenError::Kind::IndexMissing:
                    // A shared index file the data root lacks: the maintenance program or the
                    // home build makes it; this build does not build it with a key of its own.
                    failTable(d, def.failMessage);
                default:
                    // An index file that does not open or cannot be built is reported with the
                    // engine's reason; the maintenance program rebuilds it.
                    failTable(d, damagedIndexMessage(def.table, e.what()));
            }
        }
        switch (def.role) {
            case TableRole::Users: registerUser(d, *t); break;
            case TableRole::Customers: restrictCustomers(d, *t, d.session.find("SEC")); break;
            case TableRole::GroupMap:
                readGroupMap(d, *t);
                d.session.close(def.alias);
                break;
            case TableRole::CheckOnly: d.session.close(def.alias); break;
            default: break;
        }
    }
    // The customer table was opened before the users table in some builds: its class filter
    // needs the user's record.
    if (cat.customerClassFilter)
        if (auto* kd = d.session.find("KD")) restrictCustomers(d, *kd, d.session.find("SEC"));
}

}  // namespace xq::desk
