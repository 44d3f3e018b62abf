#include "console/lists/lists_testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "common/catalogue.h"
#include "platform/settings/inifile.h"
#include "platform/values/golden_testsupport.h"

namespace fs = std::filesystem;

namespace xq::lists::testing {

namespace {

// Creates the table file from its layout before opening it under the alias. The condition forFirst
// goes to the first index only, and that index becomes the current order; a table without indexes
// gets order 0.
xbase::Table& openTable(desk::Desk& d, const fs::path& dir, const char* layout, const char* alias,
                        std::vector<std::pair<std::string, std::string>> indexes, std::string forFirst = {}) {
    fs::path file = dir / (std::string(layout) + ".dbf");
    common::createTable(file, *common::tableLayout(layout));
    xbase::TableOptions o;
    o.alias = alias;
    xbase::Table& t = d.session.open(file, o);
    bool first = true;
    for (auto& [name, key] : indexes) {
        t.ensureIndex(xbase::IndexSpec{name + ".ntx", "", key, first ? forFirst : "", false, false});
        first = false;
    }
    t.setOrder(t.orderCount() > 0 ? 1 : 0);
    return t;
}

// Each start counts the entries already in the calls folder and takes that count as its name: the
// first run is 000, the second 001.
std::string standInScript(const fs::path& calls, double seconds) {
    std::string c = calls.string();
    std::string s = "#!/bin/sh\n";
    s += "n=$(ls '" + c + "' | wc -l)\n";
    s += "r='" + c + "'/$(printf '%03d' $n)\n";
    s += "mkdir -p \"$r\"\n";
    s += "printf '%s\\n' \"$@\" > \"$r/args\"\n";
    s += "pwd > \"$r/cwd\"\n";
    s += "printf '%s' \"$XQ_NAME\" > \"$r/user\"\n";
    // The arguments are recorded before the pause and the files copied after it, so the copies
    // show what is on disk once the delay has passed.
    if (seconds > 0) s += "sleep " + std::to_string(seconds) + "\n";
    // The hand-over folder of the user and every work table named by an argument.
    s += "u=$(printf '%s' \"$XQ_NAME\" | cut -c1-3 | tr a-z A-Z)\n";
    s += "[ -d \"$TEMPROOT/$u\" ] && cp -r \"$TEMPROOT/$u\" \"$r/temp\"\n";
    s += "for a in \"$@\"; do [ -f \"$a\" ] && cp \"$a\" \"$r/\"; done\n";
    // Without this the script would end with the status of the loop, which is a failure when the
    // last argument is not a file.
    s += "exit 0\n";
    return s;
}

}  // namespace

ListsDesk::ListsDesk(std::string_view program, std::string_view user, fs::path shared, double standInSeconds)
    : customers::testing::TestDesk(program, {}, {.code = std::string(user).c_str()}) {
    temp = shared.empty() ? dir.path() / "temp" : shared;
    calls = dir.path() / "calls";
    fs::create_directories(calls);
    fs::path script = dir.path() / "standin.sh";
    std::string text = standInScript(calls, standInSeconds);
    // "#!/bin/sh" and its line end are 10 characters, so TEMPROOT is set on the second line, ahead
    // of its first use.
    text.insert(10, "TEMPROOT='" + temp.string() + "'\n");
    std::ofstream(script, std::ios::binary) << text;
    fs::permissions(script, fs::perms::owner_all);
    std::string ini = "[lists]\nprinter = file:" + printer().string() + "\n[printhub]\nprogram = " + script.string() +
                      "\n[company]\nvat_id = DE 123 456 789\n";
    desk->settings = settings::Settings(settings::IniFile::parse(ini));
    desk->paths.add("c:\\temp\\", temp);
    desk->userCode = std::string(user);
    desk->xqName = std::string(user);

    const fs::path d = dir.path();
    // Order 1 holds only lines with an empty fakt_nr; order 2 has the same key without that
    // condition.
    openTable(*desk, d, "auftrag", "AUF",
              {{"aukd", "kdnr"}, {"aukdfakt", "kdnr"}, {"aufnr", "auf_nr"}, {"aufart", "artnr"}}, "empty(fakt_nr)");
    openTable(*desk, d, "artikel", "ART", {{"artnr", "artcode"}});
    openTable(*desk, d, "atgrpneu", "AG", {{"atgrpneu", "artgrp"}});
    openTable(*desk, d, "kdumsgrp", "KDU", {{"kdumsgrp", "kdnr+artgrp"}});
    openTable(*desk, d, "auftxt", "AUTXT", {{"autxt", "kdnr+auf_nr"}});
}

std::string ListsDesk::printed() const { return readFile(printer()); }

std::vector<fs::path> ListsDesk::standInRuns() const {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(calls, ec)) out.push_back(e.path());
    // Directory order is unspecified; the three-digit names put the runs in order of their start
    // up to 999.
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> ListsDesk::lines(const fs::path& file) {
    std::vector<std::string> out;
    std::ifstream in(file);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

std::string readFile(const fs::path& p) {
    // Binary mode keeps CR LF and form feeds as they were written.
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

void expectGolden(const std::string& name, const std::string& bytes) {
    testkit::expectGoldenFile(fs::path(XQ_SOURCE_DIR) / "console/lists/testdata" / name, bytes);
}

}  // namespace xq::lists::testing
