/*
 * Draws numbers for new chain records and looks up names, addresses, texts and flags in the work
 * areas that ChainBill holds. A typical lookup pads its key to the width of the key field, sets
 * the index order and seeks; a miss gives a substitute text, blanks or a default instead of an
 * error. The seeks move tables shared with the callers, and only some lookups hold a KeepPosition
 * while doing so. Customer notes are stored with "<br>" for line breaks and converted on reading
 * and writing.
 */
#include "chainbill/lookups.h"

#include <algorithm>
#include <cmath>

#include "chainbill/tables.h"
#include "common/config.h"
#include "common/fields.h"
#include "common/jobfile.h"
#include "common/keepposition.h"
#include "common/netlock.h"
#include "common/valuehelpers.h"
#include "platform/values/number.h"
#include "platform/values/text.h"
#include "platform/xbase/table.h"

namespace xq::chainbill {

namespace {

// Draws the next number of an exp_cnf counter, written to the width of the field that receives it.
std::optional<std::string> drawNumber(ChainBill& cb, std::string_view counter, const char* alias, int fieldHandle,
                                      const char* counterAlias = "XF", NumberNote* noted = nullptr) {
    // Width and name are taken from the field that will receive the number, so the upper limit
    // follows the table's structure.
    const xbase::Table& receiving = cb.area(alias);
    const std::string field = receiving.fieldDef(fieldHandle).name;
    int width = int(receiving.fieldDef(fieldHandle).length);
    // The highest number the field can hold: a width of 6 gives 999999.
    int64_t last = int64_t(std::pow(10.0, width)) - 1;
    std::optional<int64_t> n;
    try {
        xbase::Table& cnf = cb.area(counterAlias);
        cnf.goTop();
        if (noted) {
            n = common::advanceCounter(
                cnf, counter, last,
                [&](int64_t next) {
                    // The note is written with the number being drawn and titled with the same
                    // zero-padded text that is returned below. It is kept in noted, so the caller
                    // holds it after the draw.
                    noted->note = common::DrawNote::write(noted->folder, noted->journalName, counter, next,
                                                          noted->title(STRZERO(next, receiving, fieldHandle)));
                });
        } else {
            n = common::advanceCounter(cnf, counter, last);
        }
    } catch (const common::CounterExhausted&) {
        // A used-up range becomes an exception naming field, last number, counter and table. It is
        // thus distinct from nullopt, which means that no number was drawn this time.
        throw NumbersExhausted("Die Nummern für " + std::string(field) + " sind aufgebraucht (" + std::to_string(last) +
                               ");der Zähler " + std::string(counter) + " in " +
                               xq::upper(cb.area(counterAlias).path().stem().string()) + " muss geprüft werden.");
    }
    if (!n) return std::nullopt;
    return STRZERO(*n, receiving, fieldHandle);
}

// Leaves the table in the given order and on the record the seek reached. A caller that must not
// disturb the table has to create its KeepPosition before calling.
bool seekIn(xbase::Table& t, std::string_view order, std::string_view key) {
    t.setOrder(order);
    return t.seek(xq::Value(std::string(key)), false);
}

}  // namespace

// Pads with zeros to the field's full length, 42 in a field of 6 becoming "000042", so that the
// numbers sort as text in numerical order.
std::string STRZERO(int64_t number, const xbase::Table& t, int field) {
    return xq::strZero(double(number), int(t.fieldDef(field).length));
}

std::optional<std::string> CNEWAUID(ChainBill& cb) { return drawNumber(cb, "FX_HEAD", "AU", cb.f().au.PO_NO); }
std::optional<std::string> CNEWPOID(ChainBill& cb) { return drawNumber(cb, "FX_POS", "PO", cb.f().po.REC_ID); }
std::optional<std::string> CNEWBROID(ChainBill& cb) { return drawNumber(cb, "BROKER_ID", "BRO", cb.f().bro.id); }
std::optional<std::string> CNEWSHIPID(ChainBill& cb) { return drawNumber(cb, "SHIPADR_ID", "ADR", cb.f().adr.id); }
// Invoices and credit notes count separately, yet both numbers go into INV_NO and share its width.
// Their counters are in CF, whereas the four draws above use XF.
std::optional<std::string> CNEWINVID(ChainBill& cb, bool isCreditNote, NumberNote* noted) {
    return drawNumber(cb, isCreditNote ? common::counter::LASTWBGGS : common::counter::LASTWBGRG, "AU",
                      cb.f().au.INV_NO, "CF", noted);
}

// If found is true, the table must already stand on the record to be locked, and keys are ignored.
// Otherwise a record is appended and its key fields are filled. False means neither worked and
// nothing was written; after true the caller writes, commits and unlocks.
bool lockOrAppend(xbase::Table& t, bool found, std::initializer_list<std::pair<int, std::string_view>> keys) {
    if (found) return common::waitRecordLock(t);
    if (!common::LNETADDREC(t)) return false;
    for (const auto& [field, value] : keys) t.putStr(field, value);
    return true;
}

Rates currentRates(ChainBill& cb) {
    xbase::Table& cf = cb.area("CF");
    cf.goTop();
    return Rates::of(cf, cb.f().cf);
}

// Gives at least 1: an unknown article and a stored 0 both yield 1, while 12 stays 12.
int NGETMINVK(ChainBill& cb, std::string_view artcode) {
    xbase::Table& at = cb.area("AT");
    common::KeepPosition keep(at);
    const ChainArticleFields& f = cb.f().at;
    if (!seekIn(at, "artnr", xq::padr(artcode, at.fieldDef(f.ARTCODE).length))) return 1;
    return std::max(1, int(common::numberAt(at, f.MINVK_FOB)));
}

bool LISAUTOJUNIOR(ChainBill& cb, std::string_view artgrp) {
    xbase::Table& ag = cb.area("AG");
    if (!seekIn(ag, "atgrpneu", xq::padr(artgrp, 3))) return false;
    return common::flagAt(ag, cb.f().ag.AUTOJUNIOR);
}

// The address is used only if it exists and belongs to this customer; an empty number, a miss or
// another customer's address all give the same fallback text.
std::string CGETSHIPADR(ChainBill& cb, std::string_view kdnr, std::string_view adrNo) {
    xbase::Table& adr = cb.area("ADR");
    const common::ChainAddressFields& f = cb.f().adr;
    if (!xq::empty(adrNo) && seekIn(adr, "adr", xq::padr(adrNo, adr.fieldDef(f.id).length)) &&
        common::trimmedAt(adr, f.CUST_ID) == xq::alltrim(kdnr))
        return common::textAt(adr, f.NAME1) + ", " + common::textAt(adr, f.CITY);
    return "same as of customer";
}

std::string CGETBROKER(ChainBill& cb, std::string_view brokerId) {
    xbase::Table& bro = cb.area("BRO");
    const common::ChainAddressFields& f = cb.f().bro;
    size_t width = bro.fieldDef(f.NAME1).length;
    if (xq::empty(brokerId) || !seekIn(bro, "bronr", xq::padr(brokerId, bro.fieldDef(f.id).length)))
        return std::string(width, ' ');
    return bro.str(f.NAME1);
}

std::string CGETKDNAME(ChainBill& cb, std::string_view kdnr) {
    xbase::Table& kd = cb.area("KD");
    common::KeepPosition keep(kd);
    kd.setOrder("xkdnum");
    if (!kd.seek(xq::Value(xq::padr(kdnr, 6)), false)) return "unknown Customer";
    return common::textAt(kd, cb.f().kd.NAME1);
}

std::string CGETLFNAME(ChainBill& cb, std::string_view lfnr) {
    xbase::Table& lf = cb.area("LF");
    const common::SupplierFields& f = cb.f().lf;
    if (xq::empty(lfnr) || !seekIn(lf, "lfnr", xq::padr(lfnr, lf.fieldDef(f.LFNR).length))) return "unknown Supplier";
    return common::textAt(lf, f.NAME1);
}

// A zero is put before the stored supplier, so "12" becomes "012"; "000" stands for an unknown
// article.
std::string CGETARTLFNR(ChainBill& cb, std::string_view artcode) {
    xbase::Table& at = cb.area("AT");
    common::KeepPosition keep(at);
    const ChainArticleFields& f = cb.f().at;
    if (!seekIn(at, "artnr", xq::padr(artcode, at.fieldDef(f.ARTCODE).length))) return "000";
    return "0" + at.str(f.LIEFERANT);
}

std::string CGET_ISN(ChainBill& cb, std::string_view artcode) {
    xbase::Table& at = cb.area("AT");
    common::KeepPosition keep(at);
    const ChainArticleFields& f = cb.f().at;
    if (!seekIn(at, "artnr", xq::padr(artcode, at.fieldDef(f.ARTCODE).length))) return std::string(10, ' ');
    return at.str(f.ARTCODE_US);
}

std::string CGETAUFTXT(ChainBill& cb, std::string_view recId) {
    xbase::Table& tx = cb.area("TX");
    common::KeepPosition keep(tx);
    const common::ChainTextFields& f = cb.f().tx;
    size_t width = tx.fieldDef(f.TEXT).length;
    if (xq::empty(recId) || !seekIn(tx, "ponr", xq::padr(recId, tx.fieldDef(f.REC_ID).length)))
        return std::string(width, ' ');
    return tx.str(f.TEXT);
}

// Only puts the path together; whether the file exists is not checked here.
std::filesystem::path CATTACHFILE(ChainBill& cb, std::string_view name) {
    xbase::Table& cf = cb.area("CF");
    cf.goTop();
    std::string folder = common::trimmedAt(cf, cb.f().cf.ATTACHMENT);
    return common::pickupFolder(folder, cb.paths) / std::string(name);
}

bool LVALIDMAIL(std::string_view text) {
    return text.size() >= 5 && text.find('.') != std::string_view::npos && text.find('@') != std::string_view::npos;
}

// One or two digits count as no number at all: "49" gives an empty text, "491" is kept.
std::string CGETONLYNUMS(std::string_view text) {
    std::string digits = common::CGETONLYNUMS(text);
    return digits.size() <= 2 ? std::string() : digits;
}

bool LVALIDUSTID(std::string_view number, bool placeholder) {
    return common::LVALIDUSTID(number, placeholder, common::VatIdRules::chain());
}

// Stored line feeds are dropped first, so only the markers make line breaks: "a<br>", a line feed
// and "b" show as two lines, not three. The marker is matched in lower case only.
std::string noteForDisplay(std::string_view stored) {
    std::string s;
    for (char c : stored)
        if (c != '\n') s += c;
    std::string out;
    for (size_t i = 0; i < s.size();) {
        if (s.compare(i, 4, "<br>") == 0) {
            out += "\r\n";
            i += 4;
        } else {
            out += s[i++];
        }
    }
    return out;
}

namespace {

// The note field; a memo table without it is named with table and field, never read as an empty
// note nor written nowhere.
int noteField(ChainBill& cb) {
    const int f = cb.f().km.FX_TEXT;
    if (f < 0) throw common::UnknownFieldError(cb.area("KM").alias() + " (" + cb.area("KM").path().filename().string() + ")",
                                               "FX_TEXT");
    return f;
}

}  // namespace

std::string CGETKDINFO(ChainBill& cb, std::string_view kdnr) {
    xbase::Table& km = cb.area("KM");
    // Asked before the seek, so that a table without the field is reported even for a customer who
    // has no note.
    const int f = noteField(cb);
    if (!seekIn(km, "xkdmemo", xq::padr(kdnr, 6))) return {};
    return noteForDisplay(km.memo(f));
}

// A carriage return with its line feed gives one marker, and either of them alone gives one too.
// Markers are needed because noteForDisplay() drops bare line feeds.
std::string noteForStorage(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            out += "<br>";
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The field is checked before a record is locked or appended, so a table without it gains no empty
// record. False means that no record could be had and the text was not stored.
bool SAVEKDINFO(ChainBill& cb, std::string_view kdnr, std::string_view text) {
    xbase::Table& km = cb.area("KM");
    const int f = noteField(cb);
    if (!lockOrAppend(km, seekIn(km, "xkdmemo", xq::padr(kdnr, 6)), {{cb.f().km.KDNR, kdnr}})) return false;
    km.putMemo(f, noteForStorage(text));
    // Written out before the lock is released, so that the next one to lock the record finds the
    // new text.
    km.commit();
    km.unlock();
    return true;
}

}  // namespace xq::chainbill
