#pragma once
// The parts-list data of bomkeeper: its four tables (models, part types, parts-list lines, parts
// suppliers), the article choice in the order of the lower-case article code, and the changes the
// windows make.
//
// The index files of the four tables are shared with the other copies of the program: a start
// builds a missing file or tag only (under the table's file lock, looking again once it holds the
// lock) and never deletes one, so a copy that has them open keeps working on the same files. The
// article order is a list in memory; no index file is written beside the shared article table.
//
// Changes: appends through NETADDREC, changes of existing records under the waiting record lock,
// both released right after the write. Functions that change something return true when they did.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bomkeeper/bomfields.h"
#include "common/catalogue.h"
#include "platform/xbase/session.h"
#include "platform/xbase/table.h"

namespace xq::bomkeeper {

// One article of the article choice, in the order of lower( ARTCODE ).
struct ArticleEntry {
    std::string key;      // lower-case code, trailing blanks removed
    std::string code;     // ARTCODE as stored (trimmed)
    std::string descr;    // BEZ
    std::string group;    // ARTGRP
};

// A parts-list line as the windows edit it.
struct PartLine {
    std::string model, part, artnr, supNo, artnrL, supNoL;
    double qty = 0, qtyL = 0;
};

struct Supplier {
    std::string lfnr, name1, name2;
};

class PartsBook {
public:
    // `folder`: the working folder (the data root); `userCode`: the user's code (names nothing on
    // disk here, kept for the workbook file names).
    PartsBook(std::filesystem::path folder, std::string userCode);
    ~PartsBook();

    // Opens the tables (creating the part types and the parts-list table when missing, building a
    // missing index or tag) and reads the article order. On failure: false, `error()` says why.
    bool LDBINIT();
    const std::string& error() const { return error_; }
    void close();

    xbase::Session& session() { return s_; }
    xbase::Table& models() { return *inst_; }
    xbase::Table& lines() { return *lst_; }
    xbase::Table& parts() { return *parts_; }
    xbase::Table& suppliers() { return *supl_; }
    // The field handles of the open tables (set by LDBINIT while the tables are open).
    const BomTables& fields() const { return *f_; }
    const std::filesystem::path& folder() const { return folder_; }
    const std::string& userCode() const { return user_; }

    // ---- articles -------------------------------------------------------------------------------------
    const std::vector<ArticleEntry>& articles() const { return articles_; }
    // The first article whose lower-case code starts with the lower-cased prefix (soft seek): the
    // position of the next higher one when none does; articles().size() at the end.
    size_t seekArticle(std::string_view prefix) const;
    // ARTGRP of the article with this code (ignoring case); "" when there is none.
    std::string CGETARTGRP(std::string_view article) const;

    // ---- models ---------------------------------------------------------------------------------------
    // The current model (empty when the table is empty or at its end).
    std::string currentModel();
    // Refused (false, *why the message) when the code is empty or exists already.
    bool addModel(const std::string& code, const std::string& descr, std::string* why = nullptr);
    bool editModel(const std::string& descr);     // the current model
    bool deleteModel();                            // the current model and its lines
    // The lines of a model in part order, with their record numbers.
    std::vector<std::pair<uint32_t, PartLine>> modelLines(const std::string& model);

    // ---- parts-list lines -------------------------------------------------------------------------------
    bool LHASPARTALREADY(const std::string& model, const std::string& part);
    std::vector<std::string> AGETPOSSIBLEPARTS();
    // Appends a line for line.model; refused (false, *why) when the model has that part type.
    bool addLine(const PartLine& line, std::string* why = nullptr);
    bool editLine(uint32_t recno, const PartLine& line);
    bool deleteLine(uint32_t recno);

    // ---- part types --------------------------------------------------------------------------------------
    std::string CGETNEWPARTNR();
    std::string CGETPARTDESCR(const std::string& part);
    // Appends a part type with the next number, found under the table's file lock; the number, or
    // empty when refused (empty description) or given up.
    std::string addPartType(const std::string& descr);
    bool editPartType(uint32_t recno, const std::string& descr);
    // Deletes the part type and, among the lines of `currentModel`, those of that part type.
    bool deletePartType(uint32_t recno, const std::string& currentModel);

    // ---- suppliers --------------------------------------------------------------------------------------
    // New supplier: refused (false, *why) when the number is empty, exists already, or NAME1 is
    // empty. Change: the record `recno`; its number may change only to one not yet taken.
    bool saveSupplier(std::optional<uint32_t> recno, const Supplier& s, std::string* why = nullptr);
    bool deleteSupplier(uint32_t recno);
    std::optional<Supplier> supplier(const std::string& lfnr);
    std::string CGETSUPNAM(const std::string& lfnr);

private:
    bool openAll();
    void readArticles();

    std::filesystem::path folder_;
    std::string user_;
    std::string error_;
    xbase::Session s_;
    xbase::Table* inst_ = nullptr;
    xbase::Table* parts_ = nullptr;
    xbase::Table* lst_ = nullptr;
    xbase::Table* supl_ = nullptr;
    std::shared_ptr<const BomTables> f_;
    std::vector<ArticleEntry> articles_;
};

// The catalogue entry of a table of the program.
const common::TableDef& tableDef(std::string_view table);

// "PPP - description" of a part type line in the choice.
std::string partChoice(const std::string& part, const std::string& descr);

}  // namespace xq::bomkeeper
