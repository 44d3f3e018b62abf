// Compiling: errors that name the text, result types, what an expression depends on, handles,
// threads, and texts that must fail cleanly instead of crashing.
#include "platform/xbase/expr.h"

#include <gtest/gtest.h>

#include "platform/xbase/expr_testsupport.h"

namespace xq::xbase {
namespace {

using namespace exprtest;

TEST_F(ExprEval, SyntaxErrorsNameTheTextAndTheColumn) {
    checkErrors({
        {"kdnr = ", "expression \"kdnr = \" : unexpected end at column 8"},
        {"kdnr = = 1", "expression \"kdnr = = 1\" : unexpected \"=\" at column 8"},
        {"(kdnr", "expression \"(kdnr\" : unexpected end at column 6"},
        {"kdnr)", "expression \"kdnr)\" : unexpected \")\" at column 5"},
        {"'abc", "expression \"'abc\" : unterminated string at column 1"},
        {"kdnr .xor. plz", "expression \"kdnr .xor. plz\" : unexpected \".\" at column 6"},
        {"&cFilter", "expression \"&cFilter\" : macro expansion (&) is not supported at column 1"},
        {"", "expression \"\" : empty expression"},
        {"  ", "expression \"  \" : empty expression"},
        {"upper(name", "expression \"upper(name\" : unexpected end at column 11"},
        {"upper(name,)", "expression \"upper(name,)\" : unexpected \")\" at column 12"},
        {"kd->", "expression \"kd->\" : unexpected end at column 5"},
        {"1 2", "expression \"1 2\" : unexpected \"2\" at column 3"},
        {"name @ 1", "expression \"name @ 1\" : unexpected \"@\" at column 6"},
    });
}

TEST_F(ExprEval, UnknownNamesAndTypeErrors) {
    checkErrors({
        {"kdnrx", "expression \"kdnrx\" : unknown field \"kdnrx\" at column 1"},
        {"kd->nix + kdnr", "expression \"kd->nix + kdnr\" : unknown field \"kd->nix\" at column 5"},
        {"art->artnr", "expression \"art->artnr\" : unknown field \"art->artnr\" at column 6"},
        {"m->nix", "expression \"m->nix\" : unknown variable \"nix\" at column 4"},
        {"file('x.dbf')", "expression \"file('x.dbf')\" : unknown function \"file\" at column 1"},
        {"run('rm')", "expression \"run('rm')\" : unknown function \"run\" at column 1"},
        {"kdnr + 1", "expression \"kdnr + 1\" : type mismatch for \"+\": character and numeric at column 6"},
        {"vertr = '3'", "expression \"vertr = '3'\" : type mismatch for \"=\": numeric and character at column 7"},
        {"!kdnr", "expression \"!kdnr\" : type mismatch for \".NOT.\": character at column 1"},
        {"kdsperre .AND. 1", "expression \"kdsperre .AND. 1\" : type mismatch for \".AND.\": logical and numeric at column 10"},
        {"-kdnr", "expression \"-kdnr\" : type mismatch for unary \"-\": character at column 1"},
        {"vertr $ 'abc'", "expression \"vertr $ 'abc'\" : type mismatch for \"$\": numeric and character at column 7"},
        {"upper(vertr)", "expression \"upper(vertr)\" : argument 1 of upper() must be character, not numeric at column 1"},
        {"substr(kdnr)", "expression \"substr(kdnr)\" : wrong number of arguments for substr() at column 1"},
        {"deleted(1)", "expression \"deleted(1)\" : wrong number of arguments for deleted() at column 1"},
        {"datum * 2", "expression \"datum * 2\" : type mismatch for \"*\": date and numeric at column 7"},
        {"datum + datum", "expression \"datum + datum\" : type mismatch for \"+\": date and date at column 7"},
        {"max(kdnr, 'a')", "expression \"max(kdnr, 'a')\" : max() takes numbers or dates at column 1"},
        {"twice(1) + 'x'", "expression \"twice(1) + 'x'\" : type mismatch for \"+\" at column 10: numeric and character"},
    });
}

TEST_F(ExprEval, AbbreviationsNeedFourLetters) {
    EXPECT_EQ(run("uppe(name)"), "C:\"MEIER     \"");
    EXPECT_EQ(run("allt(name)"), "C:\"Meier\"");
    EXPECT_EQ(run("TRANSFO(vertr, '99')"), "C:\" 3\"");
    EXPECT_EQ(error("upp(name)"), "expression \"upp(name)\" : unknown function \"upp\" at column 1");
    EXPECT_EQ(error("uppers(name)"), "expression \"uppers(name)\" : unknown function \"uppers\" at column 1");
}

TEST_F(ExprEval, LogicalEvaluationOfFilters) {
    Expr e = Expr::compile("kdnr = \"12345\" .AND. !empty(fakt_nr)", binder);
    kd.set("FAKT_NR", "R00001");
    EXPECT_TRUE(e.evalLogical(ctx));
    kd.set("FAKT_NR", "");
    EXPECT_FALSE(e.evalLogical(ctx));
    kd.set("KDNR", "54321");
    kd.set("FAKT_NR", "R00001");
    EXPECT_FALSE(e.evalLogical(ctx));

    Expr key = Expr::compile("kdnr", binder);
    EXPECT_THROW(key.evalLogical(ctx), ExprError);
    Expr native = Expr::compile("twice(1)", binder);
    EXPECT_THROW(native.evalLogical(ctx), ExprError);
}

TEST_F(ExprEval, ResultTypeLengthAndFields) {
    struct R {
        const char* expr;
        Value::Type type;
        size_t length;
    };
    for (const R& r : std::vector<R>{
             {"kdnr", Value::Type::Character, 6},
             {"padr( trim( vorwahl ) + trim( telefon ), 16 )", Value::Type::Character, 16},
             {"str(vertr, 1)+plz", Value::Type::Character, 6},
             {"upper( sec->name + sec->vorname )", Value::Type::Character, 18},
             {"dtos(datum)+substr(timest_ang,10,8)", Value::Type::Character, 0},
             {"kdnr + DtoS( datum )", Value::Type::Character, 14},
             {"trim(name)", Value::Type::Character, 0},
             {"umsatz", Value::Type::Numeric, 12},
             {"datum", Value::Type::Date, 8},
             {"!deleted()", Value::Type::Logical, 1},
             {"lDistribArea()", Value::Type::Nil, 0},
         }) {
        const Expr e = Expr::compile(r.expr, binder);
        EXPECT_EQ(e.resultType(), r.type) << r.expr;
        EXPECT_EQ(e.resultLength(), r.length) << r.expr;
        EXPECT_EQ(e.text(), r.expr);
    }
    const Expr e = Expr::compile("upper( sec->name + name ) + kd->name + dtos(datum)", binder);
    ASSERT_EQ(e.fieldsUsed().size(), 3u);
    EXPECT_EQ(e.fieldsUsed()[0].area, 1);
    EXPECT_EQ(e.fieldsUsed()[0].def.name, "NAME");
    EXPECT_EQ(e.fieldsUsed()[1].area, 0);
    EXPECT_EQ(e.fieldsUsed()[1].def.name, "NAME");
    EXPECT_EQ(e.fieldsUsed()[2].def.name, "DATUM");
}

TEST_F(ExprEval, WhatDependsOnMoreThanTheRecord) {
    struct D {
        const char* expr;
        bool session;
    };
    for (const D& d : std::vector<D>{
             {"kdnr", false},
             {"upper( name ) + dtos( datum )", false},
             {"str( vertr, 1 ) + padr( trim( vorwahl ), 8 )", false},
             {"kdnr == '12345' .AND. 'x' $ name .AND. umsatz > 0", false},
             {"!deleted() .AND. datum < stod( '20240101' ) .AND. recno() > 1", false},
             {"iif( kdsperre, left( plz, 2 ), '  ' )", false},
             {"dtoc( datum )", true},              // the date format
             {"ctod( substr( timest_ang, 1, 8 ) )", true},
             {"padr( datum, 10 )", true},          // a date padded to text goes through dtoc()
             {"transform( umsatz, '999.99' )", true},
             {"datum > date() - 30", true},        // today
             {"name = 'Mei'", true},               // SET EXACT
             {"name <> 'Meier'", true},
             {"name < 'N'", true},
             {"lDistribArea()", true},             // a native function
             {"nSalesArea", true},                 // a memory variable
             {"upper( sec->name )", true},         // another work area
         }) {
        EXPECT_EQ(Expr::compile(d.expr, binder).dependsOnSession(), d.session) << d.expr;
    }
    EXPECT_FALSE(Expr().dependsOnSession());
}

TEST_F(ExprEval, EmptyHandleAndMoves) {
    Expr none;
    EXPECT_FALSE(none.valid());
    EXPECT_EQ(none.text(), "");
    EXPECT_TRUE(none.fieldsUsed().empty());
    EXPECT_TRUE(none.eval(ctx).isNil());
    Expr a = Expr::compile("kdnr", binder);
    Expr b = std::move(a);
    EXPECT_TRUE(b.valid());
    EXPECT_EQ(show(b.eval(ctx)), "C:\"12345 \"");
}

TEST_F(ExprEval, ResultsDoNotDependOnEarlierEvaluations) {
    Expr e = Expr::compile("upper(trim(name)) + '|' + padl(kdnr, 8)", binder);
    EXPECT_EQ(show(e.eval(ctx)), "C:\"MEIER|  12345 \"");
    kd.set("NAME", "Schmidt-Rottluff");
    kd.set("KDNR", "1");
    EXPECT_EQ(show(e.eval(ctx)), "C:\"SCHMIDT-RO|  1     \"");
    kd.set("NAME", "");
    EXPECT_EQ(show(e.eval(ctx)), "C:\"|  1     \"");
}

TEST_F(ExprEval, EvaluationIntoAValueReusesItsString) {
    const Expr key = Expr::compile("padr( trim( vorwahl ) + trim( telefon ), 16 )", binder);
    Value out(std::string(64, 'x'));
    const char* storage = out.str().data();
    key.eval(ctx, out);
    EXPECT_EQ(show(out), "C:\"021112 34 5     \"");
    EXPECT_EQ(out.str().data(), storage);   // same buffer: no allocation per key
    const Expr num = Expr::compile("umsatz", binder);
    num.eval(ctx, out);
    EXPECT_EQ(show(out), "N:1234.5");
    key.eval(ctx, out);
    EXPECT_EQ(show(out), "C:\"021112 34 5     \"");
    Expr none;
    none.eval(ctx, out);
    EXPECT_TRUE(out.isNil());
}

TEST_F(ExprEval, NestedEvaluationFromANativeFunction) {
    // A native that evaluates another expression while the outer one holds scratch buffers.
    const Expr inner = Expr::compile("upper(vorname) + '!'", binder);
    struct NestBinder final : ExprBinder {
        const ExprBinder* base;
        NativeFunction fn;
        std::optional<FieldRef> field(std::string_view a, std::string_view n) const override { return base->field(a, n); }
        const NativeFunction* native(std::string_view name) const override { return name == "inner" ? &fn : nullptr; }
    } nb;
    nb.base = &binder;
    nb.fn = [&inner](const EvalContext& c, std::span<const Value>) { return inner.eval(c); };
    const Expr outer = Expr::compile("lower(name) + inner() + trim(kdnr)", nb);
    EXPECT_EQ(show(outer.eval(ctx)), "C:\"meier     HANS    !12345\"");
}

TEST_F(ExprEval, EvaluationFromSeveralThreads) {
    const Expr e = Expr::compile("upper(trim(name) + vorname) + str(vertr, 3)", binder);
    std::vector<std::thread> threads;
    std::vector<int> bad(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i)
                if (show(e.eval(ctx)) != "C:\"MEIERHANS      3\"") ++bad[static_cast<size_t>(t)];
        });
    }
    for (auto& th : threads) th.join();
    for (int b : bad) EXPECT_EQ(b, 0);
}

TEST_F(ExprEval, DeepNestingIsRefusedNotACrash) {
    const std::string deep = std::string(5000, '(') + "1" + std::string(5000, ')');
    EXPECT_NE(error(deep).find("nested too deeply"), std::string::npos);
    const std::string nots(5000, '!');
    EXPECT_NE(error(nots + "kdsperre").find("nested too deeply"), std::string::npos);
    EXPECT_EQ(run(std::string(50, '(') + "vertr" + std::string(50, ')')), "N:3");
    // long chains of one operator make deep trees without deep parsing
    std::string chain = "1";
    for (int i = 0; i < 5000; ++i) chain += "+1";
    EXPECT_NE(error(chain).find("nested too deeply"), std::string::npos);
    std::string ands = "kdsperre";
    for (int i = 0; i < 5000; ++i) ands += " .AND. kdsperre";
    EXPECT_NE(error(ands).find("nested too deeply"), std::string::npos);
    chain = "1";
    for (int i = 0; i < 500; ++i) chain += "+1";
    EXPECT_EQ(run(chain), "N:501");
}

// Texts from index headers written by other programs are outside input: whatever they hold, the
// evaluator answers with a value or an ExprError, never with a crash.
TEST_F(ExprEval, ArbitraryTextsCompileOrFailCleanly) {
    static const char* const pieces[] = {
        "kdnr", "vertr", "umsatz", "datum", "leer", "kdsperre", "notiz", "cnt", "stamp", "sec->name", "field->plz",
        "kd->", "m->", "nSalesArea", "lDistribArea()", "twice(", "upper(", "substr(", "padr(", "str(", "iif(",
        "dtos(", "ctod(", "val(", "transform(", "max(", "replicate(", "space(", "empty(", "at(", "(", ")", ",",
        "+", "-", "*", "/", "%", "^", "**", "=", "==", "<>", "#", "!=", "<", "<=", ">", ">=", "$", "!", ".NOT.",
        ".AND.", ".OR.", ".T.", ".F.", "'ab'", "\"x y\"", "[z]", "''", "0", "1", "-1", "2.5", "999999",
        "1000000000", " ", "'", "\"", ".", "&", "@", "chr(0)", "1e3",
    };
    uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7fff;
    };
    int compiled = 0;
    for (int i = 0; i < 6000; ++i) {
        std::string text;
        const int n = 1 + static_cast<int>(next() % 9);
        for (int k = 0; k < n; ++k) {
            text += pieces[next() % std::size(pieces)];
            if (next() % 2) text += ' ';
        }
        try {
            const Expr e = Expr::compile(text, binder);
            ++compiled;
            Value v;
            e.eval(ctx, v);
            (void)e.eval(ctx);
            if (e.resultType() == Value::Type::Logical) (void)e.evalLogical(ctx);
        } catch (const ExprError& err) {
            EXPECT_EQ(std::string(err.what()).rfind("expression \"" + text + "\" : ", 0), 0u) << err.what();
        }
    }
    EXPECT_GT(compiled, 150);
}

TEST_F(ExprEval, LongStringsAreCapped) {
    EXPECT_EQ(eval("space(100000000)").str().size(), 65535u);
    EXPECT_EQ(eval("replicate('ab', 100000000)").str().size(), 65534u);
    EXPECT_EQ(eval("padr('a', 1000000000000)").str().size(), 65535u);
    // Joining texts stops at the limit with an error, however deep the joins are nested.
    EXPECT_EQ(eval("space(65534) + 'x'").str().size(), 65535u);
    for (const char* text : {"space(65535) + 'x'", "'xy' + replicate('ab', 40000)", "space(65535) - 'x'",
                             "cName() + space(65535)",
                             "((space(40000) + space(40000)) + (space(40000) + space(40000))) + space(9)"}) {
        const std::string e = error(text);
        EXPECT_NE(e.find("text longer than 65535 characters at column"), std::string::npos) << text << ": " << e;
    }
}

}  // namespace
}  // namespace xq::xbase
