#pragma once
// The shipping label of goods issue, in the label printer's command language (EPL2).
//
// The printer gets the installation's prepared printer file (form file, "xq1.bin") unchanged, then
// the label form "XQ1" (deleted, stored anew, recalled) with the recipient's address as the form's
// six variables, and the print command. Every line is preceded by CR LF; texts go out in code page
// 850. With SSCCs each label is one form-and-data block of its own carrying its own SSCC and
// printed once ("P1,1"); without SSCC one block prints all labels ("P<count>,1").
//
// Values inside the form's quoted strings have '"' and '\' escaped; control characters are
// dropped everywhere, so a value can never end a command line or start a new one. The address
// values are right-trimmed and cut to the width of their variable (30, the postcode 10).
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/settings/settings.h"
#include "platform/xbase/table.h"

namespace xq::lists {

// ---- installation settings (section "shipping_label") ---------------------------------------------
extern const settings::Setting kLabelPrinter;   // raw sink: device:, queue: or file:
extern const settings::Setting kLabelFormFile;  // the prepared printer file, in the data folder
extern const settings::Setting kLabelPhone;     // the phone line printed beside the logo
extern const settings::Setting kLabelSender1;   // company name
extern const settings::Setting kLabelSender2;   // legal form
extern const settings::Setting kLabelSender3;   // street
extern const settings::Setting kLabelSender4;   // postcode and town
extern const settings::Setting kLabelSender5;   // country

struct LabelSender {
    std::string phone;
    std::array<std::string, 5> lines;
};
LabelSender labelSender(const settings::Settings& s);

// The recipient as the form's variables V00 .. V05 (UTF-8).
struct LabelAddress {
    std::string name1, name2, street, plz, ort, land;
};
// The current customer record: NAME1, NAME2, STRASSE (the branch form: ADR1), PLZ, ORT, LAND; a
// customer table without one of them throws common::UnknownFieldError naming table and field.
LabelAddress labelAddress(const xbase::Table& kd, bool branchForm);

struct LabelJob {
    int count = 1;                          // number of labels, 1 .. 999
    std::optional<std::string> shipvia;     // none: no shipping block
    std::string packer;
    std::string invoice;
    std::vector<std::string> ssccs;         // one per label; empty: no SSCC block
};

// The command lines sent after the prepared printer file.
std::string labelCommands(const LabelSender& sender, const LabelAddress& to, const LabelJob& job);

// What DRUCKAUFKL did; `message` is the text for the user when it could not print (";" splits lines).
struct LabelOutcome {
    bool printed = false;
    std::string message;
};

// Prints the labels: the form file of the data folder, then the commands, as one job to the label
// printer of the settings. Nothing is sent when the printer is not configured or the form file is
// missing.
LabelOutcome DRUCKAUFKL(const settings::Settings& s, const std::filesystem::path& dataDir, const LabelAddress& to,
                        const LabelJob& job, bool english);

}  // namespace xq::lists
