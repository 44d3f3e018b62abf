#pragma once
// The sales statistics program: its state for the whole run and its start.
//
// salesboard works in the data root. At start it refuses a second instance, loads the statistics
// rates (a zero rate ends it), reads the article-group look-ups, and shows the start window with a
// button per market the user may evaluate. A market button opens the criteria window of that
// market (windows.h); its start button builds the statistics (building.h) and shows the result
// (result.h) in the result window.
#include <QString>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "common/statistics.h"
#include "common/username.h"
#include "platform/print/render.h"
#include "platform/settings/settings.h"
#include "platform/xbase/session.h"
#include "stats/salesboard/building.h"
#include "stats/salesboard/markets.h"

class QWidget;

namespace xq::salesboard {

// Who may open the rights window, and who may use the previous-year comparison of the export.
extern const settings::Setting kRightsUsers;
extern const settings::Setting kExportComparisonUsers;

struct SalesBoard {
    common::UserName user;
    std::filesystem::path workDir = ".";
    settings::Settings settings;
    xbase::Session session;
    common::StatisticsRates rates;
    common::GroupLookups groups;
    Rights rights{};
    Criteria criteria;              // kept between the runs
    std::string buildTag = "Build 0.1";
    QWidget* parent = nullptr;

    // The printer choice and the output; tests replace them.
    std::function<std::string(QWidget*)> choosePrinter;
    std::function<print::PrintResult(const print::Document&, const std::string& printer)> output;
    // The time of day "HH:MM:SS" (run log).
    std::function<std::string()> clock;

    SalesBoard();
    const std::string& code() const { return user.code; }
    bool maySetRights() const;
    bool mayCompareExport() const;
    common::Place place() const { return {workDir, nullptr}; }

private:
    std::optional<Users> users_;

public:
    // The users table with its fields, taken on first use (shared, every index attached, order
    // "sec_usr"); common::UnknownFieldError when it lacks a field the program needs.
    Users& users();
    // XQ_KDNR1 of the configuration record ("" when it cannot be read).
    std::string ownCustomers();
    // A run's context on this program's tables.
    RunContext runContext(std::function<void()> responsive = {});
};

// The statistics rates of the last record of the rate history into `sb.rates`. Empty when they
// may be used; else the message for the stop box ("XQ_Kurse - Kurs für <currency> prüfen !" for
// the first zero rate).
std::string LGETKURSE(SalesBoard& sb);

// The start's checks before the start window: the statistics rates, the group look-ups and the
// users table with its fields. Empty when the program may go on; else the message for the stop box.
std::string prepare(SalesBoard& sb);

// The program: the single-instance guard, prepare(), the start window. Returns the exit code.
int MAIN();

// The text of the second-start refusal.
QString secondStartText(const QString& programFile);

}  // namespace xq::salesboard
