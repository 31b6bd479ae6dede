/*
 * Checks the service that moves profile photos from the photos database into file-server
 * attachments and links each web person to the file holding its photo. The fixture seeds web
 * persons, photos and folders through the provider's connections. Each test runs the service with
 * RunService, then compares its count message with rows read back from the file server and the web
 * database. Cases cover an empty source, photos with and without an existing folder, NULL photos
 * and photos without a person, a 700-photo run, a constraint failure midway, and desktop ids of
 * several lengths.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>

#include "crypto/md5.h"
#include "data/file_import.h"
#include "db/error.h"
#include "services/pessoas_foto.h"
#include "support/service_fixture.h"

namespace qor {
namespace {

using Rows = test::TextRows;
using test::RunService;

class PessoasFoto : public test::ServiceFixture {
protected:
    // Runs the base setup, then moves gen_gr_pastas to 500. The first folder a test registers
    // therefore gets key 501, as EachPhotoGoesIntoItsPersonsFolderOrANewOne asserts, while its
    // gr_cadastro row still gets 1.
    void SetUp() override {
        ServiceFixture::SetUp();
        // Other products' folders: a folder's key is not its registration's.
        FileServer("set generator gen_gr_pastas to 500");
    }

    // Runs one statement on the file-server connection; used for generator and schema changes and
    // for direct inserts.
    void FileServer(const std::string& sql) { provider_.ConFileServer.ExecSQL(sql); }

    // Inserts one photo row keyed by the desktop person id. With nullopt the foto parameter is
    // left unset, which is the NULL-photo case the service reports as empty.
    void Photo(int id_pessoa, const std::optional<std::string>& bytes) {
        TQuery insert(provider_.ConFotos);
        insert.SetSQL("insert into fotos (id_pessoa, foto1) values (:id, :foto)");
        insert.ParamByName("id").SetAsInteger(id_pessoa);
        if (bytes) insert.ParamByName("foto").SetAsBlob(0, *bytes);
        insert.ExecSQL();
    }

    // A folder registered as the persons service registers one; returns cod_pas.
    std::int64_t Folder(int id_pes) {
        TFileImport files(provider_);
        const std::int64_t folder = files.RegistrarPasta(std::to_string(id_pes), "QOR_PESSOAS");
        // Linking the web person to the new folder lets the service find the folder through
        // id_arq_pes instead of registering another one.
        WebExec({"update qor_pessoa set id_arq_pes = " + std::to_string(folder) +
                 " where id_pes = " + std::to_string(id_pes)});
        return folder;
    }

    // Desktop persons 1 to 700, each with a photo, as web persons 2 to 701
    // sharing the folder 501.
    void SevenHundredPhotosInTheirPersonsFolder() {
        // A recursive CTE yields i = 1..700, so web person i+1 gets desktop id i, and all of them
        // share folder 501.
        WebExec(
            {"insert into qor_pessoa (id_pes, id_dskp, id_arq_pes) "
             "with recursive n as (select 1 as i from rdb$database union all select i + 1 from n where i < 700) "
             "select i + 1, i, 501 from n"});
        // The registration is inserted directly; the failure test expects this single gr_cadastro
        // row to be all that remains after the refused run.
        FileServer("insert into gr_cadastro (origem_cad, tabela_cad) values ('1', 'QOR_PESSOAS')");
        // Photo i holds the bytes 'foto i' cast to a binary blob, so every file's content and hash
        // differ.
        provider_.ConFotos.ExecSQL(
            "insert into fotos (id_pessoa, foto1) "
            "with recursive n as (select 1 as i from rdb$database union all select i + 1 from n where i < 700) "
            "select i, cast('foto ' || i as blob sub_type binary) from n");
    }
};

// With no photos the message counts 0 and gr_arquivos gets no rows.
TEST_F(PessoasFoto, EmptySourceTouchesNothing) {
    EXPECT_EQ(RunService<TPessoasFoto>(provider_), "Fotos de perfil: 0 - Registro(s) Convertido(s)!");
    EXPECT_TRUE(Files("select * from gr_arquivos union all select * from gr_arquivos").empty());
}

// Person 3 already owns folder 501, so photo 7 lands there. Person 4 has no folder, so
// registration 2 and folder 502 are created. The NULL photo of 9 and the photo of 11, which has no
// web person, are reported apart, leaving 2 converted.
TEST_F(PessoasFoto, EachPhotoGoesIntoItsPersonsFolderOrANewOne) {
    // Professional 7's web row comes first; the photo of person 7 is the person's.
    WebPersons({{2, 7, 7, -1}, {3, 7, {}, 1}, {4, 8, {}, 1}, {5, 9, {}, 0}, {6, 10, {}, 0}});
    const std::int64_t folder = Folder(3);
    ASSERT_EQ(folder, 501);
    // A file the file server numbered itself before the run.
    FileServer("insert into gr_arquivos (cod_pas_arq, nome_arq) values (" + std::to_string(folder) + ", 'Outro')");
    Photo(7, "\xFF\xD8 foto sete");
    Photo(8, "\xFF\xD8 foto oito");  // person without attachments, so without a folder
    Photo(9, std::nullopt);          // NULL photo
    Photo(11, "\xFF\xD8 sem pessoa");

    EXPECT_EQ(RunService<TPessoasFoto>(provider_),
              "Fotos de perfil: 2 - Registro(s) Convertido(s)! (não convertidas: 1 foto(s) vazia(s), 1 foto(s) sem "
              "pessoa)");
    // The pre-existing 'Outro' file took cod_arq 1, so the service's files start at 2, and the
    // 'Anexo_' filter leaves 'Outro' out. Size 12 is the byte count of each photo: 2 marker bytes,
    // a space, 'foto', a space and a 4-letter word.
    const Rows files = Files(
        "select cod_arq, cod_pas_arq, nome_arq, descricao_arq, content_type_arq, tamanho_arq, "
        "hash_arq from gr_arquivos where nome_arq starting 'Anexo_' order by cod_arq");
    // Person 4's new folder is the registration after the one of person 3.
    const Rows expected{
        {"2", "501", "Anexo_7", "Perfil_P7.jpeg", "image/jpeg", "12", GerarHash("\xFF\xD8 foto sete")},
        {"3", "502", "Anexo_8", "Perfil_P8.jpeg", "image/jpeg", "12", GerarHash("\xFF\xD8 foto oito")},
    };
    EXPECT_EQ(files, expected);
    EXPECT_EQ(Files("select cad.cod_cad, cad.origem_cad, cad.tabela_cad, pas.cod_pas from gr_cadastro cad "
                    "join gr_pastas pas on pas.cod_cad_pas = cad.cod_cad order by cad.cod_cad"),
              (Rows{{"1", "3", "QOR_PESSOAS", "501"}, {"2", "4", "QOR_PESSOAS", "502"}}));
    // Only persons 3 and 4 are linked, to files 2 and 3. Person 2, the other web row for desktop
    // 7, keeps no folder and no photo.
    EXPECT_EQ(Web("select id_pes, id_arq_pes, id_arqfoto_pes from qor_pessoa order by id_pes"),
              (Rows{{"2", "", ""}, {"3", "501", "2"}, {"4", "502", "3"}, {"5", "", ""}, {"6", "", ""}}));
}

TEST_F(PessoasFoto, SevenHundredPhotosAreWrittenInFlushesAndAllCounted) {
    SevenHundredPhotosInTheirPersonsFolder();

    EXPECT_EQ(RunService<TPessoasFoto>(provider_), "Fotos de perfil: 700 - Registro(s) Convertido(s)!");
    // 700 distinct keys from 1 to 700, with gen_gr_arquivos also at 700, show that no key is
    // skipped or reused across the flushes.
    EXPECT_EQ(Files("select count(*), count(distinct cod_arq), min(cod_arq), max(cod_arq), "
                    "gen_id(gen_gr_arquivos, 0) from gr_arquivos where cod_pas_arq = 501"),
              (Rows{{"700", "700", "1", "700", "700"}}));
    // Every person points at the file of its own photo.
    EXPECT_EQ(Web("select count(*) from qor_pessoa where id_arqfoto_pes = id_dskp"), (Rows{{"700"}}));
}

TEST_F(PessoasFoto, AFileTheFileServerRefusesMidwayLeavesNothingWrittenNorAnyReaderBehind) {
    SevenHundredPhotosInTheirPersonsFolder();
    // Refused in the second batch, once the first has been written and the
    // contents after it are being read.
    FileServer("alter table gr_arquivos add constraint recusa_anexo_500 check (nome_arq <> 'Anexo_500')");
    // Counts this process's threads from /proc/self/task. Comparing the count before and after the
    // run shows that the contents' reader thread has ended.
    const auto threads = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                             std::filesystem::directory_iterator());
    };
    // Counts user attachments to the photos database other than this test's own connection, read
    // from the monitoring table.
    const auto photo_attachments = [&] {
        return test::Rows(provider_.ConFotos,
                          "select count(*) from mon$attachments "
                          "where mon$attachment_id <> current_connection and mon$system_flag = 0");
    };
    const auto threads_before = threads();
    const Rows attachments_before = photo_attachments();

    // The run must throw a db::Error naming the constraint; reaching FAIL means the refused row
    // was accepted.
    try {
        RunService<TPessoasFoto>(provider_);
        FAIL() << "a refused file was taken for written";
    } catch (const db::Error& e) {
        EXPECT_NE(std::string(e.what()).find("RECUSA_ANEXO_500"), std::string::npos) << e.what();
    }
    // Even the first batch, written before the refusal, is gone: no files, only the fixture's
    // registration, and no person linked to a photo.
    EXPECT_EQ(Files("select count(*) from gr_arquivos"), (Rows{{"0"}}));
    EXPECT_EQ(Files("select count(*) from gr_cadastro"), (Rows{{"1"}}));
    EXPECT_EQ(Web("select count(*) from qor_pessoa where id_arqfoto_pes is not null"), (Rows{{"0"}}));
    EXPECT_EQ(threads(), threads_before) << "the contents' reader is stopped with the service";
    EXPECT_EQ(photo_attachments(), attachments_before) << "and its attachment to the photos database closed";
}

// Desktop ids of 7, 8 and 10 digits, the last being the largest 32-bit int, must each give their
// full Anexo_ name and Perfil_P description. The case order matches the later ordering by name
// length.
TEST_F(PessoasFoto, DescriptionHoldsDesktopIdsOfAnyLength) {
    const std::pair<int, const char*> cases[] = {
        {9999999, "Perfil_P9999999.jpeg"},
        {10000000, "Perfil_P10000000.jpeg"},
        {2147483647, "Perfil_P2147483647.jpeg"},
    };
    int id_pes = 2;
    // Each case gets its own web person, 2, 3 and 4, with the case's desktop id.
    for (const auto& [desktop, descricao] : cases) WebPersons({{id_pes++, desktop, {}, 0}});
    for (const auto& [desktop, descricao] : cases) Photo(desktop, "\xFF\xD8 foto");

    EXPECT_EQ(RunService<TPessoasFoto>(provider_), "Fotos de perfil: 3 - Registro(s) Convertido(s)!");
    Rows expected;
    for (const auto& [desktop, descricao] : cases) expected.push_back({"Anexo_" + std::to_string(desktop), descricao});
    // Ordering by char_length puts the names in the same order as the cases, since each desktop id
    // is longer than the one before.
    EXPECT_EQ(Files("select nome_arq, descricao_arq from gr_arquivos order by char_length(nome_arq)"), expected);
}

}  // namespace
}  // namespace qor
