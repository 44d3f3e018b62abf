/*
 * Gives a test its own copy of the demo root with a fixed clock, opens the program on it as DEM,
 * and seeds or checks its records by field name. SetUp installs the scripted mode and the message
 * hook before OPENDBF, so a box shown during opening already lands in asked. The seeding helpers
 * work on the tables of that same open program.
 */
#include "orderpad/orderpad_testsupport.h"

#include <fstream>
#include <sstream>

#include "orderpad/tables.h"
#include "platform/print/render.h"
#include "platform/winui/scripted.h"
#include "tools/xqdemo/demo_root_testsupport.h"
#include "platform/values/golden_testsupport.h"

namespace fs = std::filesystem;

namespace xq::orderpad {

void OrderPadFixture::SetUp() {
    demo::DemoOptions o;
    o.customers = 20;
    o.articles = 240;
    o.today = Date::fromYmd(2026, 12, 17);
    demo::testing::copyDemoRoot(root.path(), o);
    p.settings = settings::Settings::load(root.path() / "xq.ini");
    p.paths = settings::PathMap::fromSettings(p.settings);
    p.workDir = root.path();
    p.today = [] { return Date::fromYmd(2026, 12, 17); };
    // 36300 seconds after midnight, that is 10:05.
    p.secondsOfDay = [] { return 10 * 3600 + 5 * 60; };
    winui::setScripted(root.path() / "script.log");
    print::setScriptLog(root.path() / "script.log");
    previous = winui::setMessageHook([this](const winui::MessageRequest& r) {
        asked.push_back(r.text.toStdString());
        // The answer is a button index: 0 is yes, 1 is no.
        if (r.kind == winui::MsgKind::YesNo) return answerYes ? 0 : 1;
        return r.defaultButton;
    });
    StartResult s = OPENDBF(p, "DEM");
    // If this fails, gtest skips the test body but still runs TearDown.
    ASSERT_TRUE(s.ok) << s.message;
}

void OrderPadFixture::TearDown() {
    // The hook captures this, so it has to go before the fixture is destroyed.
    winui::setMessageHook(previous);
    winui::setScripted({});
    print::setScriptLog({});
    p.session.closeAll();
}

std::string OrderPadFixture::slurp(const fs::path& file) {
    std::ifstream f(file, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

std::vector<fs::path> OrderPadFixture::jobs() const {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(root.path() / "fax")) out.push_back(e.path());
    // A directory iterator promises no order; sorting lets tests compare jobs by position.
    std::sort(out.begin(), out.end());
    return out;
}

void OrderPadFixture::golden(const std::string& name, const std::string& content) {
    testkit::expectGoldenFile(fs::path(XQ_SOURCE_DIR) / "orderpad" / "testdata" / name, content);
}

std::string OrderPadFixture::knownArticle() {
    xbase::Table& art = p.area("ART");
    art.setOrder("artlf");
    // EXPECT, because ASSERT needs a function that returns void.
    EXPECT_TRUE(art.seek(xq::Value(std::string("01")), false));
    std::string code = text(art, "ARTCODE");
    change("ART", "artnr", code,
           {{"BEZ", "Bass <Deluxe>"}, {"ZUSTEXT", "black & white"}, {"LFBESTNR", "SUP-4711"}, {"IMPCURR", "EUR"}},
           {{"LF_UNIT", 10}, {"IMPPREISLW", 5.0}, {"PACKSIZE", 20}, {"SINGLEVOL", 0.05}, {"SUPPBO", 0}});
    return code;
}

void OrderPadFixture::workLines(const std::string& lfnr, const std::vector<std::pair<std::string, double>>& lines) {
    xbase::Table& wrk = p.area("WRK");
    // A second call replaces the lines of the first instead of adding to them.
    wrk.zap();
    for (const auto& [artnr, qty] : lines) {
        ASSERT_TRUE(wrk.append());
        put(wrk, "ARTNR", artnr);
        put(wrk, "BESTANZ", qty);
        put(wrk, "LFNR", lfnr);
        wrk.commit();
    }
}

void OrderPadFixture::change(const char* alias, const char* order, const std::string& key,
                             const std::vector<std::pair<std::string, std::string>>& textFields,
                             const std::vector<std::pair<std::string, double>>& numberFields) {
    xbase::Table& t = p.area(alias);
    // A filter or scope left by the program could hide the record. Both stay cleared afterwards,
    // and the table stays in the given order.
    t.clearFilter();
    t.clearScope();
    t.setOrder(order);
    ASSERT_TRUE(t.seek(xq::Value(key), false)) << alias << " " << key;
    ASSERT_TRUE(t.lockRecord());
    for (const auto& [f, v] : textFields) put(t, f, v);
    for (const auto& [f, v] : numberFields) put(t, f, v);
    t.commit();
    t.unlock();
}

}  // namespace xq::orderpad
