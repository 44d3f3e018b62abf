#pragma once
// The order documents' part of the demo data root: customers that show each route of the order
// confirmation (a confirmation mail address, only a fax number, neither), an instrument line of a
// surcharged group and a line without an agreed delivery date, and the company settings of the
// documents' mails.
#include <filesystem>
#include <string>

namespace xq::demo {

// After the tables are written and before their index files are built.
void shapeDemoDocuments(const std::filesystem::path& root);

// The settings of the [company] section that the order documents read.
std::string demoDocumentCompanySettings();

}  // namespace xq::demo
