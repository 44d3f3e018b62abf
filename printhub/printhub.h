#pragma once
// The state every list of the print program reads: who prints, on which printer, for which branch,
// and the tables it has open. Set once at start; one list is printed per start.
#include <filesystem>
#include <functional>
#include <string>

#include "platform/settings/pathmap.h"
#include "platform/settings/settings.h"
#include "platform/values/date.h"
#include "platform/xbase/session.h"
#include "printhub/fields.h"

class QWidget;

namespace xq::printhub {

// What a list returns: 0 done (also when the user declined and nothing was printed), greater than
// 0 an error with its text.
struct Result {
    int code = 0;
    std::string text;
    static Result done() { return {}; }
    static Result error(std::string text) { return {1, std::move(text)}; }
    bool ok() const { return code == 0; }
};

// The time a list stamps on its pages.
struct Clock {
    xq::Date today;
    int hour = 0;
    int minute = 0;
};
Clock systemClock();

// The user-to-printer setting: "user = printer" pairs separated by ",".
extern const settings::Setting kUserPrinters;

struct PrintHub {
    std::string user;                   // XQ_NAME, whole
    std::string printer;                // the default printer, or the user's fixed printer
    bool pdf = false;                   // the PDF question was answered yes and the PDF printer exists
    std::string branch;                 // the branch code as passed
    std::filesystem::path workDir = ".";
    settings::Settings settings;
    settings::PathMap paths;
    std::function<Clock()> clock = systemClock;
    xbase::Session session;
    OpenFields fields;                  // the handles of the open tables (tables.h)
    QWidget* parent = nullptr;

    // "dd.mm.yy" for GER and XQ, "mm/dd/yy" for every other branch; two-digit years from 1990.
    xq::DateFormat dateFormat() const;
    bool usa() const { return branch == "US"; }
    // "<date> <HH:MM> <user>" for the pages.
    std::string stamp() const;
    // Applies the run-time behaviour of the branch to the table session (hidden deleted records,
    // soft seeks, the date format).
    void applyBranch();
    // Replaces the printer by the user's fixed printer when the setting lists the user.
    void applyPrinterOverride();
};

}  // namespace xq::printhub
