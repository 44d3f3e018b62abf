/*
 * Turns the marked order lines into one ConfDoc and carries it to the printer, a mail or a fax,
 * and then to the archive. PRAUFBEST asks for the route and either prints through printerRoute or
 * hands over to FAXAUFBEST; both routes read the lines through collectConfirmation. Both end in
 * archiveAndFile, where archiveConfirmation stores the text under a new number and startArchiver
 * gets that number. The build profile chooses between the German text and an English form, and it
 * also decides how recipients are found and which origin code the archive lines carry.
 */
#include "console/lists/orderdocs/confirmation_route.h"

#include "common/company.h"
#include "common/fields.h"
#include "common/lookups.h"
#include "common/mailbody.h"
#include "common/netlock.h"
#include "common/protocol.h"
#include "common/tableopen.h"
#include "common/valuehelpers.h"
#include "console/core/buildprofile.h"
#include "console/core/kit_box.h"
#include "console/core/notices.h"
#include "console/customers/customer_desk.h"
#include "console/lists/document_hooks.h"
#include "console/lists/orderdocs/contact_pick.h"
#include "console/lists/orderdocs/doc_lookups.h"
#include "console/orders/orders.h"
#include "platform/launch/launch.h"
#include "platform/values/codepage.h"
#include "platform/values/text.h"

namespace xq::lists {

const settings::Setting kConfirmationArchiver{
    "documents", "confirmation_archiver", "",
    "the confirmation archiver, started with number, name, customer number, postcode, date and J/N after each "
    "confirmation"};

namespace {

const char* const kPrinterCodes = "\x1B&l1H\x1B(s13H";   // paper tray 1, 13 characters per inch

EnglishForm englishForm(const Desk& d) { return d.profile.orders.confirmationForm; }

// The break goes between the lines and not after the last, so {"a", "b"} gives "a\r\nb" and an
// empty list gives an empty string. FAXAUFBEST uses it for the HTML body of the home mail.
std::string joinLines(const std::vector<std::string>& lines) {
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) out += "\r\n";
        out += lines[i];
    }
    return out;
}

// Last step of both routes. An empty origin code ends it before archiveConfirmation is called, so
// a build without one uses up no number. The archiver starts only when archiveConfirmation returns
// a number, which means that every line was stored. Nothing is returned, so a failure here does
// not change what the routes report about the sending.
void archiveAndFile(Desk& d, const std::vector<std::string>& lines, const ConfDoc& doc) {
    std::string nat = archiveNat(d, doc.kd.kdnr);
    if (nat.empty()) return;
    if (auto no = archiveConfirmation(d, lines, nat)) startArchiver(d, *no, doc.kd, doc.cancel);
}

// The English builds archive the paginated text of their document.
std::vector<std::string> archiveLines(Desk& d, const ConfDoc& doc) {
    EnglishForm form = englishForm(d);
    return paginatedArchive(englishConfirmation(doc, form), doc, form);
}

void printerRoute(Desk& d, const std::vector<std::string>& lines, const ConfDoc& doc) {
    auto& hooks = documentHooks();
    if (d.profile.documents.germanConfirmation) {
        ConfText text = homeConfirmation(doc, ConfRoute::Printer);
        if (hooks.PRAUBEST) hooks.PRAUBEST(d, text.head, text.lines);
        else desk::notAvailable(d);
        // The printer codes become the first archive line, ahead of the head and the text lines. A
        // document of 5 head lines and 20 text lines therefore gives 26 archive records.
        std::vector<std::string> archived = {kPrinterCodes};
        for (auto& l : text.all()) archived.push_back(l);
        archiveAndFile(d, archived, doc);
        return;
    }
    // The hook gets the order numbers and not a finished text. The text for the archive is built
    // separately by archiveLines from the same ConfDoc.
    if (hooks.printOrderDocument) hooks.printOrderDocument(d, lines, doc.cancel, doc.depot);
    else desk::notAvailable(d);
    archiveAndFile(d, archiveLines(d, doc), doc);
}

}  // namespace

// ---- reading ------------------------------------------------------------------------------------------

std::optional<ConfDoc> collectConfirmation(Desk& d, const std::vector<std::string>& lines, bool cancel, bool depot) {
    const bool en = englishDocs(d);
    if (lines.empty()) return std::nullopt;
    auto first = readOrderLine(d, lines.front());
    if (!first) {
        docMessage(d, en ? "Order No. " + lines.front() + " not found !!!"
                         : "Auftrag Nr. " + lines.front() + " nicht gefunden !!!");
        return std::nullopt;
    }
    ConfDoc doc;
    // readCustomer gets no customer number, only the desk, so the customer comes from the state of
    // the desk and not from first->kdnr. The order of this call and readOrderLine matters for that
    // reason.
    doc.kd = readCustomer(d);
    doc.cancel = cancel;
    doc.depot = depot;
    // The first line decides for the whole document: gsart above 0 makes it a credit, and then no
    // volume is added up below, whatever the later lines hold.
    doc.credit = first->gsart > 0;
    doc.charges = d.profile.documents.confirmationCharges;
    doc.today = d.today;
    doc.df = docDateFormat(d);
    doc.letterhead = common::letterhead(d.settings);
    doc.signatory = d.settings.str(common::kExportSignatory);
    doc.sellerName = GETBEARB(d, first->bearb, false, false);
    doc.sellerSalutation = GETBEARB(d, first->bearb, false, true);
    // Without the CGETLFADR hook the document still names the delivery address, but only by its
    // number, for example "Adresse Nr. 3".
    if (!first->lfAdr.empty()) {
        auto& h = orders::orderHooks();
        doc.deliveryAddress = h.CGETLFADR ? xq::alltrim(h.CGETLFADR(d, first->kdnr, first->lfAdr))
                                          : (en ? "address No. " : "Adresse Nr. ") + first->lfAdr;
    }
    doc.orderKind = englishOrderKind(first->aufArt);
    doc.vatNote = !common::LVALIDUSTID(doc.kd.euroid);
    for (const auto& nr : lines) {
        // The first line is already read and is used again here. A later number that is not found
        // is skipped without a message, so the document can have fewer items than there are marked
        // lines.
        auto l = nr == lines.front() ? first : readOrderLine(d, nr);
        if (!l) continue;
        ConfItem item;
        item.line = *l;
        item.bez = CGETARTBEZ(d, l->artnr);
        item.zustext = articleText(d, l->artnr, "ZUSTEXT").value_or("");
        if (!doc.credit) doc.volume += common::GETVOLUME(d.session, l->artnr, l->anz);
        doc.items.push_back(std::move(item));
    }
    return doc;
}

// ---- the archive ----------------------------------------------------------------------------------------

std::string archiveNat(const Desk& d, std::string_view kdnr) {
    const std::string& workshop = d.profile.documents.workshopArchiveNation;
    // The workshop code replaces the nation of the build only when the profile names one and the
    // customer number, without its blanks, counts as internal. In the home build 900001 gives "WS"
    // and 100200 gives "DE".
    if (!workshop.empty()) {
        // the internal customers are the workshop's
        if (d.profile.orders.isInternal(xq::alltrim(kdnr))) return workshop;
    }
    return d.profile.orders.archiveNation;
}

std::optional<std::string> archiveConfirmation(Desk& d, const std::vector<std::string>& lines, std::string_view nat) {
    const bool en = englishDocs(d);
    // An archive table that is already open in the session is used as it is; otherwise it is
    // opened from the catalogue. A failure to open is turned into a null pointer, so that it ends
    // in the same message as a table the catalogue does not know. CNF is only looked up here and
    // must be open already.
    xbase::Table* prc = d.session.find("PRC");
    if (!prc) {
        if (const common::TableDef* def = d.profile.catalogue.find("pr_conf")) {
            try {
                prc = &common::openTable(d.session, common::Place{d.dataDir, &d.paths}, *def);
            } catch (const std::exception&) {
                prc = nullptr;
            }
        }
    }
    if (!prc || !d.session.find("CNF")) {
        docMessage(d, en ? "The confirmation archive PR_CONF is not accessible;the confirmation was not archived."
                         : "Das Bestätigungs-Archiv PR_CONF ist nicht zugänglich;die Bestätigung wurde nicht archiviert.");
        return std::nullopt;
    }
    // The archive's fields are resolved before a number is drawn: an archive without one stops
    // here with table and field named, and no number is used up.
    const common::FieldResolver field(*prc);
    const int fNo = field("CONF_NO"), fText = field("TEXT"), fNat = field("NAT");
    common::ChangeProtocol protocol(d.session, common::ProtocolSetup::home(d.userCode));
    // From here on the number is used up, even if a line below cannot be appended. That is why the
    // checks on tables and fields come first.
    std::optional<std::string> no = protocol.CGETNEWCONFNO();
    if (!no) return std::nullopt;
    size_t written = 0;
    for (const auto& line : lines) {
        // Trailing blanks go first, then one margin of exactly four blanks: "    Zeile eins   "
        // becomes "Zeile eins". A line indented by six keeps two blanks, and one indented by three
        // keeps all three.
        std::string t = xq::trim(line);
        if (t.compare(0, 4, "    ") == 0) t.erase(0, 4);
        // A record that cannot be appended ends the loop instead of being left out, so what is
        // stored is an unbroken beginning of the document. The count in `written` then shows the
        // gap.
        if (!common::NETADDREC(*prc)) break;
        prc->putStr(fNo, *no);
        // The text is UTF-8 in memory and one byte per character in the table, so it is converted
        // first and stored as raw bytes. "ü" has two bytes before the conversion and the single
        // byte FC after it.
        prc->putRaw(fText, xq::fromUtf8(t, CodePage::Cp1252));
        prc->putStr(fNat, nat);
        // Each record is committed and unlocked before the next is appended, so no lock is held
        // over the whole document. Another station can append in between; the lines of one
        // document belong together by their number and not by being neighbours.
        prc->commit();
        prc->unlock();
        ++written;
    }
    // With 38 of 40 lines stored the message says "38 of 40". The stored lines stay under their
    // number, but the caller gets nullopt and so does not start the archiver.
    if (written < lines.size()) {
        docMessage(d, (en ? "Confirmation " + *no + " was archived incomplete:;" : "Bestätigung " + *no + " wurde unvollständig archiviert:;") +
                          std::to_string(written) + (en ? " of " : " von ") + std::to_string(lines.size()) +
                          (en ? " lines in PR_CONF." : " Zeilen in PR_CONF."));
        return std::nullopt;
    }
    return no;
}

std::vector<std::string> archiverArguments(std::string_view confNo, const DocCustomer& kd, Date today, bool cancel) {
    // Single and double quotes are dropped from the name, so Musik "Ton" O'Neill is passed as
    // Musik Ton ONeill. The order of the list below is what the outside program reads by position.
    std::string name;
    for (char c : kd.name1)
        if (c != '"' && c != '\'') name += c;
    return {std::string(confNo), name, kd.kdnr, kd.plz, dtoc(today, DateFormat{"dd.mm.yy", 1924}), cancel ? "J" : "N"};
}

bool startArchiver(Desk& d, std::string_view confNo, const DocCustomer& kd, bool cancel) {
    launch::Command c = launch::configured(d.settings, kConfirmationArchiver, archiverArguments(confNo, kd, d.today, cancel));
    c.workDir = d.dataDir;
    launch::Result r;
    // An empty program is never run. The status is set by hand, so that the message below can tell
    // a missing setting from a program that did not start.
    if (!c.program.empty()) r = launch::run(c);
    else r.status = launch::Status::NotConfigured;
    if (!r.started()) {
        // The box also says why, so that an installation without an archiver (a test copy, the
        // demo) is told apart from a configured one that is missing; the confirmation itself is
        // archived in PR_CONF all the same. Keys typed before the box stay for it.
        std::string why = r.status == launch::Status::NotConfigured
                              ? "Kein Programm eingetragen ([documents] confirmation_archiver)."
                              : "Nicht gefunden oder nicht startbar: " + c.program.string();
        desk::NMYALERT(d.kit,
                       "Das Programm 'confarchiver.exe' konnte nicht gefunden/gestartet werden.;Keine Ausgabe zu DocuWare moeglich.;" +
                           why,
                       {"OK"});
        return false;
    }
    d.screen().clearKeys();   // keys typed while the archiver ran are not meant for the desk
    return true;
}

// ---- the routes ------------------------------------------------------------------------------------------

void PRAUFBEST(Desk& d, const std::vector<std::string>& lines, bool cancel, bool depot) {
    // Without marked lines the route question is not even shown.
    if (lines.empty()) return;
    const desk::DocumentProfile& docs = d.profile.documents;
    int choice = desk::ABFRBOX(d.kit, docs.routeQuestion, docs.routeButtons);
    if (docs.germanConfirmation) {
        // The second button mails or faxes by the customer's address.
        if (choice == 2) {
            FAXAUFBEST(d, lines, cancel, depot);
            return;
        }
    } else {
        if (choice == 2) FAXAUFBEST(d, lines, cancel, depot, MailOrFax::Mail);
        if (choice == 3) FAXAUFBEST(d, lines, cancel, depot, MailOrFax::Fax);
        // The calls for mail and fax above do not return by themselves. This line ends the method
        // after them, and after any other answer, so that only the first button goes on to the
        // printer.
        if (choice != 1) return;
    }
    // The document is read only after the route is chosen. FAXAUFBEST reads its own, so reading it
    // earlier would do the work, and show the not-found message, twice.
    auto doc = collectConfirmation(d, lines, cancel, depot);
    if (!doc) return;
    printerRoute(d, lines, *doc);
}

bool FAXAUFBEST(Desk& d, const std::vector<std::string>& lines, bool cancel, bool depot, MailOrFax route,
                std::string_view address) {
    auto doc = collectConfirmation(d, lines, cancel, depot);
    if (!doc) return false;
    const desk::DocumentProfile& docs = d.profile.documents;
    const bool home = docs.germanConfirmation;
    const bool contacts = docs.contactRecipients;
    const bool en = englishDocs(d);
    bool mail = route == MailOrFax::Mail;
    if (route == MailOrFax::ByCustomer) {
        const std::string& m = doc->kd.mail;
        mail = m.size() >= 5 && m.find('.') != std::string::npos && m.find('@') != std::string::npos;
    }
    // The recipient: the customer's own address and number, or the export build's contact.
    std::string to, copy;
    // A passed address counts only in builds that pick contacts; the others ignore it. Where it
    // counts it overrules `route`, so even MailOrFax::Fax becomes a mail.
    const bool given = contacts && !xq::alltrim(address).empty();
    if (given) {
        mail = true;
        to = xq::alltrim(address);
    } else if (contacts) {
        // Leaving this box without a choice cancels the whole sending before a job exists. Leaving
        // the copy box only means no copy: `copy` stays empty and the job loop skips it.
        auto picked = mail ? pickContactMail(d, false) : pickContactFax(d);
        if (!picked) return false;
        to = *picked;
        if (mail) copy = pickContactMail(d, true).value_or("");
    } else if (mail) {
        to = doc->kd.mail;
        if (en && !common::LVALIDEMAIL(to)) {
            docMessage(d, "Der Kunde hat keine gültige Emailadresse.;");
            return false;
        }
    } else {
        // Area code and number are joined without a separator, so "030" and "7654321" give
        // "0307654321".
        to = doc->kd.vorwahl + doc->kd.telefax;
    }
    if (to.empty()) {
        docMessage(d, !home ? "The customer has no fax number;nothing was faxed."
                                        : "Der Kunde hat keine Fax-Nummer;die Bestätigung wurde nicht gefaxt.");
        return false;
    }
    // Must be set before the text is built, because homeConfirmation and englishConfirmation get
    // the recipient through the document.
    doc->recipient = to;

    std::vector<common::JobFile> jobs;
    std::vector<std::string> archived;
    if (home) {
        ConfText text = homeConfirmation(*doc, mail ? ConfRoute::Mail : ConfRoute::Fax);
        archived = text.all();
        common::JobFile job = desk::deskJob();
        if (mail) {
            job.email().to(to).from(deskSender(d)).subject("Auftragsbestätigung");
            common::appendHtmlBody(job, joinLines(archived));
        } else {
            job.faxNumber(to).noCoverForm();
            job.lines(archived);
        }
        jobs.push_back(std::move(job));
    } else {
        EnglishForm form = englishForm(d);
        ConfText text = englishConfirmation(*doc, form);
        // Only the archive gets the paginated form. The jobs below carry the lines of `text` as
        // they are.
        archived = paginatedArchive(text, *doc, form);
        // The copy is a job of its own with the full text, not a second recipient in the first
        // job. The loop variable hides the parameter `address` in here.
        for (const std::string& address : {to, copy}) {
            if (address.empty()) continue;
            common::JobFile job = desk::deskJob();
            if (docs.printDeviceJobs) {
                if (mail) {
                    job.command("\x1Bp0@@EMAIL").to(address).from(userField(d, "EMAIL"));
                    job.subject(std::string("Brelton Order-") + (doc->cancel ? "Cancellation" : "Confirmation"));
                } else {
                    job.command("\x1BM@@NUMMER", address);
                }
            } else if (mail) {
                job.email();
                if (d.profile.orders.confirmationMailToList) job.listRecipient(address);
                else job.to(address);
                job.subject("Confirmation");
            } else {
                job.faxNumber(address);
            }
            job.lines(text.all());
            jobs.push_back(std::move(job));
        }
    }
    // The jobs are all built before the first is written. When one cannot be written, the method
    // leaves before the archive step, so no number is drawn.
    for (const auto& job : jobs)
        if (!putJob(d, job, jobExtension(d))) return false;
    if (home)
        docMessage(d, mail ? "Die Auftragsbestätigung wurde an den Kunden gemailt."
                           : "Die Auftragsbestätigung wurde an den Kunden gefaxt.");
    // Comes after the success message, so a box from the archiver appears second. True is returned
    // even if the archiving fails, because the result speaks only of the sending.
    if (!given) archiveAndFile(d, archived, *doc);
    return true;
}

}  // namespace xq::lists
