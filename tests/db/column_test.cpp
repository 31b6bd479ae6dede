/*
 * Exercises db::Column, a growable column of row values with a NULL bit per row. Every kind of
 * Value round-trips, texts are kept in a paged TextArena, storage grows in chunks and can be
 * truncated, mixed kinds coexist, and large contents move in and out without a copy.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "db/column.h"

namespace qor::db {
namespace {

TEST(Column, EachKindKeepsItsValuesAndItsNullBits) {
    const std::vector<Value> values = {
        Value::Int(-7),
        Value::Decimal(12345, 2),
        Value::Float(2.5),
        Value::Text("Conceição"),
        Value::Bytes(std::string("\0\1\2", 3)),
        Value::Date(DateTime::FromDate(1980, 2, 29)),
        Value::Time(DateTime::FromTime(10, 30, 5)),
        Value::Timestamp(DateTime::FromParts(2001, 9, 11, 8, 46, 0)),
        Value::Bool(true),
    };
    for (const Value& v : values) {
        Column c;
        EXPECT_TRUE(c.IsNull(0)) << "an untouched column reads NULL";
        c.Set(0, v);
        c.Set(130, v);  // past the first word of NULL bits
        // The size is one past the highest row written: 130 gives 131.
        EXPECT_EQ(c.Size(), 131u);
        EXPECT_EQ(c.Get(0), v) << v.AsString();
        EXPECT_EQ(c.Get(130), v) << v.AsString();
        // 63/64 and 129 lie on either side of NULL-bit word boundaries; 131 and 100000 lie past
        // the end and still read NULL.
        for (std::size_t row : {1u, 63u, 64u, 129u, 131u, 100000u}) EXPECT_TRUE(c.IsNull(row)) << row;
        c.SetNull(130);
        EXPECT_TRUE(c.IsNull(130));
        EXPECT_FALSE(c.IsNull(0));
        EXPECT_FALSE(c.IsMixed());
    }
}

TEST(Column, TextsGrowTheArenaPageByPageAndStayIntact) {
    Column c;
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < 30000; ++i) texts.push_back("rua " + std::to_string(i) + std::string(i % 40, 'x'));
    // One text three pages long, which must still come back whole, and one empty text.
    texts[777] = std::string(3 * TextArena::kPageSize, 'L');  // longer than a page
    texts[778] = "";
    for (std::size_t i = 0; i < texts.size(); ++i) c.SetText(i, texts[i]);
    for (std::size_t i = 0; i < texts.size(); ++i) ASSERT_EQ(c.Bytes(i), texts[i]) << i;
    EXPECT_FALSE(c.IsNull(778)) << "an empty text is not NULL";
    EXPECT_EQ(c.MaxTextBytes(), 3 * TextArena::kPageSize);
}

TEST(Column, GrowsPastItsHintAcrossChunksAndTruncates) {
    Column c;
    c.ReserveHint(100);
    const std::size_t rows = 3 * Column::kChunkRows + 17;
    // Writes go far past the hint of 100 rows, into a fourth chunk; only every third row is set.
    for (std::size_t i = 0; i < rows; i += 3) c.SetInt(i, static_cast<std::int64_t>(i) * 10);
    for (std::size_t i = 0; i < rows; ++i) {
        ASSERT_EQ(c.IsNull(i), i % 3 != 0) << i;
        if (i % 3 == 0) ASSERT_EQ(c.Get(i).AsInt64(), static_cast<std::int64_t>(i) * 10) << i;
    }
    c.Truncate(Column::kChunkRows + 1);
    // kChunkRows - 1 rounded down to a multiple of 3 is the last row set in the first chunk, which
    // the truncation keeps.
    EXPECT_FALSE(c.IsNull(Column::kChunkRows - 1 - (Column::kChunkRows - 1) % 3));
    EXPECT_TRUE(c.IsNull(Column::kChunkRows + 2));
    c.SetInt(Column::kChunkRows + 5, 1);
    EXPECT_TRUE(c.IsNull(Column::kChunkRows + 2)) << "a dropped row comes back NULL";
    c.Truncate(0);
    EXPECT_TRUE(c.IsNull(0));
    // Emptied, the column reports no kind at all.
    EXPECT_EQ(c.GetKind(), Kind::Null);
}

TEST(Column, AValueOfAnotherKindKeepsEveryValueAsSet) {
    Column c;
    c.SetInt(0, 5);
    c.SetDecimal(1, 250, 2);
    c.SetText(3, "x");
    EXPECT_TRUE(c.IsMixed());
    EXPECT_EQ(c.Get(0), Value::Int(5));
    EXPECT_EQ(c.Get(1), Value::Decimal(250, 2));
    // Row 2 was never written, so it stays NULL between the others.
    EXPECT_TRUE(c.IsNull(2));
    EXPECT_EQ(c.Get(3), Value::Text("x"));
}

TEST(Column, ContentsMoveInAndOutWithoutACopy) {
    // 6 MiB of content; the pointer checks below show the buffer itself moves rather than being
    // copied.
    std::string content(6 << 20, '\x7f');
    const char* bytes = content.data();
    Column c;
    c.SetBytes(4, std::move(content));
    EXPECT_EQ(c.Bytes(4).data(), bytes);
    Value taken = c.Take(4);
    EXPECT_EQ(taken.RawBytes().data(), bytes);
    // Take leaves NULL behind.
    EXPECT_TRUE(c.IsNull(4));
    c.Set(2, std::move(taken));
    EXPECT_EQ(c.Bytes(2).data(), bytes);
}

}  // namespace
}  // namespace qor::db
