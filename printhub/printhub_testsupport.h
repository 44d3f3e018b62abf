#pragma once
// A small data root for the print program's tests: the home tables in the root (names in mixed
// case, as installations have them), a UK branch folder below it, and a print-program state with a
// fixed clock and user. Scripted mode writes boxes and documents into one log per test.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "common/catalogue.h"
#include "common/handover.h"
#include "platform/values/temp_folder_testsupport.h"
#include "platform/values/value.h"
#include "printhub/printhub.h"

namespace xq::printhub::testing {

using Fields = std::vector<std::pair<std::string, xq::Value>>;

struct IndexFile {
    std::string file;
    std::string key;
    std::string condition;
};

// Creates a table with the catalogue's layout (or the given one), its records and its index files.
void makeTable(const std::filesystem::path& file, const std::string& layout, const std::vector<Fields>& records,
               const std::vector<IndexFile>& indexes);
void makeTable(const std::filesystem::path& file, const common::TableLayout& layout, const std::vector<Fields>& records,
               const std::vector<IndexFile>& indexes);

// The article index files as the order desk builds them (keys and conditions of its catalogue).
std::vector<IndexFile> deskArticleIndexes();

// Order data for the order documents and lists: customers, order lines (open and invoiced, with a
// text, a delivery address and one article the article table lacks) and order texts in `folder`.
// `layout` names the customer layout ("kunden", "kunden@branch", "kunden@us"); `prefix` is "X"
// for the export twins.
void writeOrderData(const std::filesystem::path& folder, const std::string& layout, const std::string& prefix = "");

class Root {
public:
    Root();
    const std::filesystem::path& path() const { return dir_.path(); }
    std::filesystem::path branch() const { return dir_.path() / "xq_eng"; }
    std::filesystem::path log() const { return dir_.path() / "script.log"; }

    // A print-program state working in `folder` (the root by default).
    PrintHub& hub(const std::string& branchCode = "GER", const std::filesystem::path& folder = {});
    // Runs one start in scripted mode and returns the log it wrote. Without `answerBoxes` the boxes
    // go to the message hook the test installed.
    std::string run(const std::vector<std::string>& args, const std::filesystem::path& folder = {},
                    bool answerBoxes = true);
    std::string settingsText = "[print]\npdf_folder =\n";

private:
    xq::testkit::TempFolder dir_{"printhub"};
    std::unique_ptr<PrintHub> hub_;
};

// Compares `text` with the golden file printhub/testdata/<name>; XQ_UPDATE_GOLDEN=1 rewrites it.
void expectGolden(const std::string& name, const std::string& text);

}  // namespace xq::printhub::testing
