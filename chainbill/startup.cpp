/*
 * Takes the program from a user code to a set of open tables, or to a message saying why it cannot
 * start. OPENDBFS checks the code, opens the catalogue's tables in order, resolves the field
 * handles and makes the user's spool table last, so an earlier failure leaves the spool file
 * untouched. Steps report failure as a StartFailure in an optional, where nullopt means go on.
 * Tables with a compound index are first probed for missing tags, which are added under exclusive
 * access before the regular open. Printer and window settings come separately from a per-user ini
 * file, with defaults for absent keys.
 */
#include "chainbill/startup.h"

#include <algorithm>

#include "chainbill/tables.h"
#include "common/fields.h"
#include "common/tableopen.h"
#include "platform/settings/settings.h"
#include "platform/values/number.h"
#include "platform/values/text.h"
#include "platform/winui/ini.h"
#include "platform/xbase/table.h"

namespace fs = std::filesystem;

namespace xq::chainbill {

namespace {

const settings::Setting kArchivePrinter{
    "chainbill", "archive_printer", "",
    "the document archive's capture printer (the DocuWare default of <USR>_prnt.ini)"};

std::string upperName(const std::string& table) { return xq::upper(table); }

// The definition's own message wins; the generic one, built from the table name, is used when it
// is empty.
StartFailure tableFailure(const common::TableDef& def) {
    return {"Achtung", def.failMessage.empty() ? common::genericFailMessage(def.table) : def.failMessage};
}

// The tags of the entry that an existing compound index file lacks; opens the table shared without
// its index file to look.
std::vector<std::string> missingTags(ChainBill& cb, const common::TableDef& def) {
    common::OpenOptions o;
    o.alias = def.alias + "_PROBE";
    o.readOnly = true;
    o.attach = {};
    xbase::TableOptions to;
    fs::path file = common::tableFile(common::Place{cb.workDir, &cb.paths}, def);
    to.alias = o.alias;
    to.readOnly = true;
    xbase::Table& t = cb.session.open(file, to);
    std::vector<std::string> missing;
    // setOrder returning false is the test for an absent tag. The probe is closed on both paths,
    // since a handle left open would stand in the way of the exclusive open in buildTagsExclusive.
    try {
        t.attachIndex(t.indexPath(fs::path(def.table + ".cdx")));
        for (const auto& i : def.indexes)
            if (!t.setOrder(i.name)) missing.push_back(i.name);
    } catch (...) {
        cb.session.close(o.alias);
        throw;
    }
    cb.session.close(o.alias);
    return missing;
}

// Adds the missing tags with the table held exclusively; false when another program has it open.
bool buildTagsExclusive(ChainBill& cb, const common::TableDef& def) {
    common::OpenOptions o;
    o.alias = def.alias + "_BUILD";
    o.mode = xbase::OpenMode::Exclusive;
    o.buildMissing = true;
    // Only an OpenError turns into false; other exceptions pass to the caller. On success the
    // exclusive handle is closed at once, so openChainTable can open the table again under its
    // regular alias.
    try {
        common::openTable(cb.session, common::Place{cb.workDir, &cb.paths}, def, o);
    } catch (const common::OpenError&) {
        return false;
    }
    cb.session.close(o.alias);
    return true;
}

std::optional<StartFailure> openChainTable(ChainBill& cb, const common::TableDef& def) {
    common::Place place{cb.workDir, &cb.paths};
    fs::path cdx = common::folderOf(place, def) / (def.table + ".cdx");
    fs::path table = common::tableFile(place, def);
    // Without both files there is nothing to probe: a missing table fails in the open further
    // down, and a missing index file is built there.
    if (fs::exists(table) && fs::exists(settings::findNoCase(cdx.parent_path(), cdx.filename().string()))) {
        std::vector<std::string> missing;
        try {
            missing = missingTags(cb, def);
        } catch (const std::exception&) {
            return tableFailure(def);
        }
        // Tags are added to a compound file only while nobody else has it open: a tag written
        // beside another program's open file would not be seen by it.
        if (!missing.empty() && !buildTagsExclusive(cb, def))
            return StartFailure{"Achtung", "Index-Tag " + upperName(missing.front()) + " fehlt in " + upperName(def.table) +
                                               ".CDX;und kann nicht angelegt werden, solange ein anderes Programm;die "
                                               "Datei geöffnet hat.;Programmausführung wird abgebrochen !"};
    }
    // Probe and build handles are closed by now; this is the open that stays in the session.
    try {
        common::OpenOptions o;
        o.buildMissing = true;   // a missing compound file is built with every tag
        common::openTable(cb.session, place, def, o);
    } catch (const common::OpenError&) {
        return tableFailure(def);
    }
    return std::nullopt;
}

}  // namespace

// GETINIVALS pairs this list with its keys by index, so an entry moved here must move there too.
Printers defaultPrinters() {
    return {"HP LaserJet 2200 Series PCL", "LEXMARK_OPTRA_S", "LEXMARK_OPTRA_R", "BroadGun pdfMachine", "TOBIT FaxWare",
            settings::current().str(kArchivePrinter)};
}

void GETINIVALS(const fs::path& folder, const std::string& userCode, Printers& printers, WindowPosition& position) {
    static const char* const keys[kPrinterCount] = {"Lokal", "Empfang", "Lager", "PDF", "FAX", "DocuWare"};
    fs::path ini = settings::perUserFile(folder, userCode, "_prnt.ini");
    Printers dflt = defaultPrinters();
    // Each key falls back on its own: a file holding just PDF=FreePDF XP changes slot 3 and leaves
    // slot 1 at LEXMARK_OPTRA_S.
    for (int i = 0; i < kPrinterCount; ++i)
        printers[size_t(i)] = winui::iniRead(ini, "Rechnungs-Drucker", keys[i], dflt[size_t(i)]);
    position.x = int(xq::val(winui::iniRead(ini, "Fenster", "X_POS", "1")));
    position.y = int(xq::val(winui::iniRead(ini, "Fenster", "Y_POS", "1")));
}

std::optional<StartFailure> checkUserCode(const common::UserName& user) {
    // Tested first because all_of is true for an empty range: an empty code would pass as letters.
    if (user.code.empty())
        return StartFailure{"Achtung", "Umgebungsvariable 'XQ_NAME';ist nicht gesetzt !!\r\nProgramm kann nicht starten !"};
    // Plain A to Z only, so "D1M" fails for its digit and "../" cannot reach a file name.
    bool letters = std::all_of(user.code.begin(), user.code.end(), [](unsigned char c) { return c >= 'A' && c <= 'Z'; });
    // The code names the user's own files (printer settings, spool table): letters only.
    if (!letters)
        return StartFailure{"Achtung", "Umgebungsvariable 'XQ_NAME';enthält kein gültiges Benutzerkürzel !!\r\n"
                                       "Programm kann nicht starten !"};
    return std::nullopt;
}

fs::path spoolFile(const ChainBill& cb) { return cb.workDir / (cb.lowerCode() + "drspl.dbf"); }

std::optional<StartFailure> OPENDBFS(ChainBill& cb) {
    if (auto bad = checkUserCode(cb.user)) return bad;
    applyRunTimeSettings(cb.session);
    // Handles from an earlier start go first, so a start that fails below leaves none behind.
    cb.tables.reset();
    common::Place place{cb.workDir, &cb.paths};
    const common::TableDef* spool = nullptr;
    for (const auto& def : cb.catalogue().tables) {
        std::optional<StartFailure> failed;
        if (def.role == common::TableRole::WorkTable) {
            // The work table is just remembered here; it is made after the loop, once the other
            // tables and their fields have proved usable.
            spool = &def;
            continue;
        } else if (def.driver == common::Driver::Cdx) {
            failed = openChainTable(cb, def);
        } else {
            try {
                common::openTable(cb.session, place, def);
            } catch (const common::OpenError&) {
                failed = tableFailure(def);
            }
        }
        if (failed) {
            cb.session.closeAll();
            return failed;
        }
    }
    // Every field the program reads or writes, resolved once: a table lacking one stops the start
    // before the spool table is made or a window shown.
    try {
        cb.tables = std::make_shared<const ChainTables>(cb.session);
    } catch (const common::UnknownFieldError& e) {
        cb.session.closeAll();
        return StartFailure{"Achtung", std::string(e.what()) + " !;Programmausführung wird abgebrochen !"};
    }
    if (spool) {
        // The check for a free file must precede createTable, which would otherwise replace a
        // table that another copy under the same user code is using. The exclusive open then keeps
        // a later copy out. Any exception in these steps gives the same message, for DEM one that
        // begins with "DEMDRSPL".
        try {
            fs::path file = spoolFile(cb);
            common::requireWorkTableFree(file);
            common::createTable(file, *common::tableLayout(spool->layoutName()));
            xbase::TableOptions o;
            o.alias = spool->alias;
            o.mode = xbase::OpenMode::Exclusive;
            cb.session.open(file, o);
        } catch (const std::exception&) {
            cb.tables.reset();
            cb.session.closeAll();
            return StartFailure{"Achtung", upperName(cb.lowerCode() + spool->table) +
                                               " - Datei nicht zugänglich !;Programmausführung wird abgebrochen !"};
        }
    }
    return std::nullopt;
}

}  // namespace xq::chainbill
