#pragma once
// The tables the print program reads, per branch: where each is taken from, how it is opened, and
// the small lookups the lists share. Everything is opened shared and read-only: the print program
// never writes a table of the order desk.
//
// The branch code gives a folder prefix for the shared master tables (articles, article groups,
// users, the hit table): the data root above the branch folder for ENG, CZ, PL, BN and any other
// code, the working folder for GER, XQ, EXP and US. Every other table is the calling
// organisation's own, in the working folder; the export branch reads the x-prefixed twins.
// Files are found without regard to case.
//
// Each opener returns a result pair and leaves its table open under its alias with its field
// handles in PrintHub::fields (fields.h); the list closes it (closeTables()). A table that lacks a
// field the lists need is not left open: the result names the table and the field.
#include <string>
#include <string_view>
#include <vector>

#include "printhub/printhub.h"

namespace xq::xbase {
class Table;
}

namespace xq::printhub {

struct Folders {
    std::string prefix;     // "" or "..\"
    bool exportTwins = false;
};
Folders ASET_DIR_DBFNTX(std::string_view branch);

Result AOPEN_ARTDBF(PrintHub& h);    // art: order 1, for branch XQ order 4 (pr_artnr.ntx)
Result AOPEN_AGDBF(PrintHub& h);     // ag
// A file the desk hands over by name (hit, backorder and line tables) lies in the data folder or
// in a mapped folder (C:\TEMP\ is the user's own); a name that climbs out with ".." or a rooted
// path no mapping knows is refused with one message, before anything is read.
Result handOverName(const PrintHub& h, std::string_view name);
Result AOPEN_HITDBF(PrintHub& h, std::string_view table, std::string_view index);   // hit
Result AOPEN_CNFDBF(PrintHub& h);    // cnf
Result AOPEN_AUFDBF(PrintHub& h);    // auf
Result AOPEN_KDDBF(PrintHub& h);     // kd
Result AOPEN_XKDKONDDBF(PrintHub& h);   // kond (export only)
Result AOPEN_FAKTDBF(PrintHub& h);   // fakt
Result AOPEN_DVDBF(PrintHub& h);     // dv
Result AOPEN_AUFTXTDBF(PrintHub& h);   // autxt
Result AOPEN_BOTMPDBF(PrintHub& h, std::string_view table, std::string_view index);   // botmp
Result AOPEN_TMPDBF(PrintHub& h, std::string_view table);   // tmp, no index

// Reads every ZEILE of a line table (AOPEN_TMPDBF) in physical order, trailing blanks removed, and
// closes it.
Result readLineTable(PrintHub& h, std::string_view table, std::vector<std::string>& lines);

// The open table of an alias.
xbase::Table& area(PrintHub& h, std::string_view alias);
void closeTable(PrintHub& h, std::string_view alias);
void closeTables(PrintHub& h);

// A lookup's answer: code 0 found, 1 not found, with its text; `value` the third element.
struct Lookup {
    int code = 0;
    std::string text;
    std::string value;
};

Lookup AGET_AGDBF(PrintHub& h, std::string_view group);
Lookup AGETBEARB(PrintHub& h, std::string_view userCode, bool shortForm, bool withEnding);
// One-line delivery address, or "Shipping address not found !".
std::string CGETLFADR(PrintHub& h, std::string_view table, std::string_view index, std::string_view kdnr,
                      std::string_view adrNo);
std::string CGET_AUFTXT(PrintHub& h, std::string_view kdnr, std::string_view aufNr);
Lookup AGET_ISN(PrintHub& h, std::string_view artcode);
Lookup AGET_ARTBEZ(PrintHub& h, std::string_view artcode);
Lookup AGET_ZUSTEXT(PrintHub& h, std::string_view artcode);
double NGETVOLUME(PrintHub& h, std::string_view artcode, double quantity);

}  // namespace xq::printhub
