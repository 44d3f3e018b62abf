/*
 * Starts the program and reads its tables. MAIN fills a RepBoard, lets prepare() load the
 * look-ups, models and rates into it, and opens the start window only if that returned no message.
 * readCustomers later uses the same session to read one market's customers into memory. Tables are
 * closed again as soon as they are read, on the error paths too.
 */
#include "stats/repboard/repboard.h"

#include <QApplication>
#include <algorithm>

#include "common/catalogue.h"
#include "common/config.h"
#include "common/desk_fields.h"
#include "common/tableopen.h"
#include "platform/print/render.h"
#include "platform/values/text.h"
#include "platform/winui/msgbox.h"

namespace xq::repboard {

namespace fs = std::filesystem;

RepBoard::RepBoard() {
    deliver = [](SheetApp& app) {
        std::string error;
        app.showToUser("Statistic", &error);
        return error;
    };
    print = [](const print::Document& doc) {
        print::PrintResult r = print::previewDocument(doc, "");
        // A cancelled preview counts as success, so the user gets no error text for it.
        return r.ok || r.cancelled ? std::string() : r.error;
    };
    session.setDeletedHidden(true);
    session.setSoftSeek(true);
    session.setDateFormat({"dd.mm.yyyy", 2000});
}

std::string prepare(RepBoard& b) {
    const common::Catalogue& cat = common::catalogueOf("repboard");
    std::optional<common::ConfigRecord> config;
    try {
        xbase::Table& cnf = common::openTable(b.session, b.place(), cat.table("xq_cnf"));
        config = common::readConfigRecord(cnf);
        b.session.close("CNF");
        xbase::Table& ag = common::openTable(b.session, b.place(), cat.table("atgrpneu"));
        xbase::Table& map = common::openTable(b.session, b.place(), cat.table("atgrpmap"));
        b.groups = common::GroupLookups::read(&map, &ag);
        b.session.close("AG");
        b.session.close("MAP");
        b.models = Models::read(modelTableFile(b.workDir, b.settings));
    } catch (const common::OpenError& e) {
        b.session.closeAll();
        // The semicolon becomes a line break when MAIN shows the message.
        return "The table " + e.file + " cannot be opened !;" + e.what();
    } catch (const std::exception& e) {
        b.session.closeAll();
        return e.what();
    }
    // The rates come last because they need the configuration record; without one a null pointer
    // is passed.
    common::StatisticsRatesResult r =
        loadRates(common::statisticsRateTable(b.workDir), config ? &*config : nullptr);
    if (!r.ok()) return r.message;
    b.rates = r.rates;
    return {};
}

std::vector<Customer> readCustomers(RepBoard& b, int market) {
    const Market* m = marketOf(market);
    if (!m) return {};
    const common::TableDef& def = *common::catalogueOf("repboard").findAlias(std::string("CST") + m->suffix);
    common::OpenOptions o;
    o.readOnly = true;
    xbase::Table& t = common::openTable(b.session, b.place(), def, o);
    std::optional<common::CustomerFields> f;
    // Looking up the fields throws when one is missing; the table is closed before the error goes
    // on to the caller.
    try {
        f.emplace(t);
    } catch (...) {
        b.session.close(def.alias);
        throw;
    }
    const int kdnr = f->KDNR, name = f->NAME1, word = f->SUCHWORT;
    std::vector<Customer> out;
    // Order 0 reads in record order, and the stable sort below keeps that order for customers with
    // equal search words.
    t.setOrder(0);
    for (t.goTop(); !t.eof(); t.skip()) {
        Customer c{xq::trim(t.str(kdnr)), xq::trim(t.str(name)), xq::trim(t.str(word))};
        if (filtersCustomers(market) && !LKDISNAT(c.kdnr, market)) continue;
        out.push_back(std::move(c));
    }
    b.session.close(def.alias);
    std::stable_sort(out.begin(), out.end(),
                     [](const Customer& a, const Customer& c) { return xq::upper(a.suchwort) < xq::upper(c.suchwort); });
    return out;
}

int MAIN() {
    RepBoard b;
    b.user = common::readUserName();
    b.workDir = fs::current_path();
    b.settings = settings::current();
    if (std::string bad = prepare(b); !bad.empty()) {
        winui::msgStop(winui::messageText(bad, winui::LineBreaks::Semicolons), QStringLiteral(" ATTENTION"));
        return 1;
    }
    {
        // The inner block destroys the window before the session's tables are closed.
        StartWindow w(b);
        w.exec();
    }
    b.session.closeAll();
    return 0;
}

}  // namespace xq::repboard
