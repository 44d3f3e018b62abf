/*
 * Builds the command text for shipping labels and sends it, behind a prepared printer file, to the
 * configured label printer. DRUCKAUFKL checks the printer setting and the form file first and
 * returns a message for the user if either fails, so nothing is sent by then. labelCommands writes
 * one complete block of form and data per SSCC, or a single block with a print count when there
 * are none. Texts from settings, customer and job lose their control characters and are converted
 * to code page 850 on the way into the commands.
 */
#include "console/lists/shipping_label.h"

#include <fstream>
#include <iterator>

#include "common/fields.h"
#include "platform/print/rawprinter.h"
#include "platform/settings/pathmap.h"
#include "platform/values/codepage.h"
#include "platform/values/text.h"

namespace xq::lists {

const settings::Setting kLabelPrinter{"shipping_label", "printer", "",
                                      "label printer of goods issue: device:<path>, queue:<CUPS raw queue> or file:<path>"};
const settings::Setting kLabelFormFile{"shipping_label", "form_file", "xq1.bin",
                                       "prepared printer file sent before every label form, in the data folder"};
const settings::Setting kLabelPhone{"shipping_label", "phone", "", "phone line printed on the shipping label"};
const settings::Setting kLabelSender1{"shipping_label", "sender1", "", "sender line 1 of the shipping label (company)"};
const settings::Setting kLabelSender2{"shipping_label", "sender2", "", "sender line 2 of the shipping label (legal form)"};
const settings::Setting kLabelSender3{"shipping_label", "sender3", "", "sender line 3 of the shipping label (street)"};
const settings::Setting kLabelSender4{"shipping_label", "sender4", "",
                                      "sender line 4 of the shipping label (postcode and town)"};
const settings::Setting kLabelSender5{"shipping_label", "sender5", "Germany",
                                      "sender line 5 of the shipping label (country)"};

namespace {

// A value as the printer gets it: control characters dropped, code page 850.
std::string printable(std::string_view utf8) {
    std::string clean;
    clean.reserve(utf8.size());
    for (char c : utf8) {
        auto u = static_cast<unsigned char>(c);
        // Commands are separated by CR LF, so a line break inside a value would end its command
        // early. The unsigned value matters: where char is signed, the bytes of an umlaut are
        // negative and would be dropped as below 0x20.
        if (u < 0x20 || u == 0x7F) continue;
        clean += c;
    }
    return fromUtf8(clean, CodePage::Cp850);
}

// A value inside a quoted string of a command.
std::string escaped(std::string_view utf8) {
    std::string out;
    for (char c : printable(utf8)) {
        // A bare quote would close the command's string, so "Alpha" in quotes goes out with a
        // backslash before each quote; a backslash itself is doubled.
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

// An address value for a form variable of `width` characters, right-trimmed (`bothEnds`: trimmed).
std::string variable(std::string_view utf8, size_t width, bool bothEnds = false) {
    // Control characters go first so that they do not use up any of the width. Nothing is escaped
    // here, because these values are sent as plain lines and not inside quotes.
    std::string clean;
    for (char c : utf8) {
        auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u != 0x7F) clean += c;
    }
    if (bothEnds) clean = xq::alltrim(clean);
    // The width counts UTF-8 characters, so an umlaut is never cut in half. The second trim
    // removes a blank that the cut has left at the end: with a blank in place 30 of a longer name,
    // 29 characters remain.
    return printable(xq::trim(utf8Left(xq::trim(clean), width)));
}

class Lines {
public:
    // The line end is put before each command, which also separates the first one from the form
    // file's bytes. The last command therefore stays open until another line follows.
    void operator()(std::string_view line) {
        out_ += "\r\n";
        out_ += line;
    }
    // Moves the text out, so it is to be called once, after the last line.
    std::string take() { return std::move(out_); }

private:
    std::string out_;
};

void formAndData(Lines& line, const LabelSender& sender, const LabelAddress& to, const LabelJob& job,
                 const std::string* sscc, int printCount) {
    // The old form is deleted before the new one of the same name is stored; everything up to FE
    // belongs to it. FR then recalls it for filling.
    line("FK\"XQ1\"");
    line("FS\"XQ1\"");
    // The six lengths must agree with the widths passed to variable() below; V03 with 10 is the
    // postcode.
    line("V00,30,N,\"\"");
    line("V01,30,N,\"\"");
    line("V02,30,N,\"\"");
    line("V03,10,N,\"\"");
    line("V04,30,N,\"\"");
    line("V05,30,N,\"\"");
    line("C0,3,N,+1,\"\"");
    line("Q1015,20+0");
    line("q816");
    line("S6");
    line("D4");
    line("ZT");
    line("TTh:m:s:,+");
    line("TDy2.mn.dd");
    line("GG650,43,\"XQLOG60\"");
    line("LO608,33,2,944");
    line("A636,43,1,2,1,1,N,\"" + escaped(sender.phone) + "\"");
    line("LO29,223,403,2");
    // The SSCC is written as fixed text into the form, not as a variable, so another SSCC needs
    // the form stored anew.
    if (sscc) {
        line("A776,547,1,4,1,1,N,\"NVE/SSCC\"");
        line("B750,547,1,0,2,4,104,B,\"" + escaped(*sscc) + "\"");
    }
    line("LO432,33,2,944");
    line("A594,43,1,2,1,1,N,\"Absender/Sender:\"");
    // One position for each sender line, in the order in which labelSender fills them.
    static const char* const kSenderRows[] = {"A563", "A542", "A521", "A490", "A467"};
    for (size_t i = 0; i < 5; ++i)
        line(std::string(kSenderRows[i]) + ",43,1,3,1,1,N,\"" + escaped(sender.lines[i]) + "\"");
    line("LO432,414,176,2");
    // Without a shipping method the origin, packer and invoice bar code are left out too.
    if (job.shipvia) {
        line("A594,430,1,3,1,1,R,\"Country Of Origin: GERMANY\"");
        line("A542,430,1,2,1,1,N,\"Versand per/Shipment Via:\"");
        line("A508,430,1,4,2,1,N,\"" + escaped(*job.shipvia) + "\"");
        line("A408,191,2,2,1,1,N,\"gepackt von/Packed by:\"");
        line("A136,195,2,4,1,1,N,\"" + escaped(job.packer) + "\"");
        line("B408,145,2,3,2,4,63,B,\"" + escaped(job.invoice) + "\"");
    }
    // Converted for the umlaut, but not escaped, since the quotes here belong to the command.
    line(printable("A368,430,1,2,1,1,N,\"Empfänger/Destination:\""));
    line("A322,430,1,4,1,1,N,V00");
    line("A287,430,1,4,1,1,N,V01");
    line("A255,430,1,4,1,1,N,V02");
    line("A206,248,1,4,2,1,N,V03");
    line("A206,430,1,4,2,1,N,V04");
    line("A136,430,1,4,1,1,N,V05");
    line("FE\n\r");
    line("FR\"XQ1\"");
    // From here the printer expects bare values in the order of the variables V00 to V05, so an
    // empty one must still send its line.
    line("?");
    line(variable(to.name1, 30));
    line(variable(to.name2, 30));
    line(variable(to.street, 30));
    line(variable(to.plz, 10, true));   // the postcode trimmed on both sides
    line(variable(to.ort, 30));
    line(variable(to.land, 30));
    line("001");
    line("P" + std::to_string(printCount) + ",1");
    // The empty line supplies the line end that completes the print command.
    line("");
}

}  // namespace

LabelSender labelSender(const settings::Settings& s) {
    return {s.str(kLabelPhone),
            {s.str(kLabelSender1), s.str(kLabelSender2), s.str(kLabelSender3), s.str(kLabelSender4),
             s.str(kLabelSender5)}};
}

LabelAddress labelAddress(const xbase::Table& kd, bool branchForm) {
    const common::FieldResolver f(kd);
    // The branch and US customers keep the street in ADR1, the others in STRASSE.
    const int fields[] = {f("NAME1"), f("NAME2"), f(branchForm ? "ADR1" : "STRASSE"), f("PLZ"), f("ORT"), f("LAND")};
    // With no current customer the address consists of empty strings instead of a read past the
    // end.
    auto at = [&kd](int field) { return kd.eof() ? std::string() : kd.str(field); };
    return {at(fields[0]), at(fields[1]), at(fields[2]), at(fields[3]), at(fields[4]), at(fields[5])};
}

std::string labelCommands(const LabelSender& sender, const LabelAddress& to, const LabelJob& job) {
    Lines line;
    if (job.ssccs.empty()) {
        // A count of 3 without SSCCs gives one block ending in "P3,1".
        formAndData(line, sender, to, job, nullptr, job.count);
    } else {
        // Three SSCCs give three blocks, each ending in "P1,1"; job.count plays no part here.
        for (const auto& sscc : job.ssccs) formAndData(line, sender, to, job, &sscc, 1);
    }
    return line.take();
}

LabelOutcome DRUCKAUFKL(const settings::Settings& s, const std::filesystem::path& dataDir, const LabelAddress& to,
                        const LabelJob& job, bool english) {
    print::RawTarget target = print::parseRawTarget(s.str(kLabelPrinter));
    if (target.kind == print::RawTarget::Kind::None)
        return {false, english ? "No label printer is set up !;Please ask your administrator.;"
                               : "Es ist kein Etikettendrucker eingerichtet !;Bitte den Administrator fragen.;"};
    std::string formName = s.str(kLabelFormFile);
    std::filesystem::path form = settings::findNoCase(dataDir, formName);
    std::ifstream in(form, std::ios::binary);
    // An empty setting counts as missing, whatever the lookup returned for it.
    if (formName.empty() || !in)
        return {false, english ? "The label form file '" + formName + "' is missing !;No labels printed.;"
                               : "Die Etikettendatei '" + formName + "' fehlt !;Es wurden keine Etiketten gedruckt.;"};
    // The extra parentheses keep this from being read as a function declaration.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    print::RawPrinter printer(target, "label " + job.invoice);
    printer.write(bytes);
    // Form file and commands share one printer object and one send, and the form file has to come
    // first.
    printer.write(labelCommands(labelSender(s), to, job));
    std::string error;
    if (!printer.send(s, &error))
        return {false, (english ? "The labels could not be printed:;" : "Die Etiketten konnten nicht gedruckt werden:;") +
                           error + ";"};
    return {true, {}};
}

}  // namespace xq::lists
