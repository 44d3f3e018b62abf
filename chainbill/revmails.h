#pragma once
// What a save of a sent chain order tells its suppliers: the save trace, the record of the
// revised-order question, the per-supplier decision of the revised-order mails, and the head-change
// mails (delivery date, ship-to address, broker) written as mail jobs.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "chainbill/chainbill.h"
#include "chainbill/order.h"

namespace xq::chainbill {

// The installation's texts of the supplier mails.
struct MailTexts {
    std::string sender;          // "@@VON "
    std::string partnerCopy;     // "@@NRL " for suppliers marked COPY2PTN
    std::string contact;         // the contact person named in the signature
    std::string company;         // company name of the signature
    std::string phone, fax;      // "<number> Phone", "<number> Fax"
    std::string chinaOffice;     // the China office line of revised workbook mails
    static MailTexts fromSettings();
    // The signature block of the supplier mails, one line each.
    std::vector<std::string> signature(bool withChinaOffice = false) const;
};

// The save trace `trc_<PO_NO>_<s>.log` in the working folder: one line per call, the texts and
// values joined, after the time.
class SaveTrace {
public:
    SaveTrace() = default;
    SaveTrace(const std::filesystem::path& folder, const std::string& poNo, std::function<Moment()> clock);
    void line(const std::vector<std::string>& parts);
    void list(const Positions& p);   // the position list, one line per entry
    void off() { out_.close(); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    std::ofstream out_;
    std::function<Moment()> clock_ = systemMoment;
};

// `faxe/<PO_NO>-#.txt`: how the revised-order question was answered.
void writeQuestionRecord(const ChainBill& cb, const std::string& poNo, bool yes);

// The revised-order mails: per supplier of the change list, a cancellation mail when none of its
// lines remain, a revised workbook and mail when lines were removed or changed, else nothing. Sets
// MAIL2CHN of the head to today.
void MAKEREVMAILS(ChainBill& cb, OrderEdit& e, const ChangeList& changes, SaveTrace& trace);

// What a head change mails: which of the three values changed.
struct HeadChanges {
    bool date = false, address = false, broker = false;
    bool any() const { return date || address || broker; }
    // " delivery date", " delivery address", " broker" joined by " and".
    std::string what() const;
};
HeadChanges headChanges(const OrderEdit& e);

// The head-change mail of one supplier (the job's lines); the supplier table stands on the
// supplier.
common::JobFile headChangeJob(ChainBill& cb, const OrderEdit& e, const HeadChanges& h, const MailTexts& texts);

// One job per distinct supplier of the change list, into `faxe/` and the pick-up folder. false
// when a job could not be written (the message was shown, the rest skipped).
bool MAKESMALLREVMAILS(ChainBill& cb, const OrderEdit& e, const ChangeList& changes, const HeadChanges& h);

// The folders of the mail jobs.
std::filesystem::path localFaxFolder(const ChainBill& cb);
std::filesystem::path pickupFolderOf(ChainBill& cb);

}  // namespace xq::chainbill
