/*
 * Tests values of each column type through one table shared by the whole suite, plus DateTime
 * arithmetic and Value conversion without a database. Each test writes its own k, so rows from one
 * test never meet another's. Row reads back fourteen columns in a fixed order matched by index in
 * the tests.
 */
#include <gtest/gtest.h>

#include "db/error.h"
#include "db/statement.h"
#include "support/test_db.h"

namespace qor::db {
namespace {

using test::TempDatabase;

class Types : public ::testing::Test {
protected:
    // The database is created once for the suite, so the tests share t and must use distinct k
    // values: 1, 2, 3 and from 100 up.
    static void SetUpTestSuite() {
        db_ = new TempDatabase("types");
        db_->Exec({"create table t (k integer, s smallint, i integer, b bigint, n numeric(15,2), "
                   "f float, d double precision, dt date, tm time, ts timestamp, c char(3), "
                   "v varchar(50), tb blob sub_type text, bb blob sub_type binary, fl boolean, "
                   "raw varchar(10) character set none)"});
    }
    static void TearDownTestSuite() { delete db_; }

    // raw is not among the columns. at(0) throws when no row has key k.
    static std::vector<Value> Row(Connection& c, int k) {
        return Select(c, ParseNamedParams("select s, i, b, n, f, d, dt, tm, ts, c, v, tb, bb, fl from t where k = :k"),
                      {Value::Int(k)})
            .rows.at(0);
    }

    static TempDatabase* db_;
};
TempDatabase* Types::db_ = nullptr;

TEST_F(Types, EveryColumnTypeRoundTrips) {
    auto c = db_->Connect();
    std::string blob(200 * 1024, '\0');
    // 7 shares no factor with 256, so the pattern runs through every byte value, zero included.
    for (std::size_t i = 0; i < blob.size(); ++i) blob[i] = static_cast<char>(i * 7 % 256);
    const std::string long_text = std::string(70000, 'x') + "ãçÉ";
    // The leap day, the last second before midnight and the fraction check that timestamps keep
    // their full precision.
    const DateTime ts = DateTime::FromParts(2024, 2, 29, 23, 59, 58, 1234);

    Execute(*c,
            ParseNamedParams("insert into t (k, s, i, b, n, f, d, dt, tm, ts, c, v, tb, bb, fl) values "
                             "(1, :s, :i, :b, :n, :f, :d, :dt, :tm, :ts, :c, :v, :tb, :bb, :fl)"),
            {Value::Int(-32768), Value::Int(2147483647), Value::Int(9007199254740993LL), Value::Decimal(-12345, 2),
             Value::Float(1.5), Value::Float(0.1), Value::Date(DateTime::FromDate(1899, 12, 30)),
             Value::Time(DateTime::FromTime(13, 14, 15, 16)), Value::Timestamp(ts), Value::Text("ã"),
             Value::Text("São João, Açaí, Érica"), Value::Text(long_text), Value::Bytes(blob), Value::Bool(true)});

    const auto r = Row(*c, 1);
    EXPECT_EQ(r[0].AsInteger(), -32768);
    EXPECT_EQ(r[1].AsInteger(), 2147483647);
    EXPECT_EQ(r[2].AsInt64(), 9007199254740993LL);
    EXPECT_EQ(r[3].AsString(), "-123.45");
    EXPECT_DOUBLE_EQ(r[3].AsFloat(), -123.45);
    EXPECT_DOUBLE_EQ(r[4].AsFloat(), 1.5);
    EXPECT_DOUBLE_EQ(r[5].AsFloat(), 0.1);
    // 1899-12-30 reads back as a default DateTime, the same zero that a NULL date decodes to
    // below.
    EXPECT_EQ(r[6].AsDateTime(), DateTime{});
    EXPECT_EQ(r[7].AsDateTime(), DateTime::FromTime(13, 14, 15, 16));
    EXPECT_EQ(r[8].AsDateTime(), ts);
    // The char(3) column pads 'ã' on the server, and the padding is stripped on read.
    EXPECT_EQ(r[9].AsString(), "ã") << "fixed-length text loses its padding";
    EXPECT_EQ(r[10].AsString(), "São João, Açaí, Érica");
    EXPECT_EQ(r[11].AsString(), long_text);
    EXPECT_EQ(r[12].RawBytes(), blob);
    EXPECT_TRUE(r[13].AsBoolean());
}

TEST_F(Types, NullReadsAsTheZeroOfEachGetter) {
    auto c = db_->Connect();
    c->ExecSQL("insert into t (k) values (2)");
    // Row 2 sets only k, so all fourteen selected columns are NULL.
    for (const Value& v : Row(*c, 2)) {
        EXPECT_TRUE(v.IsNull());
        EXPECT_EQ(v.AsString(), "");
        EXPECT_EQ(v.AsInteger(), 0);
        EXPECT_EQ(v.AsInt64(), 0);
        EXPECT_EQ(v.AsFloat(), 0.0);
        EXPECT_FALSE(v.AsBoolean());
        int y, m, d;
        v.AsDateTime().Decode(y, m, d);
        // The date packs into a single number, 1899, 12, 30 giving 18991230.
        EXPECT_EQ(y * 10000 + m * 100 + d, 18991230);
    }
}

TEST_F(Types, ConnectionWithoutCharacterSetPassesBytesThrough) {
    // The bytes go unchanged into the character-set-none column and come back equal.
    auto raw = db_->Connect(/*utf8=*/false);
    const std::string latin1 = "S\xE3o Jo\xE3o";  // not valid UTF-8
    Execute(*raw, ParseNamedParams("insert into t (k, raw) values (3, :raw)"), {Value::Text(latin1)});
    const auto rows = Select(*raw, ParseNamedParams("select raw from t where k = 3"), {}).rows;
    EXPECT_EQ(rows.at(0).at(0).AsString(), latin1);
}

TEST_F(Types, BinaryBatchesLandWholeWhetherTheyTravelInTheMessageOrAsBlobs) {
    auto c = db_->Connect();
    const auto bytes = [](std::size_t size, int seed) {
        std::string s(size, '\0');
        // The seed gives each value its own pattern, so a value landing under the wrong key would
        // not compare equal.
        for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 31 + static_cast<std::size_t>(seed)) % 256);
        return s;
    };
    const std::vector<std::vector<std::string>> batches = {
        {"", bytes(1, 1), bytes(300, 2), bytes(16384, 3)},  // every value short: inside the message
        {bytes(5, 4), bytes(16385, 5), ""},                 // one long value: every value a blob
        {bytes(700, 6)},                                    // a single row
    };
    const ParsedStatement insert = ParseNamedParams("insert into t (k, bb) values (:k, :bb)");
    const ParsedStatement select = ParseNamedParams("select bb, octet_length(bb) from t where k = :k");
    std::int64_t k = 100;
    for (const auto& batch : batches) {
        // Column 0 fills :k and column 1 fills :bb, row by row.
        std::vector<Column> columns(2);
        for (std::size_t r = 0; r < batch.size(); ++r) {
            columns[0].SetInt(r, k + static_cast<std::int64_t>(r));
            columns[1].SetBytes(r, std::string(batch[r]));
        }
        ASSERT_EQ(ExecuteBatch(*c, insert, columns, batch.size()), batch.size());
        for (std::size_t r = 0; r < batch.size(); ++r) {
            const auto row = Select(*c, select, {Value::Int(k + static_cast<std::int64_t>(r))}).rows.at(0);
            EXPECT_EQ(row[0].RawBytes(), batch[r]) << "key " << k + static_cast<std::int64_t>(r);
            EXPECT_EQ(row[1].AsInt64(), static_cast<std::int64_t>(batch[r].size())) << "an empty value is not NULL";
        }
        // Batches have at most four rows, so stepping k by 10 keeps keys apart: 100 to 103, 110 to
        // 112, then 120.
        k += 10;
    }
}

TEST(DateTimeValue, DateAndTimeAddWithCarry) {
    const DateTime d = DateTime::FromDate(2020, 12, 31);
    EXPECT_EQ((d + DateTime::FromTime(10, 30, 0)).ToIso(), "2020-12-31 10:30:00.0000");
    // 23:00 plus two hours carries into the next day, month and year.
    EXPECT_EQ((DateTime::FromParts(2020, 12, 31, 23, 0, 0) + DateTime::FromTime(2, 0, 0)).ToIso(),
              "2021-01-01 01:00:00.0000");
}

TEST(ValueConversion, TextReadsAsNumberOrFailsClearly) {
    // Surrounding spaces are ignored when text is read as a number.
    EXPECT_EQ(Value::Text(" 42 ").AsInteger(), 42);
    // Scale 2 keeps the trailing zero, and -5 at scale 2 gains a leading zero.
    EXPECT_EQ(Value::Decimal(1250, 2).AsString(), "12.50");
    EXPECT_EQ(Value::Decimal(-5, 2).AsString(), "-0.05");
    EXPECT_THROW(Value::Text("12a").AsInteger(), UsageError);
    // 2^40 does not fit the range that AsInteger returns, which reached 2147483647 in the round
    // trip above.
    EXPECT_THROW(Value::Int(1LL << 40).AsInteger(), UsageError);
}

}  // namespace
}  // namespace qor::db
