/*
 * Takes the program from the user variable to a closed session. MAIN fills one VendorBoard,
 * OPENDBF opens the four tables into its session and leaves the group rows and the article and
 * supplier handles in it, and the start window works on that same object. An empty string from
 * OPENDBF means go on; other text goes to the stop box. The tables stay open until closeAll, which
 * MAIN calls after a failed OPENDBF as well as after the window.
 */
#include "stats/vendorboard/vendorboard.h"

#include <QApplication>

#include "common/catalogue.h"
#include "common/tableopen.h"
#include "common/winkit/calendar.h"
#include "platform/winui/msgbox.h"

namespace xq::vendorboard {

namespace fs = std::filesystem;

VendorBoard::VendorBoard() {
    deliver = [](SheetApp& app) {
        std::string error;
        app.showToUser("Lieferantenstatistik", &error);
        return error;
    };
    calendar = [](Date d) {
        MonthCalendar::Options o;
        o.clearButton = true;
        return DGETCAL(d, 250, 734, o);
    };
    session.setDeletedHidden(true);
    session.setSoftSeek(true);
    session.setDateFormat({"dd.mm.yyyy", 1990});
}

std::string OPENDBF(VendorBoard& v) {
    const common::Catalogue& cat = common::catalogueOf("vendorboard");
    const std::string stop = "\r\nProgram can not run !";
    // The article groups first: without them there is nothing to choose.
    try {
        xbase::Table& ag = common::openTable(v.session, v.place(), cat.table("atgrpneu"));
        v.groups = readGroups(ag);
    } catch (const common::UnknownFieldError& e) {
        // This handler stands before the general one, so a missing field is reported in its own
        // words and not as a table without access.
        return e.what() + stop;
    } catch (const std::exception&) {
        return "No access to article-group-dbf !" + stop;
    }
    for (const char* table : {"xq_cnf", "liefer", "artikel"}) {
        try {
            common::OpenOptions o;
            if (std::string_view(table) == "artikel") o.controlling = "artnr";
            xbase::Table& t = common::openTable(v.session, v.place(), cat.table(table), o);
            if (std::string_view(table) == "liefer") v.suppliers.emplace(Suppliers{t, common::SupplierFields(t)});
            if (std::string_view(table) == "artikel") v.articles.emplace(Articles{t, common::ArticleFields(t)});
        } catch (const common::OpenError& e) {
            return "Die Tabelle " + e.file + " kann nicht geöffnet werden !\r\n" + e.what() + stop;
        } catch (const common::UnknownFieldError& e) {
            return e.what() + stop;
        }
    }
    return {};
}

int MAIN() {
    VendorBoard v;
    v.user = common::readUserName();
    if (v.user.whole.empty()) {
        winui::msgStop(winui::messageText(std::string_view("Environment variable 'XQ_NAME';is not set !\r\nProgram can not run !"),
                                          winui::LineBreaks::Semicolons),
                       QStringLiteral(" Attention"));
        return 1;
    }
    v.workDir = fs::current_path();
    v.settings = settings::current();
    // A failure part of the way through leaves the tables opened so far in the session, hence the
    // closeAll on this path too.
    if (std::string bad = OPENDBF(v); !bad.empty()) {
        winui::msgStop(winui::messageText(bad), QStringLiteral(" Attention"));
        v.session.closeAll();
        return 1;
    }
    {
        // The window keeps a reference to v, so this block ends its life before the tables it
        // works on are closed.
        StartWindow w(v);
        w.exec();
    }
    v.session.closeAll();
    return 0;
}

}  // namespace xq::vendorboard
