#include "platform/winui/scripted.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/values/temp_folder_testsupport.h"
#include "platform/winui/msgbox.h"

using namespace xq::winui;

TEST(Scripted, BoxesAreLoggedAndAnsweredWithTheirDefault) {
    xq::testkit::TempFolder dir("scripted");
    std::filesystem::path log = dir.path() / "run.log";
    setScripted(log);
    EXPECT_TRUE(scripted());
    EXPECT_FALSE(msgYesNo(QStringLiteral("Weiter?\nWirklich"), QStringLiteral("Frage"), false));
    EXPECT_TRUE(msgYesNo(QStringLiteral("Noch einmal?"), QStringLiteral("Frage"), true));
    EXPECT_EQ(msgChoice(QStringLiteral("Wohin?"), QStringLiteral("Ausgabe"), {"Drucker", "Email", "Fax"}, 2), 2);
    scriptNote("eigener Dialog");
    setScripted({});
    EXPECT_FALSE(scripted());

    std::ifstream in(log, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text,
              "box \"Frage\"\n  Weiter?\n  Wirklich\n  -> Nein\n"
              "box \"Frage\"\n  Noch einmal?\n  -> Ja\n"
              "box \"Ausgabe\"\n  Wohin?\n  -> Fax\n"
              "eigener Dialog\n");
}
