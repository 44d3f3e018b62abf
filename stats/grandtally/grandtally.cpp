/*
 * Starts the overall statistics and holds the state that its windows share. MAIN() takes the
 * instance guard, fills a GrandTally with user, folder and settings, checks the right to run, lets
 * prepare() load the own accounts, the rates and the group look-ups, and then shows the criteria
 * window. A refused start ends with a message box and exit code 1.
 */
#include "stats/grandtally/grandtally.h"

#include <QApplication>
#include <QElapsedTimer>

#include "common/catalogue.h"
#include "common/config.h"
#include "common/tableopen.h"
#include "common/timehelpers.h"
#include "platform/values/text.h"
#include "platform/winui/instance.h"
#include "platform/winui/msgbox.h"

namespace xq::grandtally {

namespace fs = std::filesystem;

const settings::Setting kAllowedUsers{"grandtally", "users", "", "user codes that may run the overall statistics"};

GrandTally::GrandTally() {
    clock = [] { return common::timeOfDay(); };
    deliver = [](SheetApp& app) {
        std::string error;
        app.showToUser("Gesamtstatistik", &error);
        return error;
    };
    session.setDeletedHidden(true);
    session.setSoftSeek(false);
    session.setDateFormat({"dd.mm.yyyy", 1990});
}

// Codes are compared without regard to case; an empty list admits nobody.
bool GrandTally::allowed() const {
    for (const auto& u : settings.list(kAllowedUsers))
        if (xq::upper(u) == xq::upper(user.code)) return true;
    return false;
}

// The session and the rates are handed on as pointers, so the context must not outlive this
// object.
TallyContext GrandTally::context(std::function<void()> responsive) {
    TallyContext c;
    c.session = &session;
    c.place = place();
    c.rates = &rates;
    c.ownCustomers = ownCustomers;
    c.responsive = std::move(responsive);
    return c;
}

// A failed load leaves g.rates as it was.
std::string LGETKURSE(GrandTally& g) {
    common::StatisticsRatesResult r =
        common::loadStatisticsRates(common::statisticsRateTable(g.workDir), common::StatisticsRateRules::stopOnZero());
    if (!r.ok()) return r.message;
    g.rates = r.rates;
    return {};
}

std::string prepare(GrandTally& g) {
    const common::Catalogue& cat = common::catalogueOf("grandtally");
    try {
        xbase::Table& cnf = common::openTable(g.session, g.place(), cat.table("xq_cnf"));
        auto rec = common::readConfigRecord(cnf);
        // Without a configuration record the list of own accounts is empty.
        g.ownCustomers = rec ? rec->xqKdnr1 : std::string();
        g.session.close("CNF");
    } catch (const common::OpenError& e) {
        return "Die Tabelle " + e.file + " kann nicht geöffnet werden !;" + e.what();
    }
    if (std::string bad = LGETKURSE(g); !bad.empty()) return bad;
    try {
        xbase::Table& ag = common::openTable(g.session, g.place(), cat.table("atgrpneu"));
        xbase::Table& map = common::openTable(g.session, g.place(), cat.table("atgrpmap"));
        g.groups = common::GroupLookups::read(&map, &ag);
        g.session.close("AG");
        g.session.close("MAP");
    } catch (const common::OpenError& e) {
        return "Die Tabelle " + e.file + " kann nicht geöffnet werden !;" + e.what();
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

int MAIN() {
    winui::SingleInstance guard("grandtally");
    // A refusal without an error text means a second instance; if the guard itself reports an
    // error, the start goes on.
    if (!guard.acquire() && guard.error().empty()) {
        QApplication::beep();
        winui::msgStop(winui::messageText(QStringLiteral("STOPP !\r\n\r\n program  'grandtally'  is already running !")), QString());
        return 1;
    }
    GrandTally g;
    g.user = common::readUserName();
    g.workDir = fs::current_path();
    g.settings = settings::current();
    if (!g.allowed()) {
        winui::msgStop(QStringLiteral("Für Prgr 'GRANDTALLY' liegt keine Berechtigung vor !"), QStringLiteral("Abbruch !"));
        return 1;
    }
    if (std::string bad = prepare(g); !bad.empty()) {
        winui::msgStop(winui::messageText(bad, winui::LineBreaks::Semicolons), QStringLiteral(" ACHTUNG!"));
        // prepare() can return with a table still open, for instance AG when MAP cannot be opened.
        g.session.closeAll();
        return 1;
    }
    {
        // The block ends the window's life before the tables are closed.
        StartWindow w(g);
        w.exec();
    }
    g.session.closeAll();
    return 0;
}

}  // namespace xq::grandtally
