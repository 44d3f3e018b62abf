#pragma once
// Small data folders for the article tests: a temporary folder with article, group, supplier and
// factor tables made in code, removed afterwards.
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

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
// Appends a record of text values (N, L "T"/"F" and D "yyyymmdd" converted) and releases it.
using FieldValues = std::initializer_list<std::pair<const char*, const char*>>;
void addRecord(xbase::Table& t, FieldValues values);
// The ARTNR values of every record of a table file, in record order (deleted records left out).
std::vector<std::string> codesIn(const std::filesystem::path& file, const char* field = "ARTNR");

}  // namespace xq::articles::testing
