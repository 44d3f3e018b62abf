#pragma once
// What the article screen and its pop-ups work with: the desk, the open article tables, the rights
// of the user, the two windows of the screen and the change protocol.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/config.h"
#include "common/desk_fields.h"
#include "common/netlock.h"
#include "common/protocol.h"
#include "console/articles/prices.h"
#include "console/core/desk.h"
#include "platform/xbase/table.h"

namespace xq::articles {

struct ArticleCtx {
    ArticleCtx(desk::Desk& d, xbase::Table& art, xbase::Table& ag) : desk(d), art(art), ag(ag) {}

    desk::Desk& desk;
    xbase::Table& art;
    xbase::Table& ag;
    // The field handles of art and ag, resolved once for the context, when a screen first takes
    // the table (each screen asks for them before it opens a window or writes): a table without a
    // field of its layout throws common::UnknownFieldError naming table and field.
    const common::ArticleFields& artf() const {
        if (!artHandles) artHandles.emplace(art);
        return *artHandles;
    }
    const common::ArticleGroupFields& agf() const {
        if (!agHandles) agHandles.emplace(ag);
        return *agHandles;
    }
    mutable std::optional<common::ArticleFields> artHandles;
    mutable std::optional<common::ArticleGroupFields> agHandles;
    xbase::Table* lf = nullptr;
    xbase::Table* vkf = nullptr;
    xbase::Table* dlrDef = nullptr;
    xbase::Table* dlrRab = nullptr;
    common::UserRights rights;
    int dataWin = 0;        // window handles of the article screen (0: none open)
    int numberWin = 0;
    SalesRates rates;
    common::LockUi* ui = &common::lockUi();
    common::ChangeProtocol* protocol = nullptr;   // stock journal and China sync; may be null
    std::string streetTypeId;                     // REC_ID of the street-price type in dlr_def
    std::string gs1Prefix;

    // The box of actions another module provides later.
    std::function<void()> notAvailable;
    void message(std::string_view text) const;
};

}  // namespace xq::articles
