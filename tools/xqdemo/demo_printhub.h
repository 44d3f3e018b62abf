#pragma once
// The demo data of the print program: what its stock lists and stock values show beyond the
// plain articles (negative stock, articles bought in USD with freight, duty and fixed costs,
// shipping volumes), and its settings (the PDF folder, a fixed printer per user).
#include <filesystem>
#include <string>

namespace xq::xbase {
class Table;
}

namespace xq::demo {

// Gives the article table (opened exclusive, filled) the print program's cases, by record number
// so that the rest of the data stays as it was.
void addPrintArticleFields(xbase::Table& art);

// The settings sections of the print program for a demo root.
std::string printSettings(const std::filesystem::path& root);

}  // namespace xq::demo
