#pragma once
// The small booking the journal's tests run over: a stock table of three articles (A1 10, A2 5,
// A3 1, each "frei") and a book table, the steps that take from, mark and remove them, the two
// tables opened for a run, and their records as text.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/intentjournal.h"
#include "platform/values/temp_folder_testsupport.h"
#include "platform/values/text.h"
#include "platform/xbase/table.h"

namespace xq::common::testing {

class StockBookTest : public ::testing::Test {
protected:
    explicit StockBookTest(const char* folder) : dir{folder} {}

    void SetUp() override {
        xbase::Table::create(dir / "stock", "KEY,C,6,0;QTY,N,8,2;TXT,C,10,0");
        xbase::Table::create(dir / "book", "KEY,C,6,0;AMOUNT,N,10,2;OLD,N,8,2;NEW,N,8,2");
        auto t = xbase::Table::open(dir / "stock");
        for (auto [k, q] : {std::pair{"A1", 10.0}, {"A2", 5.0}, {"A3", 1.0}}) {
            t->append();
            t->putStr(t->field("KEY"), k);
            t->putNum(t->field("QTY"), q);
            t->putStr(t->field("TXT"), "frei");
            t->unlock();
        }
    }
    void TearDown() override {
        setJournalSeam({});
        setJournalWriteSeam({});
        setJournalSyncSeam({});
    }

    // The stock of A1 taken by `qty`.
    static JournalStep take(double qty) {
        JournalStep s;
        s.kind = StepKind::Update;
        s.table = "stock";
        s.recno = 1;
        s.key = {{"KEY", "A1"}};
        s.changes = {{"QTY", true, qty, ""}};
        s.label = "Bestand A1";
        return s;
    }
    // A2 marked "gebucht", expected "frei".
    static JournalStep mark() {
        JournalStep s;
        s.kind = StepKind::Update;
        s.table = "stock";
        s.recno = 2;
        s.key = {{"KEY", "A2"}};
        s.changes = {{"TXT", false, 0, "gebucht"}};
        s.expect = {{"TXT", "frei"}};
        s.label = "A2";
        return s;
    }
    // A3 removed.
    static JournalStep gone() {
        JournalStep s;
        s.kind = StepKind::Delete;
        s.table = "stock";
        s.recno = 3;
        s.key = {{"KEY", "A3"}};
        s.label = "A3";
        return s;
    }

    struct Tables {
        std::unique_ptr<xbase::Table> stock, book;
        explicit Tables(const std::filesystem::path& dir)
            : stock(xbase::Table::open(dir / "stock")), book(xbase::Table::open(dir / "book")) {}
        TableResolver resolver() {
            return [this](const std::string& n) -> xbase::Table* {
                if (n == "stock") return stock.get();
                if (n == "book") return book.get();
                return nullptr;
            };
        }
    };

    // Every record of a table, its fields trimmed and each followed by "|"; deleted ones left out.
    std::vector<std::string> rows(const std::string& table) {
        auto t = xbase::Table::open(dir / table);
        std::vector<std::string> out;
        for (t->goTop(); !t->eof(); t->skip()) {
            std::string row;
            for (int f = 0; f < t->fieldCount(); ++f) row += xq::alltrim(t->str(f)) + "|";
            out.push_back(row);
        }
        return out;
    }
    // The tables as the set-up left them.
    void expectTablesUntouched() {
        EXPECT_EQ(rows("stock"), (std::vector<std::string>{"A1|10.00|frei|", "A2|5.00|frei|", "A3|1.00|frei|"}));
        EXPECT_TRUE(rows("book").empty());
    }

    testkit::TempFolder dir;
};

}  // namespace xq::common::testing
