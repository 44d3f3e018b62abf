#pragma once
// The start of the chain-sales program: the per-user printer settings and the opening of its
// tables, with the user's spool table recreated.
#include <filesystem>
#include <optional>
#include <string>

#include "chainbill/chainbill.h"

namespace xq::chainbill {

// The defaults of the six printers (the delivered configuration); the archive's capture printer is
// a site setting.
Printers defaultPrinters();

// `<USR>_prnt.ini` in `folder`: section "Rechnungs-Drucker" (Lokal, Empfang, Lager, PDF, FAX,
// DocuWare) and section "Fenster" (X_POS, Y_POS, read and not applied).
void GETINIVALS(const std::filesystem::path& folder, const std::string& userCode, Printers& printers,
                WindowPosition& position);

// Why the start stopped: the message for the stop box and its title.
struct StartFailure {
    std::string title;
    std::string text;   // lines separated by ";" or CR LF
};

// Opens every table of the program's list in the working folder (the catalogue's order), builds
// the compound tags of a chain table whose index file is missing, adds tags missing from an existing
// file when the table can be had exclusively, and recreates the spool table `<usr>drspl`. nullopt
// when everything is open; else what to tell the user (the tables opened so far are closed again).
std::optional<StartFailure> OPENDBFS(ChainBill& cb);

// The user code check of the start: XQ_NAME set, its code of letters only.
std::optional<StartFailure> checkUserCode(const common::UserName& user);

// The spool table's file for a user code (`<usr>drspl.dbf`, lower case).
std::filesystem::path spoolFile(const ChainBill& cb);

}  // namespace xq::chainbill
