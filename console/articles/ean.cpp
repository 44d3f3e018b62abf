#include "console/articles/ean.h"

#include <algorithm>
#include <cctype>

#include "common/fields.h"
#include "common/keepposition.h"
#include "platform/values/number.h"
#include "platform/values/text.h"

namespace xq::articles {

const settings::Setting kGs1Prefix{"articles", "gs1_prefix", "",
                                   "company GS1 prefix of new EAN codes: exactly 7 digits (empty: no codes are issued)"};

namespace {

using common::KeepPosition;

bool allDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

int eanCheckDigit(std::string_view digits) {
    if (!allDigits(digits)) return -1;
    int sum = 0, weight = 3;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        sum += (*it - '0') * weight;
        weight = weight == 3 ? 1 : 3;
    }
    return (10 - sum % 10) % 10;
}

std::string CMACHEAN(std::string_view digits) {
    int check = eanCheckDigit(digits);
    if (check < 0) return std::string(digits);
    return std::string(digits) + char('0' + check);
}

bool isValidEan13(std::string_view code) {
    return code.size() == 13 && allDigits(code) && eanCheckDigit(code.substr(0, 12)) == code[12] - '0';
}

bool isValidCompanyPrefix(std::string_view prefix) { return prefix.size() == 7 && allDigits(prefix); }

std::optional<std::string> companyPrefix(const settings::Settings& s) {
    std::string p = xq::alltrim(s.str(kGs1Prefix));
    if (!isValidCompanyPrefix(p)) return std::nullopt;
    return p;
}

std::optional<long> nextEanNumber(long eanVon, long eanBis, long eanLast) {
    if (eanVon <= 0 || eanBis <= 0) return std::nullopt;
    long next = std::max(eanLast + 1, eanVon);
    if (next > eanBis || next > 99999) return std::nullopt;
    return next;
}

EanLastDecision decideEanLast(bool userChanged, long typed, long storedNow) {
    EanLastDecision d;
    if (!userChanged) return d;
    if (typed < storedNow) {
        d.raised = true;
        d.store = storedNow;
    } else {
        d.store = typed;
    }
    return d;
}

std::string CNEWEAN(EanContext& ctx, std::string_view group, bool masterBox) {
    const std::string none(kEanWidth, ' ');
    xbase::Table& ag = ctx.ag;
    const common::FieldResolver f(ag);
    const int fMbox = f("HAS_MBOX"), fVon = f("EANVON"), fBis = f("EANBIS"), fLast = f("EANLAST");
    KeepPosition keep(ag);
    ag.setOrder(ctx.groupOrder);
    if (!ag.seek(Value(std::string(group)))) return none;
    if (masterBox && !ag.logical(fMbox)) return " ";
    if (ag.num(fVon) <= 0 || ag.num(fBis) <= 0) return none;
    auto say = [&](const std::string& text) {
        if (ctx.message) ctx.message(text);
    };
    if (!isValidCompanyPrefix(ctx.prefix)) {
        say("Es ist kein gültiges GS1-Firmenpräfix (7 Ziffern) eingestellt;Es kann keine neue EAN-Nr. vergeben werden !!!;");
        return none;
    }
    // The lock re-reads the record: the range and the last number are taken as they are now.
    common::TableLock lock = common::heldWaitingLock(ag, ctx.ui);
    if (!lock) return none;
    auto next = nextEanNumber(long(ag.num(fVon)), long(ag.num(fBis)), long(ag.num(fLast)));
    if (!next) {
        lock.release();
        if (ag.num(fVon) > 0 && ag.num(fBis) > 0)
            say("für diese Artikelgruppe ist der EAN-Nummernkreis dicht;Es kann keine neue EAN-Nr. vergeben werden !!!;");
        return none;
    }
    ag.putNum(fLast, double(*next));
    lock.release();
    return CMACHEAN(ctx.prefix + xq::strZero(double(*next), 5));
}

}  // namespace xq::articles
