#pragma once
// The demo data root: a complete, plausible data share for every program of the system, made from
// one description so that every build of the order desk starts in it.
//
//   <root>/xq.ini            installation settings of the demo (paths, user lists, mail texts)
//   <root>/Street_Preis.INI  street-price agreement type (the legacy \Brelton\XQ93\ folder)
//   <root>/*.dbf             home and export tables, shared tables of all data sets
//   <root>/xq_pl, xq_bn, xq_eng, xq_cz   the branch data sets
//   <root>/xq_us             the US data set
//   <root>/prod              production folder; <root>/fax the mail server's pick-up folder;
//   <root>/temp              what the programs call "c:\temp\" (one folder per user inside)
//   <root>/pdf               where the PDF printer of the print program writes
//   <root>/log               the statistics programs' run log (log/Stat_Prgr.log)
//   <root>/.xqdemo           written last: the root is complete
//
// Every table of every build's table catalogue exists with its index files. Data are made with a
// fixed seed: the same options give the same root.
#include <filesystem>

#include "platform/values/date.h"

namespace xq::demo {

struct DemoOptions {
    int customers = 300;        // home customers; the other data sets get a share of this
    int articles = 3000;
    int lines = 0;              // grown order lines of the home data set (0: the small demo; see demo_volume.h)
    Date today = Date::today(); // reorganisation date and the birthdays around it
    bool birthdaysSoon = true;  // a few contacts whose birthday lies within the next days
    unsigned seed = 4711;
};

// Creates the folder (and parents) and everything above. Existing tables of the demo are
// replaced. Throws std::exception on failure; the marker file is then not written.
void createDemoRoot(const std::filesystem::path& root, const DemoOptions& options = {});

// The text of the demo installation settings for a root.
std::string demoSettings(const std::filesystem::path& root);

// The users of the demo (user codes), first the default user of ./run.
inline constexpr const char* kDemoUser = "DEM";

}  // namespace xq::demo
