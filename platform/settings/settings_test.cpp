#include "platform/settings/settings.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/settings/settings_testsupport.h"

namespace xq::settings {
namespace {

using testing::TempDir;

const Setting kGreetingSender{"greetings", "sender", "info@example.invalid", "sender of greeting mails"};
const Setting kRetries{"locks", "retries", "5", "lock attempts before asking"};
const Setting kTelephony{"phone", "enabled", "ja", "telephone hand-off"};
const Setting kUsers{"rights", "users", "ABC, DEF", "users with the right"};

Settings fromText(std::string_view text) { return Settings(IniFile::parse(text)); }

TEST(Settings, TypedGettersWithDefaults) {
    Settings s = fromText(
        "[t]\nname = Brelton\nempty=\nn=42\nneg=-3\nbad=4x\nf=2.5\nyes=Ja\nno=off\nodd=maybe\n"
        "list= a , b,,c \n");
    struct Case { const char* key; long i; bool flag; };
    EXPECT_EQ(s.str("t", "name"), "Brelton");
    EXPECT_EQ(s.str("t", "empty", "dflt"), "");       // present but empty: empty
    EXPECT_EQ(s.integer("t", "empty", 9), 9);
    EXPECT_EQ(s.str("t", "missing", "dflt"), "dflt");
    EXPECT_EQ(s.raw("t", "empty").value(), "");
    for (Case c : {Case{"n", 42, false}, Case{"neg", -3, false}, Case{"bad", 9, false}, Case{"missing", 9, false}})
        EXPECT_EQ(s.integer("t", c.key, 9), c.i) << c.key;
    EXPECT_DOUBLE_EQ(s.number("t", "f"), 2.5);
    EXPECT_DOUBLE_EQ(s.number("t", "bad", 1.5), 1.5);
    EXPECT_TRUE(s.flag("t", "yes"));
    EXPECT_FALSE(s.flag("t", "no", true));
    EXPECT_TRUE(s.flag("t", "odd", true));
    EXPECT_EQ(s.list("t", "list"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(s.list("t", "missing").empty());
}

TEST(Settings, DeclaredSettingsGiveTheirDefaultsAndAreListed) {
    Settings none;
    EXPECT_EQ(none.str(kGreetingSender), "info@example.invalid");
    EXPECT_EQ(none.integer(kRetries), 5);
    EXPECT_TRUE(none.flag(kTelephony));
    EXPECT_EQ(none.list(kUsers), (std::vector<std::string>{"ABC", "DEF"}));

    Settings s = fromText("[LOCKS]\nRetries=8\n");
    EXPECT_EQ(s.integer(kRetries), 8);

    auto all = declaredSettings();
    auto it = std::find_if(all.begin(), all.end(), [](const SettingInfo& i) {
        return i.section == "locks" && i.key == "retries";
    });
    ASSERT_NE(it, all.end());
    EXPECT_EQ(it->defaultValue, "5");
    EXPECT_EQ(it->description, "lock attempts before asking");
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end(), [](const SettingInfo& a, const SettingInfo& b) {
        return std::tie(a.section, a.key) < std::tie(b.section, b.key);
    }));
}

TEST(Settings, LocatedThroughEnvironmentElseBesideTheProgram) {
    TempDir dir;
    auto p = dir.write("site.ini", "[a]\nb=c\n");
    ::setenv("XQ_INI", p.c_str(), 1);
    EXPECT_EQ(Settings::locate(), p);
    setCurrent(Settings::load(Settings::locate()));
    EXPECT_EQ(current().str("a", "b"), "c");
    ::unsetenv("XQ_INI");
    EXPECT_EQ(Settings::locate().filename(), "xq.ini");
    EXPECT_EQ(Settings::locate().parent_path(), programDir());
    EXPECT_TRUE(std::filesystem::exists(programDir()));
    setCurrent(Settings());
}

// A program does not start on the built-in defaults when its installation file is gone or
// unreadable: the reason names the file and how to name another.
TEST(Settings, AMissingOrUnreadableInstallationFileIsAProblemAtStart) {
    TempDir dir;
    EXPECT_EQ(installationProblem(Settings::load(dir.write("xq.ini", "[a]\nb=c\n"))), "");
    std::string missing = installationProblem(Settings::load(dir.path() / "gone.ini"));
    EXPECT_NE(missing.find("installation file " + (dir.path() / "gone.ini").string() + " not found"), std::string::npos)
        << missing;
    EXPECT_NE(missing.find("XQ_INI"), std::string::npos) << missing;
    const auto unreadable = dir.write("locked.ini", "[a]\n");
    std::filesystem::permissions(unreadable, std::filesystem::perms::none);
    if (::geteuid() != 0) {   // root reads it all the same
        std::string why = installationProblem(Settings::load(unreadable));
        EXPECT_NE(why.find("cannot read " + unreadable.string()), std::string::npos) << why;
    }
    EXPECT_NE(installationProblem(Settings()), "");
}

TEST(Settings, PerUserFilesAndLists) {
    TempDir dir;
    EXPECT_EQ(perUserFile(dir.path(), "mkl-user", "_prnt.ini"), dir.path() / "MKL_prnt.ini");
    dir.write("abc_PRNT.INI", "");
    EXPECT_EQ(perUserFile(dir.path(), "Abc", "_prnt.ini"), dir.path() / "abc_PRNT.INI");
    EXPECT_EQ(splitList("01;02; ;03", ';'), (std::vector<std::string>{"01", "02", "03"}));
}

TEST(Settings, SingleValuesOfSharedIniFiles) {
    TempDir dir;
    auto p = dir.path() / "auslauf_mails.ini";
    EXPECT_EQ(readIniValue(p, "Email-Adressen", "1", "none"), "none");
    ASSERT_TRUE(writeIniValue(p, "MAIN", "Description", "Adressen f\u00fcr Ausverkauf"));
    ASSERT_TRUE(writeIniValue(p, "Email-Adressen", "1", "a@example.com"));
    ASSERT_TRUE(writeIniValue(p, "MAIN", "Description", "Liste"));
    EXPECT_EQ(TempDir::read(p), "[MAIN]\r\nDescription=Liste\r\n[Email-Adressen]\r\n1=a@example.com\r\n");
    EXPECT_EQ(readIniValue(p, "email-adressen", "1"), "a@example.com");
    std::string err;
    EXPECT_FALSE(writeIniValue(dir.path() / "no" / "x.ini", "a", "b", "c", Charset::Ansi, &err));
    EXPECT_FALSE(err.empty());
}

TEST(Settings, TemplateOfTheDeclaredSettings) {
    std::vector<SettingInfo> list = {{"a", "k1", "1", "first key"}, {"a", "k2", "", ""}, {"b", "k", "x", "other"}};
    EXPECT_EQ(settingsTemplate(list), "[a]\n; first key\nk1=1\nk2=\n\n[b]\n; other\nk=x\n");
}

}  // namespace
}  // namespace xq::settings
