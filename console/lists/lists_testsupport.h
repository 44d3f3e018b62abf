#pragma once
// An order desk for the list tests: the customer test desk with the order lines (AUF, orders 1-4
// as the desk attaches them), articles (ART), article groups (AG), customer turnover (KDU) and
// order texts (AUTXT); the list printer writes to <folder>/lpt1.prn, and the print program is a
// recording stand-in (a shell script made here) that copies its arguments, its working folder's
// name, XQ_NAME and the user's hand-over folder into <folder>/calls/<n>/.
#include <filesystem>
#include <string>
#include <vector>

#include "console/customers/customers_testsupport.h"

namespace xq::lists::testing {

using customers::testing::addRecord;
using customers::testing::FieldValues;

struct ListsDesk : customers::testing::TestDesk {
    // `shared` (optional): the folder "c:\temp\" maps to, shared by several desks.
    explicit ListsDesk(std::string_view program = "deskhome", std::string_view user = "ABC",
                       std::filesystem::path shared = {}, double standInSeconds = 0);

    std::filesystem::path printer() const { return dir.path() / "lpt1.prn"; }
    std::filesystem::path temp;    // the mapped "c:\temp\"
    std::filesystem::path calls;   // one folder per start of the stand-in

    // What the printer got (empty when nothing).
    std::string printed() const;
    // The starts of the stand-in so far, in order.
    std::vector<std::filesystem::path> standInRuns() const;
    // Line n (0-based) of a recorded file ("args": the arguments one per line).
    static std::vector<std::string> lines(const std::filesystem::path& file);

    xbase::Table& t(const char* alias) { return desk->session.area(alias); }
};

// The contents of a file (empty when missing).
std::string readFile(const std::filesystem::path& p);
// A golden file of the tests' data folder; with XQ_UPDATE_GOLDEN set it is written instead.
void expectGolden(const std::string& name, const std::string& bytes);

}  // namespace xq::lists::testing
