#pragma once
// Small data folders for the article tests: a temporary folder with article, group, supplier and
// factor tables made in code, removed afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/records_testsupport.h"
#include "console/articles/article_context.h"
#include "console/core/buildprofile.h"
#include "console/core/desk.h"
#include "platform/textui/peek_backend_testsupport.h"
#include "platform/values/temp_folder_testsupport.h"
#include "platform/xbase/session.h"

namespace xq::articles::testing {

using TempFolder = xq::testkit::TempFolder;

// Creates empty artikel, atgrpneu (with index atgrpneu on artgrp), VKFAKTOR (index vkfaktor),
// liefer (index lfnr on lfnr as the second order), dlr_def and dlr_rab in `dir`.
void createArticleTables(const std::filesystem::path& dir);

// Opens them in the session under ART, AG, VKF, LF, DLR_DEF, DLR_RAB with the orders the
// article screen expects (ART: artnr on artcode, atgrplf on artgrp + lieferant as order 3).
void openArticleTables(xbase::Session& s, const std::filesystem::path& dir);

// Appends a group (number, name) with a range; returns its record number.
uint32_t addGroup(xbase::Table& ag, const std::string& number, const std::string& name, long von = 0, long bis = 0,
                  long last = 0, bool hasMbox = false);
// Appends an article (code, group) and leaves it current; the caller sets further fields under the
// lock it still holds and calls unlock().
uint32_t addArticle(xbase::Table& art, const std::string& code, const std::string& group);

// A table of a build's catalogue in its data set below `root`: created empty from its layout when
// missing, and opened in the session with every index of the entry (built when missing).
xbase::Table& catalogueTable(xbase::Session& s, const std::filesystem::path& root, const std::string& program,
                             const std::string& table, const std::string& alias = {});
// Appends a record from a field list (common test support).
using common::testing::addRecord;
using common::testing::FieldValues;
// The ARTNR values of every record of a table file, in record order (deleted records left out).
std::vector<std::string> codesIn(const std::filesystem::path& file, const char* field = "ARTNR");

// The home build's desk on the in-memory screen (a peeking keyboard) over a temporary folder.
class ArticleDeskTest : public ::testing::Test {
protected:
    // Creates the article tables in the folder and opens them on the desk.
    void openArticleDesk();
    // The desk's street type and its DLR_DEF record (REC_ID "1").
    void addStreetType(const std::string& type);

    TempFolder dir;
    tui::testing::PeekBackend dev;
    tui::Screen s{dev};
    desk::Desk d{*desk::buildProfile("deskhome"), s};
};

// The price screens' desk: user MKL on 17.12.2026, data in the folder, one article GIT-100 of group
// 010 "Gitarren" (no UK sales) with the given prices, its context `ctx` (rates 1.5, 0.9, 25, 4.3, 30)
// and `other`, the article file as another desk sees it.
class PricedArticleTest : public ArticleDeskTest {
protected:
    using Prices = std::initializer_list<std::pair<const char*, double>>;
    // Call under ASSERT_NO_FATAL_FAILURE; `autoJunior` sets the group's AUTOJUNIOR.
    void openPricedArticle(Prices prices, bool autoJunior = false);
    xbase::Table& art() { return d.session.area("ART"); }
    // A numeric field of the article as stored.
    double stored(const char* field);

    std::unique_ptr<ArticleCtx> ctx;
    std::unique_ptr<xbase::Table> other;
    uint32_t rec = 0;
};

}  // namespace xq::articles::testing
