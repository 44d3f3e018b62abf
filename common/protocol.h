#pragma once
// The small records the order desk writes beside its main work: the protocol of deleted or
// renumbered keys (updprot, alias PROT), the journal of every stock change of an article
// (sk_lager, alias SKP), the queue of article changes for the China office (sync2chn, alias CHN),
// and the running number of printed order confirmations (PR_CONF_NO of the configuration record).
//
// The writer works on the work areas of a session: PROT, ART (the current article), AG (the
// article groups), CNF (the configuration record) and, in the home build, SKP opened at start.
// Where a build opens the journal for each record (export and branch builds) or writes the sync
// queue, the table is opened beside the others for the one record and closed again.
//
// A given-up append writes nothing and is reported as false; the change that called for the record
// stands. Tables that cannot be opened are reported with the old programs' messages through the
// LockUi and reported as false as well.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/fields.h"
#include "common/netlock.h"
#include "platform/values/date.h"
#include "platform/xbase/session.h"

namespace xq::common {

// The day and time of day ("hh:mm:ss") a record is written.
struct Stamp {
    Date date;
    std::string time;
};
Stamp stampNow();   // local time

struct ProtocolSetup {
    std::string user;        // user code: USER of the change protocol, BEARB of the stock journal
    std::string program;     // PROGRAM of the stock journal ("XQ-GER", "XQ-EXP", ...)
    // The stock journal: empty: the work area SKP of the session; else this file, opened for each
    // record (the export build: the data root's sk_lager; the branch builds "..\sk_lager").
    std::filesystem::path journalFile;
    // The export build appends with its English question (LNETADDREC) instead of NETADDREC.
    bool englishJournalAppend = false;
    // BEARB when it differs from `user` (the export build writes XQ_NAME's first three characters
    // as they stand). Empty: `user`.
    std::string journalUser;
    // The message when the journal file cannot be opened.
    std::string journalMissing = "Vosk's Lagerprot-Datei nicht zugänglich !;Protokoll kann nicht geschrieben werden !";
    // The China sync queue, opened for each record (home and export builds only).
    std::filesystem::path syncFile = "sync2chn";

    static ProtocolSetup home(std::string user);
    // `xqName` is XQ_NAME as it stands; the journal is the data root's.
    static ProtocolSetup exportBuild(std::string user, std::string_view xqName,
                                     std::filesystem::path dataRootJournal = "sk_lager");
    // Branch builds and the US build: the caller passes the program code with each record.
    static ProtocolSetup branch(std::string user, std::filesystem::path journal = "../sk_lager");
    // The US build keeps the journal of its own data set.
    static ProtocolSetup usa(std::string user) { return branch(std::move(user), "sk_lager"); }
};

// The fields of the stock journal (sk_lager, alias SKP; one layout in every data set).
struct StockJournalFields {
    int ART_ID, ARTNR, DATUM, ZEIT, BEARB, STOCK_OLD, UPD_QTY, STOCK_NEW, PROGRAM, TEXT;
    explicit StockJournalFields(const FieldResolver& f)
        : ART_ID(f("ART_ID")), ARTNR(f("ARTNR")), DATUM(f("DATUM")), ZEIT(f("ZEIT")), BEARB(f("BEARB")),
          STOCK_OLD(f("STOCK_OLD")), UPD_QTY(f("UPD_QTY")), STOCK_NEW(f("STOCK_NEW")), PROGRAM(f("PROGRAM")),
          TEXT(f("TEXT")) {}
};

class ChangeProtocol {
public:
    ChangeProtocol(xbase::Session& session, ProtocolSetup setup, LockUi& ui = lockUi());

    // Where the date and time come from (tests).
    void setClock(std::function<Stamp()> clock) { clock_ = std::move(clock); }
    const ProtocolSetup& setup() const { return setup_; }

    // One change-protocol record: a deleted key {true, key} or a changed one {false, old, new,
    // field name}. Omitted values are one blank.
    bool UPDPROT(bool deleted, std::string_view oldValue = " ", std::string_view newValue = " ",
                 std::string_view field = " ");

    // One stock-journal record for the current article of ART: STOCK_OLD = oldStock, UPD_QTY =
    // quantity, STOCK_NEW = newStock, or when not given the article's AKTBESTAND, which the caller
    // has changed already (so that STOCK_NEW = STOCK_OLD + UPD_QTY). The program code is the
    // setup's; the branch form passes its own.
    bool PROTSTOCK(double oldStock, double quantity, std::string_view text,
                   std::optional<double> newStock = std::nullopt);
    bool PROTSTOCK(double oldStock, double quantity, std::string_view text, std::string_view program,
                   std::optional<double> newStock = std::nullopt);
    // Resolves the fields PROTSTOCK writes and reads (the journal's and the article's) without
    // writing: a table lacking one throws UnknownFieldError naming table and field, so that a
    // caller can stop before it changes the stock the record is to tell of.
    void checkStockJournal();

    // Queues the current article of ART for the China office, unless its group is found in AG and
    // not released for China. `isNew`: new or renumbered; `oldCode`/`artCode`: the code before and
    // after the change. true: a record was written.
    bool SYNC2CHN(bool isNew, std::string_view oldCode, std::string_view artCode, bool deleted);

    // The next order-confirmation number of the data set as 8 digits; nullopt when the user gave
    // up waiting for the configuration record.
    std::optional<std::string> CGETNEWCONFNO();

private:
    bool writeJournal(xbase::Table& skp, double oldStock, double quantity, std::string_view text,
                      std::string_view program, double stockNew, const Stamp& when);
    bool appendJournal(xbase::Table& skp);
    void message(const std::string& text);

    xbase::Session& session_;
    ProtocolSetup setup_;
    LockUi& ui_;
    std::function<Stamp()> clock_ = stampNow;
};

// The confirmation number as printed: 8 digits with leading zeros.
std::string formatConfirmationNumber(int64_t n);

}  // namespace xq::common
