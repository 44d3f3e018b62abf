/*
 * Holds the state of a run and carries the program from its start checks to its end. MAIN fills
 * user, folder and settings, then prepare loads the rates, the group look-ups and the users table,
 * and the start window runs only when all of them succeeded. The tables share one session, where
 * they are found by alias, so an area that is already open is used again. The windows and the runs
 * work on the same SalesBoard through references and pointers, so it has to outlive them.
 */
#include "stats/salesboard/salesboard.h"

#include <QApplication>
#include <QElapsedTimer>

#include "common/catalogue.h"
#include "common/config.h"
#include "common/tableopen.h"
#include "common/timehelpers.h"
#include "common/winkit/lockui.h"
#include "platform/print/choose.h"
#include "platform/values/text.h"
#include "platform/winui/instance.h"
#include "platform/winui/meter.h"
#include "platform/winui/msgbox.h"
#include "stats/salesboard/windows.h"

namespace xq::salesboard {

namespace fs = std::filesystem;

const settings::Setting kRightsUsers{"salesboard", "rights_users", "",
                                     "user codes that may open the rights window of the sales statistics"};
const settings::Setting kExportComparisonUsers{
    "salesboard", "export_comparison_users", "",
    "user codes that may use the previous-year comparison of the export sales statistics"};

namespace {

// Both sides are put in upper case, so an entry "dem" matches the user "DEM". The whole code must
// match, not a part of it.
bool listed(const settings::Settings& s, const settings::Setting& key, const std::string& user) {
    for (const auto& u : s.list(key))
        if (xq::upper(u) == xq::upper(user)) return true;
    return false;
}

const common::TableDef& def(std::string_view table) { return common::catalogueOf("salesboard").table(table); }

}  // namespace

// The printer functions capture this and read settings and parent only when called, so both may be
// set after construction. For the same reason the object must stay at its address.
SalesBoard::SalesBoard() {
    choosePrinter = [this](QWidget* parent) { return print::choosePrinter(settings, parent); };
    output = [this](const print::Document& doc, const std::string& printer) {
        return print::output(doc, printer, settings, false, parent);
    };
    clock = [] { return common::timeOfDay(); };
    session.setDeletedHidden(true);
    session.setSoftSeek(false);
    session.setDateFormat({"dd.mm.yyyy", 1990});
}

bool SalesBoard::maySetRights() const { return listed(settings, kRightsUsers, user.code); }
bool SalesBoard::mayCompareExport() const { return listed(settings, kExportComparisonUsers, user.code); }

Users& SalesBoard::users() {
    xbase::Table* t = session.find("SEC");
    // The kept fields belong to one particular table object. If SEC was closed or opened anew in
    // the session, the pointers differ and the fields are taken again.
    if (users_ && t == &users_->sec) return *users_;
    // Dropped before the opening, which may throw, so that no fields of a closed table stay
    // behind.
    users_.reset();
    if (!t) t = &common::openTable(session, place(), def("secfor"));
    users_.emplace(*t);
    return *users_;
}

// CNF is closed after reading even if it was already open. Any failure gives an empty text instead
// of an error, so a run can go on without the configuration record.
std::string SalesBoard::ownCustomers() {
    try {
        xbase::Table& cnf = session.find("CNF") ? session.area("CNF") : common::openTable(session, place(), def("xq_cnf"));
        auto rec = common::readConfigRecord(cnf);
        session.close("CNF");
        return rec ? rec->xqKdnr1 : std::string();
    } catch (const std::exception&) {
        return {};
    }
}

// The context points to this object's session, groups and rates, so it must not outlive it. The
// customer number is read afresh for each context.
RunContext SalesBoard::runContext(std::function<void()> responsive) {
    RunContext c;
    c.session = &session;
    c.place = place();
    c.groups = &groups;
    c.rates = &rates;
    c.ownCustomers = ownCustomers();
    c.responsive = std::move(responsive);
    return c;
}

std::string LGETKURSE(SalesBoard& sb) {
    common::StatisticsRatesResult r =
        common::loadStatisticsRates(common::statisticsRateTable(sb.workDir), common::StatisticsRateRules::stopOnZero());
    if (!r.ok()) return r.message;
    // Reached only with usable rates; after a failure sb.rates keeps its former values.
    sb.rates = r.rates;
    return {};
}

std::string prepare(SalesBoard& sb) {
    if (std::string bad = LGETKURSE(sb); !bad.empty()) return bad;
    // The group tables are read once; the look-ups work on the copies.
    try {
        xbase::Table& ag = common::openTable(sb.session, sb.place(), def("atgrpneu"));
        xbase::Table& map = common::openTable(sb.session, sb.place(), def("atgrpmap"));
        // The read must come before the two areas are closed, as ag and map refer to the open
        // tables.
        sb.groups = common::GroupLookups::read(&map, &ag);
        sb.session.close("AG");
        sb.session.close("MAP");
        // Called for its effect alone: a users table that is missing or lacks a field stops the
        // start here, not later in a window.
        sb.users();
    } catch (const common::OpenError& e) {
        // The semicolon becomes a line break in the stop box, since MAIN shows the text with
        // LineBreaks::Semicolons.
        return "Die Tabelle " + e.file + " kann nicht geöffnet werden !;" + e.what();
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

QString secondStartText(const QString& programFile) {
    return QStringLiteral("STOPP !\r\n\r\n program  '%1'  is already running !").arg(programFile);
}

int MAIN() {
    // Static because setLockUi is given its address and nothing here takes it back when MAIN
    // returns.
    static WindowLockUi lockUi;
    common::setLockUi(&lockUi);
    winui::SingleInstance guard("salesboard");
    // A guard that cannot even be set up (error()) is no reason to keep the user out.
    if (!guard.acquire() && guard.error().empty()) {
        QApplication::beep();
        winui::msgStop(winui::messageText(secondStartText(QStringLiteral("salesboard"))), QString());
        return 1;
    }
    SalesBoard sb;
    sb.user = common::readUserName();
    sb.workDir = fs::current_path();
    sb.settings = settings::current();
    if (std::string bad = prepare(sb); !bad.empty()) {
        winui::msgStop(winui::messageText(bad, winui::LineBreaks::Semicolons), QStringLiteral(" ACHTUNG!"));
        sb.session.closeAll();
        return 1;
    }
    {
        // The inner block destroys the window before the tables are closed. Both parent pointers
        // are cleared first, so no later message box can refer to a window that is gone.
        StartWindow w(sb);
        sb.parent = &w;
        lockUi.setParent(&w);
        w.exec();
        sb.parent = nullptr;
        lockUi.setParent(nullptr);
    }
    sb.session.closeAll();
    return 0;
}

}  // namespace xq::salesboard
