#include "console/articles/article_lookup.h"

#include "common/desk_fields.h"
#include "common/fields.h"
#include "common/keepposition.h"
#include "common/orders.h"
#include "platform/values/number.h"
#include "platform/values/text.h"

namespace xq::articles {

namespace {

using common::KeepPosition;

}  // namespace

std::string GETATGRPNAME(xbase::Table& ag, std::string_view group, int groupOrder) {
    const int fName = common::ArticleGroupFields(ag).NAME;
    ag.setOrder(groupOrder);
    if (!ag.seek(Value(std::string(group)))) return "unbekannt   ";
    return ag.str(fName);
}

std::string CGETLFNAME(xbase::Table& lf, std::string_view shortNumber, int numberOrder) {
    KeepPosition keep(lf);
    const common::FieldResolver f(lf);
    const int fNr = f("LFNR"), fName = f("NAME1");
    size_t width = lf.fieldDef(fNr).length;
    std::string key = xq::padl(xq::alltrim(shortNumber), width, '0');
    lf.setOrder(numberOrder);
    if (!lf.seek(Value(key))) return xq::padr("Lieferant unbekannt", 22);
    std::string name = lf.str(fName);
    std::string cut = xq::utf8Left(name, 22);
    return cut + std::string(22 - xq::utf8Length(cut), ' ');
}

double salesFactor(xbase::Table& ag, xbase::Table* vkf, std::string_view artcode, std::string_view group,
                   const std::function<void(const std::string&)>& message) {
    double factor = 0;
    const int fFactor = common::ArticleGroupFields(ag).VK_FAKTOR;
    std::optional<common::FieldResolver> v;
    if (vkf) v.emplace(*vkf);
    const int fCode = v ? (*v)("ARTCODE") : -1, fVkFactor = v ? (*v)("VKFAKTOR") : -1;
    ag.setOrder(common::orders::AG_GROUP);
    if (ag.seek(Value(std::string(group)))) {
        factor = ag.num(fFactor);
    } else if (message) {
        message(xq::trim(artcode) + "  -  ArtGrp '" + std::string(group) + "' nicht gefunden!");
    }
    if (vkf) {
        KeepPosition keep(*vkf);
        vkf->setOrder(common::orders::VKF_CODE);
        if (vkf->seek(Value(std::string(artcode)))) {
            // The factor table holds full codes: only an exact hit counts.
            if (xq::trim(vkf->str(fCode)) == xq::trim(artcode)) factor = vkf->num(fVkFactor);
        }
    }
    return factor;
}

std::optional<std::string> streetTypeId(xbase::Table& dlrDef, std::string_view type) {
    KeepPosition keep(dlrDef);
    const common::FieldResolver f(dlrDef);
    const int fTyp = f("TYP"), fId = f("REC_ID");
    std::string want = xq::trim(type);
    if (dlrDef.setOrder("dlr_typ")) {
        dlrDef.seek(Value(want), true);
        for (; !dlrDef.eof(); dlrDef.skip()) {
            std::string typ = xq::trim(dlrDef.str(fTyp));
            if (typ == want) return std::string(dlrDef.raw(fId));
            if (typ.compare(0, want.size(), want) != 0) break;
        }
        return std::nullopt;
    }
    for (dlrDef.setOrder(common::orders::NATURAL), dlrDef.goTop(); !dlrDef.eof(); dlrDef.skip())
        if (xq::trim(dlrDef.str(fTyp)) == want) return std::string(dlrDef.raw(fId));
    return std::nullopt;
}

std::string streetTypeMissingMessage(std::string_view type) {
    return "'" + std::string(type) + "' als Kd-Vereinb. in DLR_DEF.DBF nicht gefunden!";
}

double streetDiscount(xbase::Table& dlrRab, std::string_view typeId, std::string_view group) {
    KeepPosition keep(dlrRab);
    const int fDiscount = common::FieldResolver(dlrRab)("DISCOUNT");
    if (!dlrRab.setOrder("artgrp")) return 0;
    std::string key = std::string(typeId) + std::string(group);
    if (!dlrRab.seekRaw(key)) return 0;
    return dlrRab.num(fDiscount);
}

bool stockMarker(double meldBest, double aktBestand, double expStock, double suppBo) {
    return meldBest > 0 && aktBestand + expStock + suppBo < meldBest;
}

bool stockAlarmField(double meldBest, double aktBestand, double expStock, double suppBo) {
    return meldBest > 0 && aktBestand + expStock + suppBo <= meldBest;
}

double freeQuantity(const xbase::Table& art) {
    const common::ArticleFields f(art);
    double bo = 0;
    for (int counter : {f.ANZ_BO_GER, f.ANZ_BO_EXP, f.ANZ_BO_UK, f.ANZ_BO_CZ, f.ANZ_BO_PL, f.ANZ_BO_BE})
        bo += art.num(counter);
    return art.num(f.AKTBESTAND) + art.num(f.SUPPBO) - bo;
}

TitleInput titleInput(const xbase::Table& art, bool hasSeller) {
    const common::ArticleFields f(art);
    TitleInput in;
    in.is4Prod = art.logical(f.IS4PROD);
    in.auslauf = art.logical(f.AUSLAUF);
    in.qtyRabatt = art.logical(f.QTY_RABATT);
    in.ltd = art.logical(f.LTD);
    in.vkLockGer = art.logical(f.VKLOCKGER);
    in.vkLockExp = art.logical(f.VKLOCKEXP);
    in.hasSeller = hasSeller;
    in.free = freeQuantity(art);
    return in;
}

std::vector<TitlePart> statusTitle(const TitleInput& in, std::string_view mode) {
    std::vector<TitlePart> parts;
    parts.push_back(in.is4Prod ? TitlePart{" Produktions-Artikel", "gr+/n"} : TitlePart{" Vertriebs-Artikel", "n/gr*"});
    if (in.auslauf && !in.qtyRabatt)
        parts.insert(parts.begin(), {" !!! Kein Mengenrabatt / Auslauf -", "n/r*"});
    else if (in.auslauf)
        parts.insert(parts.begin(), {" !!! Auslauf -", "n/r*"});
    else if (!in.qtyRabatt)
        parts.insert(parts.begin(), {" !!! Kein Mengenrabatt -", "n/r*"});
    if (in.hasSeller && in.ltd && in.auslauf && in.free > 0)
        parts = {{" LTD-Artikel auf Auslauf NUR noch " + xq::alltrim(xq::str(in.free, 10, 0)) + " Stk", "n/r*"}};
    if ((mode == "DE" && in.vkLockGer) || (mode == "XP" && in.vkLockExp))
        parts.insert(parts.begin(), {" VK-Sperre !!! ", "w+/r*"});
    return parts;
}

}  // namespace xq::articles
