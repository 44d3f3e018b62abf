/*
 * Checks how templates become argument words and that the finished command carries the program,
 * arguments and folder it was given.
 */
#include "platform/archive/archiver.h"

#include <gtest/gtest.h>

namespace xq::archive {
namespace {

TEST(Archiver, TemplateWordsWithTheirValuesEachOneArgument) {
    // The value of {list} contains "{archive}" itself, which shows that inserted values are not
    // searched again, and blanks and a semicolon that must not split the word.
    const std::vector<std::pair<std::string, std::string>> values = {
        {"{archive}", "/srv/FRISCH/XQ 1.zip"}, {"{list}", "/srv/data/{archive};rm -rf"}, {"{log}", "/srv/log.txt"}};
    struct Case {
        const char* text;
        std::vector<std::string> words;
    };
    // Besides the full template, these cover repeated blanks, two placeholders in one word,
    // unknown or unclosed placeholders, and an empty template.
    const Case cases[] = {
        {"a -ilog{log} -ep {archive} @{list}",
         {"a", "-ilog/srv/log.txt", "-ep", "/srv/FRISCH/XQ 1.zip", "@/srv/data/{archive};rm -rf"}},
        {"  x   {archive}{log}  ", {"x", "/srv/FRISCH/XQ 1.zip/srv/log.txt"}},
        {"{unknown} {archive", {"{unknown}", "{archive"}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(archiverArguments(c.text, values), c.words) << c.text;
}

TEST(Archiver, CommandRunsTheConfiguredProgramInTheGivenFolder) {
    launch::Command c = archiverCommand("/usr/bin/rar", "a {archive}", {{"{archive}", "x.zip"}}, "/srv/data");
    EXPECT_EQ(c.program, std::filesystem::path("/usr/bin/rar"));
    EXPECT_EQ(c.args, (std::vector<std::string>{"a", "x.zip"}));
    EXPECT_EQ(c.workDir, std::filesystem::path("/srv/data"));
}

}  // namespace
}  // namespace xq::archive
