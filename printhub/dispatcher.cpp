/*
 * Turns one command line into one printed list. runPrintHub fills a PrintHub from the user name,
 * settings and printer, and dispatch then sets the branch, rejects a missing or unusable code and
 * picks the route. Code 2 has its range checked first, code 11 goes through the order-number file,
 * and the others go straight to runList. That calls codes 1 to 5 directly and looks up the rest in
 * the table behind listCalls. Failures come back as a Result, and a code above zero ends in an
 * error box.
 */
#include "printhub/dispatcher.h"

#include <cctype>
#include <fstream>

#include "platform/print/render.h"
#include "common/username.h"
#include "platform/values/number.h"
#include "platform/values/text.h"
#include "platform/winui/msgbox.h"
#include "printhub/dialogs.h"
#include "printhub/orderdocs.h"
#include "printhub/orderlists.h"
#include "printhub/saleslists.h"
#include "printhub/shipments.h"
#include "printhub/stocklists.h"
#include "printhub/stockvalues.h"

namespace fs = std::filesystem;
using xq::common::handover::Call;

namespace xq::printhub {

namespace {

void abortBox(PrintHub& h, const std::string& text) {
    winui::msgStop(QString::fromStdString(text), QString::fromUtf8(kAbortTitle), h.parent);
}

void errorBox(PrintHub& h, const std::string& text) { abortBox(h, "Fehler:\n\n" + text); }

bool blank(std::string_view s) { return xq::alltrim(s).empty(); }

// An empty text is refused too. The cast matters because isalnum is undefined for negative values,
// which a plain char can hold for bytes above 127.
bool lettersAndDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char ch : s)
        if (!std::isalnum(static_cast<unsigned char>(ch))) return false;
    return true;
}

Result notYet(int code) {
    return Result::error("Die Liste (" + std::to_string(code) + ") ist in dieser Version noch nicht verfügbar !");
}

Result otherList(PrintHub& h, const Call& c, const std::vector<std::string>& orderNumbers = {}) {
    int code = c.codeNumber();
    auto it = listCalls().find(code);
    // An entry may exist but hold an empty function; calling that would throw, so it is treated
    // like a missing one.
    if (it == listCalls().end() || !it->second) return notYet(code);
    return it->second(h, c, orderNumbers);
}

// Code 2: the argument count of the branch and the order of the two codes.
bool rangeAccepted(PrintHub& h, const Call& c) {
    // The count includes the list code and the branch, so "2 GER from to" makes 4. The USA call
    // has one more argument, a flag in third place, which moves both article numbers one place on.
    int wanted = c.usa() ? 5 : 4;
    if (c.count() != wanted) {
        errorBox(h, std::to_string(c.count()) + " Parameter übergeben\n3 Parameter sind erforderlich");
        return false;
    }
    const std::string& from = c.arg(c.usa() ? 4 : 3);
    const std::string& to = c.arg(c.usa() ? 5 : 4);
    // A blank end is open: it stands for the first or the last article and is not compared.
    if (!blank(from) && !blank(to) && from > to) {
        // The comparison is by characters, not by numeric value: "B" to "A" is refused, and so
        // would be "9" to "10".
        errorBox(h, "Von ArtNr:  " + from + "    ist grösser als\nBis ArtNr:  " + to);
        return false;
    }
    return true;
}

// Code 11: reads and deletes the order-number file, then hands the order numbers on.
void orderDocuments(PrintHub& h, const Call& c) {
    // Argument 4 is the byte length the caller announced for the file. It is compared with what is
    // read, so a file that is cut short or left over from another call does not get printed.
    double expected = c.number(4);
    std::string kdnr = c.arg(3);
    std::string legacy = common::handover::orderNumberFile(kdnr);
    // The customer number names a file that is deleted: only letters and digits can name one.
    fs::path file = lettersAndDigits(kdnr) ? common::handover::mapPath(h.paths, h.user, legacy) : fs::path();
    std::error_code ec;
    // An unusable customer number leaves the path empty and gets the same message as a missing
    // file. The error_code overload keeps a failing file check from throwing.
    if (file.empty() || !fs::is_regular_file(file, ec)) {
        abortBox(h, "TempFile:  " + legacy + "  nicht gefunden !");
        return;
    }
    std::ifstream in(file, std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), {});
    // A file that could not be opened has its fail bit set, so it is neither good nor at its end.
    // The iterators read the buffer directly and leave the stream's state alone.
    if (!in.good() && !in.eof()) {
        abortBox(h, "TempFile:  " + legacy + "  nicht gefunden !");
        return;
    }
    // On a mismatch the function returns before the removal, so the file remains on disk. Content
    // "00A1B,00A1C,00A1D" has 17 bytes; with 18 announced, the box shows both numbers.
    if (static_cast<double>(content.size()) != expected) {
        abortBox(h, "TempFile:  " + legacy + "  fehlerhaft !\n" + xq::str(static_cast<double>(content.size()), 8) +
                        "  /  " + xq::str(expected, 8));
        return;
    }
    // The content is already in memory, so a failed deletion is reported but does not stop the
    // printing.
    if (!fs::remove(file, ec) || ec)
        abortBox(h, "TempFile:  " + legacy + "  konnte nicht gelöscht werden !\n\nBitte Info an Admin / Programmierer !");
    std::vector<std::string> orderNumbers = common::handover::splitOrderNumbers(content);
    // A branch code without an order document prints nothing.
    if (common::handover::listOf(c).empty()) return;
    // This path calls otherList itself, because runList has no way to pass the order numbers on.
    Result r = otherList(h, c, orderNumbers);
    if (r.code > 0) errorBox(h, r.text);
}

Result runList(PrintHub& h, const Call& c) {
    const bool us = c.usa();
    switch (c.codeNumber()) {
        case 1:
            // Two blank ends mean the whole article range; code 2 calls the same functions with
            // real limits.
            return us ? APRLAGERLIST_US(h, c.flag(3), "", "") : APRLAGERLIST(h, "", "");
        case 2:
            return us ? APRLAGERLIST_US(h, c.flag(3), c.arg(4), c.arg(5)) : APRLAGERLIST(h, c.arg(3), c.arg(4));
        case 3:
            return APRLAGERLIST_MINUS(h);
        case 4: {
            // The USA call has its flag in third place, so mode and range sit one argument further
            // on than in the other branches.
            if (us) return APRLAGERWERTEUS_ARTGRP(h, c.flag(3), int(c.number(4)), c.arg(5), c.arg(6), c.flag(7));
            int mode = int(c.number(3)), stockMode = int(c.number(6));
            if (c.branch == "EXP") return APRLAGERWERTEXP_ARTGRP(h, mode, c.arg(4), c.arg(5), stockMode, c.flag(7));
            return APRLAGERWERTE_ARTGRP(h, mode, c.arg(4), c.arg(5), stockMode, c.flag(7));
        }
        case 5: {
            // The supplier menu has no USD price: its choices 4 and 5 are the value modes 5 and 6.
            int mode = int(c.number(3));
            // Example: choice 3 stays 3, choice 4 becomes mode 5 and choice 5 becomes mode 6, so
            // mode 4 is not reached from here.
            if (mode > 3) ++mode;
            return APRLAGERWERTE_LFNR(h, mode, c.arg(4), c.arg(5), int(c.number(6)), c.flag(7));
        }
        default:
            return otherList(h, c);
    }
}

// Code 11 by the branch: the German forms, the export form, the branch forms and the USA form.
Result orderDocument(PrintHub& h, const Call& c, const std::vector<std::string>& orderNumbers) {
    // Argument 4 is the file length already used by orderDocuments, so the options start at 5.
    // Their number and type differ by branch: GER and XQ take a number, a flag and a text, EXP one
    // flag, the USA three flags and the others two.
    const std::string kdnr = c.arg(3);
    if (c.branch == "GER") return APRAUFTRAG(h, kdnr, orderNumbers, int(c.number(5)), c.flag(6), c.arg(7));
    if (c.branch == "XQ") return APRAUFTRAG_XQ(h, kdnr, orderNumbers, int(c.number(5)), c.flag(6), c.arg(7));
    if (c.branch == "EXP") return APRAUFTRAG_EXP(h, kdnr, orderNumbers, c.flag(5));
    if (c.branch == "ENG") return APRAUFTRAG_ENG(h, kdnr, orderNumbers, c.flag(5), c.flag(6));
    if (c.branch == "CZ") return APRAUFTRAG_CZ(h, kdnr, orderNumbers, c.flag(5), c.flag(6));
    if (c.branch == "PL") return APRAUFTRAG_PL(h, kdnr, orderNumbers, c.flag(5), c.flag(6));
    if (c.branch == "BN") return APRAUFTRAG_BN(h, kdnr, orderNumbers, c.flag(5), c.flag(6));
    if (c.usa()) return APRAUFTRAG_US(h, kdnr, orderNumbers, c.flag(5), c.flag(6), c.flag(7));
    // Reached for a branch with no form; it counts as success, so no box appears.
    return Result::done();
}

std::map<int, ListCall> availableLists() {
    using V = const std::vector<std::string>&;
    // Each entry unpacks the arguments of its own code, starting at 3 because 1 and 2 are the code
    // and the branch. The order numbers are used by code 11 and ignored by the lambdas.
    return {
        {6, [](PrintHub& h, const Call&, V) { return APRVERTRLIST(h); }},
        {7, [](PrintHub& h, const Call& c, V) {
             if (c.homeForm()) return APRHITLIST(h, c.arg(3), c.arg(4), int(c.number(5)), c.arg(6));
             return APRHITLIST_EXP(h, c.arg(3), c.arg(4), c.arg(5));
         }},
        {8, [](PrintHub& h, const Call& c, V) { return APRARTBO(h, c.arg(3), c.arg(4), c.arg(5)); }},
        {9, [](PrintHub& h, const Call&, V) { return APRATBOSUMMLIST(h); }},
        {10, [](PrintHub& h, const Call& c, V) { return APRLISTTMP(h, c.arg(3), int(c.number(4))); }},
        {11, orderDocument},
        {12, [](PrintHub& h, const Call&, V) { return APRAUSCHECK(h); }},
        {13, [](PrintHub& h, const Call&, V) { return APRAUSGLIST(h); }},
        {14, [](PrintHub& h, const Call& c, V) {
             // Here the order numbers arrive in the argument itself, not in a file, but are split
             // in the same way.
             return APRAUFLIST(h, c.arg(3), common::handover::splitOrderNumbers(c.arg(4)), c.flag(5));
         }},
        {15, [](PrintHub& h, const Call& c, V) { return APRAUFBEST(h, c.arg(3), c.arg(4)); }},
        {16, [](PrintHub& h, const Call& c, V) { return APRXKDKOND(h, c.arg(3)); }},
        {17, [](PrintHub& h, const Call& c, V) { return APR_2ROWS(h, c.arg(3), c.arg(4), c.arg(5)); }},
        {18, [](PrintHub& h, const Call& c, V) { return APRAUFBEST_SELF(h, c.arg(3), c.arg(4)); }},
    };
}

}  // namespace

std::map<int, ListCall>& listCalls() {
    // Built on the first call and shared from then on. Callers get a reference, so an entry they
    // replace or erase stays changed for the rest of the process.
    static std::map<int, ListCall> calls = availableLists();
    return calls;
}

void dispatch(PrintHub& h, const Call& c) {
    // applyBranch takes no argument, so the branch has to be in place before it runs.
    h.branch = c.branch;
    h.pdf = false;
    h.applyBranch();
    if (!c.hasCode) {
        errorBox(h, "KEINE Parameter übergeben !");
        return;
    }
    h.applyPrinterOverride();
    // Zero stands for a code that cannot be used; 19, for example, ends here.
    if (c.codeNumber() == 0) {
        errorBox(h, "Übergebener Parameter fehlerhaft (" + c.code + ") !");
        return;
    }
    if (c.codeNumber() == 2 && !rangeAccepted(h, c)) return;
    if (c.codeNumber() == 11) {
        orderDocuments(h, c);
        return;
    }
    Result r = runList(h, c);
    if (r.code > 0) errorBox(h, r.text);
}

int runPrintHub(const Call& call) {
    PrintHub h;
    h.user = common::readUserName().whole;
    h.printer = print::defaultPrinterName();
    h.settings = settings::current();
    // The path map is built from h.settings, so the settings must be loaded first.
    h.paths = settings::PathMap::fromSettings(h.settings);
    std::error_code ec;
    // With the error_code a failure gives an empty path instead of an exception.
    h.workDir = fs::current_path(ec);
    dispatch(h, call);
    return 0;
}

}  // namespace xq::printhub
