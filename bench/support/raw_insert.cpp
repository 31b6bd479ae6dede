/*
 * Times bulk loads written directly on the Firebird OO client API. MakeRow turns a row number into
 * fixed column values, and FillRaw packs one such row into a message buffer whose layout comes
 * from a metadata builder. RawInsertUnchecked executes either a single prepared insert or an
 * execute block that takes many rows per call. RawContentsUnchecked copies every non-null blob
 * from the photos database into bench_conteudo, segment by segment. Each raw routine runs behind
 * Checked, which turns the client's exceptions into std::runtime_error, and Seconds times whole
 * calls, attachment and commit included.
 */
#include "support/raw_insert.h"

#include <firebird/Interface.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>

#include <fmt/format.h>

namespace qor::bench {

using Firebird::ThrowStatusWrapper;

// Its column order matches the placeholders in RawInsertUnchecked and the entry order of kFields,
// so all three must change together.
const char* const kTable =
    "create table bench (id integer not null primary key, big bigint, nome varchar(100), "
    "rua varchar(100), nasc date, cad timestamp, renda double precision, flg char(1))";

// Every value depends on i alone, so runs repeat exactly; e.g. i = 1000 gives id 1001, street
// number 3 (1000 % 997), date 1990-05-21, renda 1250 and flg "N". Month and day stay in 1..12 and
// 1..28, so every date is valid.
Row MakeRow(int i) {
    return {i + 1, 1000000000000LL + i, fmt::format("José da Conceição Araújo {}", i),
            fmt::format("Rua São João, {}", i % 997), 1950 + i % 60, 1 + i % 12, 1 + i % 28,
            i * 1.25, i % 2 ? "S" : "N"};
}

// Uses steady_clock, so changes to the system clock while fn runs do not skew the result; an
// exception from fn propagates and no time is returned.
double Seconds(const std::function<void()>& fn) {
    const auto t0 = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

namespace {

// The raw path's message: 8 fields per row, laid out by the client library.
struct FieldSpec {
    unsigned type, length, charset;
};
// One entry per column, in table order; RawInsertUnchecked repeats this block once per row packed
// into a statement, so message field r*8+k takes entry k.
constexpr FieldSpec kFields[8] = {{SQL_LONG, 4, 0},         {SQL_INT64, 8, 0},    {SQL_VARYING, 400, 4},
                                  {SQL_VARYING, 400, 4},    {SQL_TYPE_DATE, 4, 0}, {SQL_TIMESTAMP, 8, 0},
                                  {SQL_DOUBLE, 8, 0},       {SQL_TEXT, 4, 4}};

// A varying field gets a two-byte length followed by the bytes; fixed text first fills the
// four-byte slot with spaces and then copies s over its start, so "S" becomes "S" and three
// spaces.
void PutText(unsigned char* p, const std::string& s, bool varying) {
    if (varying) {
        const auto n = static_cast<unsigned short>(s.size());
        std::memcpy(p, &n, 2);
        std::memcpy(p + 2, s.data(), n);
    } else {
        std::memset(p, ' ', 4);
        std::memcpy(p, s.data(), s.size());
    }
}

// Packs row r into fields first .. first+7 of buf, at the offsets the metadata reports rather than
// an assumed layout. Every null indicator is cleared, so every field is sent as present. The
// timestamp reuses the row's date with a fixed time of 10:30:00.
void FillRaw(ThrowStatusWrapper* st, Firebird::IMessageMetadata* meta, unsigned char* buf, unsigned first,
             const Row& r, Firebird::IUtil* util) {
    auto at = [&](unsigned k) { return buf + meta->getOffset(st, first + k); };
    for (unsigned k = 0; k < 8; ++k) std::memset(buf + meta->getNullOffset(st, first + k), 0, 2);
    std::memcpy(at(0), &r.id, 4);
    std::memcpy(at(1), &r.big, 8);
    PutText(at(2), r.nome, true);
    PutText(at(3), r.rua, true);
    const ISC_DATE d = util->encodeDate(r.year, r.month, r.day);
    std::memcpy(at(4), &d, 4);
    const ISC_TIMESTAMP ts{d, util->encodeTime(10, 30, 0, 0)};
    std::memcpy(at(5), &ts, 8);
    std::memcpy(at(6), &r.renda, 8);
    PutText(at(7), r.flg, false);
}

}  // namespace

// Runs the raw insert of `rows` rows, `per_statement` rows per execution.
namespace {

// Attaches with the credentials, server and port from Params, prepares one statement, and feeds it
// rows in groups of per_statement inside one transaction that is committed at the end. The loop
// steps by whole groups, which is why the header requires rows to be a multiple of per_statement.
void RawInsertUnchecked(const std::string& path, int first_row, int rows, int per_statement) {
    Firebird::IMaster* master = Firebird::fb_get_master_interface();
    ThrowStatusWrapper st(master->getStatus());
    Firebird::IUtil* util = master->getUtilInterface();
    Firebird::IProvider* prov = master->getDispatcher();
    Firebird::IXpbBuilder* dpb = util->getXpbBuilder(&st, Firebird::IXpbBuilder::DPB, nullptr, 0);
    const db::ConnectionParams params = Params(path);
    dpb->insertString(&st, isc_dpb_user_name, params.Get("User_Name")->c_str());
    dpb->insertString(&st, isc_dpb_password, params.Get("Password")->c_str());
    dpb->insertString(&st, isc_dpb_lc_ctype, "UTF8");
    // The attachment string has the form server/port:path.
    const std::string where = *params.Get("Server") + "/" + *params.Get("Port") + ":" + path;
    Firebird::IAttachment* att = prov->attachDatabase(&st, where.c_str(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
    Firebird::ITransaction* tra = att->startTransaction(&st, 0, nullptr);

    const char* insert = "insert into bench (id, big, nome, rua, nasc, cad, renda, flg) values (?, ?, ?, ?, ?, ?, ?, ?)";
    std::string sql;
    if (per_statement == 1) {
        sql = insert;
    } else {
        std::string decl, body;
        // For per_statement 2 the block declares i0 .. f0 and then i1 .. f1 as 16 inputs, in the
        // same order as the message fields built below. The body has one insert per row, each
        // reading its own eight inputs.
        for (int r = 0; r < per_statement; ++r) {
            decl += fmt::format("{1}i{0} integer = ?, b{0} bigint = ?, n{0} varchar(100) = ?, r{0} varchar(100) = ?, "
                                "d{0} date = ?, c{0} timestamp = ?, e{0} double precision = ?, f{0} char(1) = ?",
                                r, r ? ", " : "");
            body += fmt::format("insert into bench (id, big, nome, rua, nasc, cad, renda, flg) values "
                                "(:i{0}, :b{0}, :n{0}, :r{0}, :d{0}, :c{0}, :e{0}, :f{0});\n", r);
        }
        sql = "execute block (" + decl + ") as begin\n" + body + "end";
    }
    // Prepared in SQL dialect 3.
    Firebird::IStatement* stmt = att->prepare(&st, tra, 0, sql.c_str(), 3, 0);

    // Builds the input message by hand, 8 fields per packed row. The type | 1 declares each field
    // nullable, so each field has the null indicator that FillRaw clears.
    Firebird::IMetadataBuilder* b = master->getMetadataBuilder(&st, 8 * per_statement);
    for (int r = 0; r < per_statement; ++r)
        for (unsigned k = 0; k < 8; ++k) {
            const unsigned i = r * 8 + k;
            b->setType(&st, i, kFields[k].type | 1);
            b->setLength(&st, i, kFields[k].length);
            if (kFields[k].charset) b->setCharSet(&st, i, kFields[k].charset);
        }
    Firebird::IMessageMetadata* meta = b->getMetadata(&st);
    b->release();
    // One buffer serves every execution; each pass overwrites all fields of every packed row
    // before calling execute.
    std::vector<unsigned char> buffer(meta->getMessageLength(&st));
    // With rows 1000 and per_statement 200 this executes five times; the first execution carries
    // row numbers first_row .. first_row + 199, whose ids are one higher.
    for (int base = 0; base < rows; base += per_statement) {
        for (int r = 0; r < per_statement; ++r)
            FillRaw(&st, meta, buffer.data(), r * 8, MakeRow(first_row + base + r), util);
        stmt->execute(&st, tra, meta, buffer.data(), nullptr, nullptr);
    }
    // The commit comes first, then the statement, metadata and attachment are freed. The status
    // wrapper is disposed last because each of these calls reports through it.
    tra->commit(&st);
    stmt->free(&st);
    meta->release();
    att->detach(&st);
    dpb->dispose();
    prov->release();
    st.dispose();
}

// Attaches to the database at path as SYSDBA, with a character set or none.
Firebird::IAttachment* RawAttach(ThrowStatusWrapper* st, const std::string& path, bool utf8) {
    Firebird::IMaster* master = Firebird::fb_get_master_interface();
    Firebird::IXpbBuilder* dpb = master->getUtilInterface()->getXpbBuilder(st, Firebird::IXpbBuilder::DPB, nullptr, 0);
    const db::ConnectionParams params = Params(path);
    dpb->insertString(st, isc_dpb_user_name, params.Get("User_Name")->c_str());
    dpb->insertString(st, isc_dpb_password, params.Get("Password")->c_str());
    // The photos attachment is made without a connection character set; the target uses UTF8, like
    // the inserts.
    if (utf8) dpb->insertString(st, isc_dpb_lc_ctype, "UTF8");
    const std::string where = *params.Get("Server") + "/" + *params.Get("Port") + ":" + path;
    Firebird::IProvider* prov = master->getDispatcher();
    Firebird::IAttachment* att = prov->attachDatabase(st, where.c_str(), dpb->getBufferLength(st), dpb->getBuffer(st));
    // The provider and builder are released before returning; detaching the attachment is left to
    // the caller.
    prov->release();
    dpb->dispose();
    return att;
}

// Everything from attaching to detaching runs inside the timed lambda, so seconds covers the whole
// copy; bytes and contents are counted as blobs are written.
ContentsMoved RawContentsUnchecked(const std::string& path, const std::string& photos) {
    Firebird::IMaster* master = Firebird::fb_get_master_interface();
    ThrowStatusWrapper st(master->getStatus());
    ContentsMoved moved;
    moved.seconds = Seconds([&] {
        Firebird::IAttachment* from = RawAttach(&st, photos, false);
        Firebird::IAttachment* to = RawAttach(&st, path, true);
        Firebird::ITransaction* reading = from->startTransaction(&st, 0, nullptr);
        Firebird::ITransaction* writing = to->startTransaction(&st, 0, nullptr);

        // Both branches of the union yield one blob column, so one output message and one offset
        // serve rows from either table.
        Firebird::IResultSet* rows = from->openCursor(
            &st, reading, 0,
            "select anexo from anexos where anexo is not null "
            "union all select foto1 from fotos where foto1 is not null",
            3, nullptr, nullptr, nullptr, nullptr, 0);
        Firebird::IMessageMetadata* source = rows->getMetadata(&st);
        std::vector<unsigned char> row(source->getMessageLength(&st));
        // Points into the fetch buffer, so it sees each fetched row's blob id; the id is copied to
        // source_id before openBlob because that call takes a non-const pointer.
        const auto* content = reinterpret_cast<const ISC_QUAD*>(row.data() + source->getOffset(&st, 0));

        Firebird::IStatement* insert =
            to->prepare(&st, writing, 0, "insert into bench_conteudo (id, conteudo) values (?, ?)", 3, 0);
        Firebird::IMessageMetadata* target = insert->getInputMetadata(&st);
        std::vector<unsigned char> stored(target->getMessageLength(&st));
        // Both fields are marked non-null once; later passes rewrite only the id and the blob id,
        // so the indicators stay cleared.
        for (unsigned k = 0; k < 2; ++k) std::memset(stored.data() + target->getNullOffset(&st, k), 0, 2);
        auto* id = reinterpret_cast<int*>(stored.data() + target->getOffset(&st, 0));
        auto* blob = reinterpret_cast<ISC_QUAD*>(stored.data() + target->getOffset(&st, 1));

        // A single segment buffer, reused for every blob.
        std::vector<unsigned char> segment(32767);
        while (rows->fetchNext(&st, row.data()) == Firebird::IStatus::RESULT_OK) {
            ISC_QUAD source_id = *content;
            Firebird::IBlob* in = from->openBlob(&st, reading, &source_id, 0, nullptr);
            // createBlob writes the new blob's id straight into the insert message, so the execute
            // below links the copied content to its row.
            Firebird::IBlob* out = to->createBlob(&st, writing, blob, 0, nullptr);
            for (;;) {
                unsigned got = 0;
                const int result = in->getSegment(&st, static_cast<unsigned>(segment.size()), segment.data(), &got);
                // RESULT_SEGMENT means the buffer held only part of a segment and the rest
                // follows; both it and RESULT_OK carry data. Any other result, including the end
                // of the blob, stops the copy.
                if (result != Firebird::IStatus::RESULT_OK && result != Firebird::IStatus::RESULT_SEGMENT) break;
                out->putSegment(&st, got, segment.data());
                moved.bytes += got;
            }
            in->close(&st);
            out->close(&st);
            *id = static_cast<int>(moved.contents++);
            insert->execute(&st, writing, target, stored.data(), nullptr, nullptr);
        }
        target->release();
        source->release();
        rows->close(&st);
        insert->free(&st);
        // The writing transaction commits before the reading one ends, then both attachments
        // detach.
        writing->commit(&st);
        reading->commit(&st);
        to->detach(&st);
        from->detach(&st);
    });
    st.dispose();
    return moved;
}

// The client's error, as text.
template <typename Fn>
auto Checked(Fn fn) {
    // Rethrows client errors as std::runtime_error carrying the formatStatus text, limited to the
    // 2048-byte buffer; fn's return value, void included, passes through unchanged.
    try {
        return fn();
    } catch (const Firebird::FbException& e) {
        char text[2048];
        Firebird::fb_get_master_interface()->getUtilInterface()->formatStatus(text, sizeof text, e.getStatus());
        throw std::runtime_error(text);
    }
}

}  // namespace

// Wrapped in Checked, so callers see std::runtime_error rather than Firebird::FbException.
void RawInsert(const std::string& path, int first_row, int rows, int per_statement) {
    Checked([&] { RawInsertUnchecked(path, first_row, rows, per_statement); });
}

// Creates bench_conteudo through the db::Connection layer in its own scope, so that connection
// object is gone before the raw copy attaches; the table creation is not timed.
ContentsMoved RawContents(const std::string& path, const std::string& photos) {
    {
        db::Connection c("bench", Params(path));
        c.Open();
        c.ExecSQL("create table bench_conteudo (id integer not null primary key, conteudo blob sub_type binary)");
    }
    return Checked([&] { return RawContentsUnchecked(path, photos); });
}

// std::filesystem::remove returns quietly when the file does not exist, so a first run needs no
// database at path; a leftover bench_conteudo goes with the old file.
void FreshDatabase(const std::string& path) {
    std::filesystem::remove(path);
    db::Connection::CreateDatabase(Params(path));
    db::Connection c("bench", Params(path));
    c.Open();
    c.ExecSQL(kTable);
}

// The fresh database is made before timing starts. Rows split into whole groups of 200 plus a
// remainder inserted one per statement: 1050 rows give 1000 packed rows in 5 executions, then row
// numbers 1000..1049 one at a time.
double RawPackedSeconds(const std::string& path, int rows) {
    FreshDatabase(path);
    return Seconds([&] {
        const int packed = rows / 200 * 200;
        if (packed) RawInsert(path, 0, packed, 200);
        if (rows > packed) RawInsert(path, packed, rows - packed, 1);
    });
}

}  // namespace qor::bench
