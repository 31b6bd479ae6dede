// Desktop attachments filed on the file-server database: one folder per
// owner, one gr_arquivos row per attachment whose content exists.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "crypto/md5.h"
#include "data/dataset_factory.h"
#include "data/dataset_utils.h"
#include "data/file_import.h"
#include "data/insert_builder.h"
#include "data/master_detail.h"
#include "db/error.h"
#include "support/service_fixture.h"

namespace qor {
namespace {

using test::Rows;

// Attachments in id order, so attachment k is queued k-th.
constexpr const char* kAnexos =
    "select ane.id_anexo, ane.id_pessoa, ane.observacao, ane.extensao from documento_anexo ane order by ane.id_anexo";
// In this column order, row[0] is the name and row[7] the content; ordered by key, rows come back
// in the order they were written.
constexpr const char* kArquivos =
    "select nome_arq, cod_pas_arq, descricao_arq, content_type_arq, tamanho_arq, hash_arq, uuid_arq, conteudo_arq "
    "from gr_arquivos order by cod_arq";
// GerarHash of an empty input, as the first test below requires.
const std::string kMd5Vazio = "D41D8CD98F00B204E9800998ECF8427E";

// A JPEG and a .docx (a zip archive) whose bytes happen to hold "PDF".
const std::string kJpegComPdf = std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11) + "..PDF..\xFF\xD9";
const std::string kDocxComPdf = std::string("PK\x03\x04", 4) + "word/document.xml Relatorio PDF anexo";
// A text that begins with the %PDF marker.
const std::string kPdf = "%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\n%%EOF";

// Works against the service databases and keeps one desktop factory for the whole test, so queries
// opened by OpenAnexos stay valid.
class FileImport : public test::ServiceFixture {
protected:
    // The base setup runs first so the provider connections exist before the factory is made.
    void SetUp() override {
        ServiceFixture::SetUp();
        desktop_factory_ = TDataSetFactory::GetInstance(&provider_.ConDesktop);
    }

    // A desktop attachment of a person; no content row without AConteudo.
    void Anexo(int AId, int APessoa, std::optional<std::string> AObservacao, std::optional<std::string> AExtensao,
               std::optional<std::string> AConteudo) {
        // The desktop row; an optional left empty leaves its parameter unset, so that column is
        // null.
        TQuery ane(provider_.ConDesktop);
        ane.SetSQL("insert into documento_anexo (id_anexo, id_pessoa, observacao, extensao) "
                   "values (:id, :pessoa, :observacao, :extensao)");
        ane.ParamByName("id").SetAsInteger(AId);
        ane.ParamByName("pessoa").SetAsInteger(APessoa);
        if (AObservacao) ane.ParamByName("observacao").SetAsString(*AObservacao);
        if (AExtensao) ane.ParamByName("extensao").SetAsString(*AExtensao);
        ane.ExecSQL();
        if (!AConteudo) return;
        // The content lives in table anexos, reached through ConFotos under the same id.
        TQuery conteudo(provider_.ConFotos);
        conteudo.SetSQL("insert into anexos (id_anexo, anexo) values (:id, :anexo)");
        conteudo.ParamByName("id").SetAsInteger(AId);
        conteudo.ParamByName("anexo").SetValue(db::Value::Bytes(*AConteudo));
        conteudo.ExecSQL();
    }

    TQuery& OpenAnexos() { return desktop_factory_->OpenQuery(kAnexos); }
    test::TextRows Arquivos() { return Files(kArquivos); }

    std::shared_ptr<IDataSetFactory> desktop_factory_;
};

// Upper-case hexadecimal MD5, 32 digits, of the bytes given.
TEST(GerarHash, IsTheMd5OfTheBytesInUpperCaseHex) {
    EXPECT_EQ(GerarHash(""), kMd5Vazio);
    EXPECT_EQ(GerarHash("abc"), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(GerarHash("The quick brown fox jumps over the lazy dog"), "9E107D9D372BB6826BD81D3542A419D6");
}

TEST_F(FileImport, EachAttachmentBecomesAFileOfItsKindAndAMissingContentIsCounted) {
    struct Caso {
        std::optional<std::string> observacao, extensao, conteudo;
        std::string descricao, tipo;
    };
    // All cases belong to owner 7 and become attachments 1 to 12 in order. The description is the
    // note plus an extension, and the type comes from the extension and the content. A .pdf whose
    // marker starts at byte 1020 stays application/pdf, while one at byte 1100 becomes image/jpeg.
    // With no extension, a marker after 500 spaces is still found. .docx gives application/msword
    // with either content here, but .DOCX in capitals does not. A missing note leaves only the
    // extension.
    const std::vector<Caso> casos = {
        {"RG", ".jpg", kJpegComPdf, "RG.jpeg", "image/jpeg"},
        {"Laudo", ".pdf", kPdf, "Laudo.pdf", "application/pdf"},
        {"Laudo", std::nullopt, std::string(500, ' ') + kPdf, "Laudo.pdf", "application/pdf"},
        {"Laudo", ".pdf", std::string(1020, 'x') + kPdf, "Laudo.pdf", "application/pdf"},
        {"Digitalizado", ".pdf", std::string(1100, 'x') + kPdf, "Digitalizado.jpeg", "image/jpeg"},
        {"Termo", ".docx", kDocxComPdf, "Termo.docx", "application/msword"},
        {"Termo", ".docx", kPdf, "Termo.docx", "application/msword"},
        {"Termo", ".DOCX", kDocxComPdf, "Termo.jpeg", "image/jpeg"},
        {std::nullopt, ".jpg", std::string(), ".jpeg", "image/jpeg"},
        {"Perdido", ".jpg", std::nullopt, "", ""},
        {"Copia", ".jpg", kJpegComPdf, "Copia.jpeg", "image/jpeg"},
        {"Longo", ".pdf", kPdf + std::string(40000, 'z'), "Longo.pdf", "application/pdf"},
    };
    for (std::size_t k = 0; k < casos.size(); ++k)
        Anexo(static_cast<int>(k + 1), 7, casos[k].observacao, casos[k].extensao, casos[k].conteudo);

    TFileImport arquivos(provider_);
    // Registers a folder for owner 2 of QOR_PESSOAS at once and returns its key.
    const std::int64_t pasta = arquivos.RegistrarPasta("2", "QOR_PESSOAS");
    TQuery& anexos = OpenAnexos();
    // Walks the query to its end, queuing one file per attachment that has content.
    arquivos.ImportarArquivos(pasta, anexos);
    EXPECT_TRUE(anexos.Eof());
    ASSERT_TRUE(arquivos.Executar());
    // Eleven written: twelve attachments less the one whose content row is missing.
    EXPECT_EQ(arquivos.Gravados(), casos.size() - 1);
    EXPECT_EQ(arquivos.SemConteudo(), 1u);
    EXPECT_EQ(arquivos.AvisoSemConteudo(), " (1 anexo(s) sem conteúdo, não importado(s))");

    const test::TextRows rows = Arquivos();
    ASSERT_EQ(rows.size(), casos.size() - 1);
    std::size_t r = 0;
    for (std::size_t k = 0; k < casos.size(); ++k) {
        const Caso& caso = casos[k];
        // The attachment without content has no row, so r lags k by one from then on.
        if (!caso.conteudo) continue;
        const auto& row = rows[r++];
        SCOPED_TRACE(caso.descricao + " " + std::to_string(k + 1));
        EXPECT_EQ(row[0], "Anexo_" + std::to_string(k + 1));
        EXPECT_EQ(row[1], std::to_string(pasta));
        EXPECT_EQ(row[2], caso.descricao);
        EXPECT_EQ(row[3], caso.tipo);
        EXPECT_EQ(row[4], std::to_string(caso.conteudo->size()));
        EXPECT_EQ(row[5], GerarHash(*caso.conteudo));
        EXPECT_EQ(row[7], *caso.conteudo);
    }
    // rows[8] is attachment 9, whose content is empty.
    EXPECT_EQ(rows[8][5], kMd5Vazio) << "0 bytes: the MD5 of empty input";
    // rows[0] and rows[9] are attachments 1 and 11, both holding kJpegComPdf.
    EXPECT_EQ(rows[0][5], rows[9][5]) << "same bytes, same hash";
    EXPECT_NE(rows[0][6], rows[9][6]) << "but a uuid of their own";
    EXPECT_EQ(rows[0][6].size(), 32u);
    // Every file gets the same fixed set of flags.
    EXPECT_EQ(Rows(provider_.ConFileServer,
                   "select distinct status_arq, temporario_arq, oculto_arq, download_arq, alterar_arq, excluir_arq, "
                   "ocerizar_arq, ocerizado_arq, gerou_link_assinatura_arq, excluido_arq from gr_arquivos"),
              (test::TextRows{{"0", "N", "N", "S", "S", "S", "N", "N", "N", "N"}}));
}

TEST_F(FileImport, EachOwnerGetsAFolderHoldingOnlyItsOwnFiles) {
    Anexo(1, 7, "a", ".jpg", "1");
    Anexo(2, 9, "b", ".jpg", "2");
    Anexo(3, 7, "c", ".jpg", "3");
    Anexo(4, 7, "d", ".jpg", "4");
    // Owners 7, 8 and 9; owner 8 has no attachment.
    TQuery& pessoas = desktop_factory_->OpenQuery("select 7 as id_pessoa from rdb$database union all "
                                           "select 8 from rdb$database union all select 9 from rdb$database");
    TQuery& anexos = OpenAnexos();
    // The link limits anexos to the current owner's rows as pessoas moves.
    const auto link = CreateMasterDetail(pessoas, anexos, "id_pessoa", "");

    TFileImport arquivos(provider_);
    std::vector<std::int64_t> pastas;
    for (; !pessoas.Eof(); pessoas.Next()) {
        // An owner without attachments gets no folder, so only 7 and 9 are registered.
        if (anexos.IsEmpty()) continue;
        pastas.push_back(arquivos.RegistrarPasta(pessoas.FieldByName("id_pessoa").AsString(), "QOR_PESSOAS"));
        arquivos.ImportarArquivos(pastas.back(), anexos);
    }
    ASSERT_TRUE(arquivos.Executar());
    ASSERT_EQ(pastas.size(), 2u);
    EXPECT_EQ(Rows(provider_.ConFileServer, "select cad.origem_cad, cad.tabela_cad, pas.cod_pas from gr_cadastro cad "
                                            "join gr_pastas pas on pas.cod_cad_pas = cad.cod_cad order by cad.cod_cad"),
              (test::TextRows{{"7", "QOR_PESSOAS", std::to_string(pastas[0])},
                              {"9", "QOR_PESSOAS", std::to_string(pastas[1])}}));
    EXPECT_EQ(Rows(provider_.ConFileServer, "select cod_pas_arq, list(nome_arq) from "
                                            "(select cod_pas_arq, nome_arq from gr_arquivos order by nome_arq) "
                                            "group by cod_pas_arq order by cod_pas_arq"),
              (test::TextRows{{std::to_string(pastas[0]), "Anexo_1,Anexo_3,Anexo_4"},
                              {std::to_string(pastas[1]), "Anexo_2"}}));
}

TEST_F(FileImport, FoldersAskedForAreRegisteredInBlocksInTheOrderAskedAndReachTheirOwnersAndFiles) {
    // More owners than one registration block holds, and more files than
    // one content read finds; the attachment of owner 65 lost its content.
    constexpr int kDonos = 2 * static_cast<int>(TFileImport::kPastasPorBloco) + 5;
    // A recursive query counting 1 to kDonos, reused for owners, attachments and contents;
    // attachment i belongs to owner i.
    const std::string numeros = "with recursive n as (select 1 as i from rdb$database union all "
                                "select i + 1 from n where i < " + std::to_string(kDonos) + ") ";
    databases_->desktop->Exec({"insert into documento_anexo (id_anexo, id_pessoa, observacao, extensao) " + numeros +
                               "select i, i, 'Folha ' || i, '.jpg' from n"});
    databases_->fotos->Exec({"insert into anexos (id_anexo, anexo) " + numeros +
                             "select i, cast('conteudo ' || i as blob sub_type binary) from n where i <> 65"});
    // Folder keys start at 501.
    databases_->fileserver->Exec({"set generator gen_gr_pastas to 500"});
    TQuery& pessoas = desktop_factory_->OpenQuery(numeros + "select i as id_pessoa from n order by i");
    TQuery& anexos = OpenAnexos();
    const auto link = CreateMasterDetail(pessoas, anexos, "id_pessoa", "");
    // Its array has one slot per owner, and PedirPasta is given the parameter and a row so that
    // the folder key lands in that slot once registered.
    TQuery donos(provider_.ConDesktop);  // stands for the owners' batch
    donos.SetSQL("select :pasta as pasta from rdb$database");
    donos.SetArraySize(kDonos);
    TParam pasta = donos.ParamByName("pasta");

    TFileImport arquivos(provider_);
    for (std::size_t linha = 0; !pessoas.Eof(); pessoas.Next(), ++linha) {
        const std::string dono = pessoas.FieldByName("id_pessoa").AsString();
        // PedirPasta only queues the request; files are queued under what it returns while no
        // folder exists yet, as the check after the loop confirms.
        arquivos.ImportarArquivos(arquivos.PedirPasta(dono, "QOR_PESSOAS", pasta, linha), anexos);
        // The same attachment twice: both files get its content.
        if (dono == "7") {
            // Rewinds the owner's attachments so the same one is queued again under owner 1007.
            anexos.First();
            arquivos.ImportarArquivo(arquivos.PedirPasta("1007", "QOR_PESSOAS", pasta, linha), anexos);
        }
    }
    EXPECT_TRUE(Rows(provider_.ConFileServer, "select cod_cad from gr_cadastro").empty()) << "nothing registered yet";
    arquivos.RegistrarPastasPedidas();
    // Requests are registered in the order asked, so slot 0 (owner 1) gets 501. The extra request
    // from owner 7 pushes every later owner up by one, so the last slot holds 500 + kDonos + 1.
    EXPECT_EQ(pasta.GetValue(0).AsInt64(), 501);
    EXPECT_EQ(pasta.GetValue(kDonos - 1).AsInt64(), 500 + kDonos + 1) << "owner 7 asked for two folders";
    ASSERT_TRUE(arquivos.Executar());
    // kDonos attachments, plus the second copy of attachment 7, less attachment 65, give kDonos
    // files.
    EXPECT_EQ(arquivos.Gravados(), static_cast<std::uint64_t>(kDonos));
    EXPECT_EQ(arquivos.SemConteudo(), 1u);

    // Registered one after another as asked, each with the next folder.
    const test::TextRows pastas = Rows(provider_.ConFileServer,
                                       "select cad.cod_cad, cad.origem_cad, pas.cod_pas from gr_cadastro cad "
                                       "join gr_pastas pas on pas.cod_cad_pas = cad.cod_cad order by cad.cod_cad");
    ASSERT_EQ(pastas.size(), static_cast<std::size_t>(kDonos + 1));
    for (std::size_t r = 0; r < pastas.size(); ++r) {
        // Registration r is owner r + 1 up to owner 7, then 1007 at r = 7, then owner r, because
        // the extra request shifts the rest by one.
        const int dono = r < 7 ? static_cast<int>(r) + 1 : static_cast<int>(r);
        EXPECT_EQ(pastas[r], (test::TextRows::value_type{std::to_string(r + 1), r == 7 ? "1007" : std::to_string(dono),
                                                        std::to_string(501 + r)}));
    }
    // Each file in its owner's folder, with its own content.
    EXPECT_EQ(Rows(provider_.ConFileServer,
                   "select count(*) from gr_arquivos arq join gr_pastas pas on pas.cod_pas = arq.cod_pas_arq "
                   "join gr_cadastro cad on cad.cod_cad = pas.cod_cad_pas "
                   "where arq.nome_arq = 'Anexo_' || cast(cad.origem_cad as integer) "
                   "and cast(arq.conteudo_arq as varchar(30)) = 'conteudo ' || cast(cad.origem_cad as integer)"),
              (test::TextRows{{std::to_string(kDonos - 1)}}));
    // Attachment 7 is written twice, into folders 507 and 508, each file with the full content.
    EXPECT_EQ(Rows(provider_.ConFileServer, "select cod_pas_arq, nome_arq, cast(conteudo_arq as varchar(30)) "
                                            "from gr_arquivos where nome_arq = 'Anexo_7' order by cod_pas_arq"),
              (test::TextRows{{"507", "Anexo_7", "conteudo 7"}, {"508", "Anexo_7", "conteudo 7"}}));
}

TEST_F(FileImport, AFullBatchIsWrittenWhileAnOwnersFilesAreQueued) {
    // 400 attachments of one owner, all of them with content.
    databases_->desktop->Exec(
        {"insert into documento_anexo (id_anexo, id_pessoa, observacao, extensao) "
         "with recursive n as (select 1 as i from rdb$database union all select i + 1 from n where i < 400) "
         "select i, 7, 'Folha ' || i, '.jpg' from n"});
    databases_->fotos->Exec(
        {"insert into anexos (id_anexo, anexo) "
         "with recursive n as (select 1 as i from rdb$database union all select i + 1 from n where i < 400) "
         "select i, cast('conteudo ' || i as blob sub_type binary) from n"});
    TFileImport arquivos(provider_);
    arquivos.ImportarArquivos(arquivos.RegistrarPasta("2", "QOR_PESSOAS"), OpenAnexos());

    const auto gravados = [&] { return Rows(provider_.ConFileServer, "select count(*) from gr_arquivos")[0][0]; };
    // 350 were written while ImportarArquivos ran, before any Executar; the other 50 are still
    // queued.
    EXPECT_EQ(gravados(), "350") << "one owner's files do not wait for the owner's end";
    EXPECT_EQ(arquivos.Pendentes(), 50u);
    EXPECT_EQ(arquivos.Gravados(), 350u);
    ASSERT_TRUE(arquivos.Executar());
    EXPECT_EQ(gravados(), "400");
    EXPECT_EQ(arquivos.Gravados(), 400u);
    EXPECT_EQ(arquivos.Pendentes(), 0u);
    // A second Executar finds nothing queued and writes nothing more.
    EXPECT_TRUE(arquivos.Executar()) << "nothing left: nothing written twice";
    EXPECT_EQ(arquivos.Gravados(), 400u);
}

TEST_F(FileImport, TheContentConnectionIsLeftAsTheImporterFoundIt) {
    Anexo(1, 7, "a", ".jpg", "1");
    {
        // This importer starts its own read transaction on ConFotos and ends it when destroyed.
        TFileImport arquivos(provider_);
        arquivos.ImportarArquivos(1, OpenAnexos());
        ASSERT_TRUE(arquivos.Executar());
    }
    EXPECT_FALSE(provider_.ConFotos.InTransaction()) << "the importer's own read transaction ends with it";
    // This time the caller opens the transaction; the importer below is destroyed without Executar
    // and must leave it open.
    provider_.ConFotos.StartTransaction();
    {
        TFileImport arquivos(provider_);
        arquivos.ImportarArquivos(1, OpenAnexos());
    }
    EXPECT_TRUE(provider_.ConFotos.InTransaction()) << "a transaction the caller opened stays the caller's";
    provider_.ConFotos.Rollback();
}

TEST_F(FileImport, ARegistrationWithoutFolderFailsNamingTheOwner) {
    // With the trigger off, registering an owner yields no folder.
    databases_->fileserver->Exec({"alter trigger gr_cadastro_ai inactive"});
    TFileImport arquivos(provider_);
    try {
        arquivos.RegistrarPasta("12", "QOR_FAMILIAS");
        FAIL() << "a NULL folder was accepted";
    } catch (const db::Error& e) {
        // The error names the table and then the owner.
        EXPECT_NE(std::string(e.what()).find("QOR_FAMILIAS 12"), std::string::npos) << e.what();
    }
}

TEST_F(FileImport, AServiceNumberingItsFilesSetsTheKeyAndANullContentIsAnEmptyFile) {
    databases_->fotos->Exec({"insert into fotos (id_pessoa, foto1) values (5, null)"});
    auto fotos_factory = TDataSetFactory::GetInstance(&provider_.ConFotos);
    TQuery& fotos = fotos_factory->OpenQuery("select ft.id_pessoa as id_anexo, ft.id_pessoa, "
                                    "cast('Perfil_P' || ft.id_pessoa as varchar(15)) as observacao, "
                                    "cast(null as varchar(1)) as extensao from fotos ft");
    // Content is read from fotos.foto1 by id_pessoa, and with PeloServico the file key is the one
    // the caller passes, 777 here.
    TFileImport arquivos(provider_, provider_.ConFotos, {"fotos ft", "ft.foto1", {{"id_anexo", "ft.id_pessoa"}}, ""},
                         TChaveArquivo::PeloServico);
    bool gravado = false;
    // The callback runs only when the file's batch is written, not when it is queued.
    arquivos.ImportarArquivo(1, fotos, 777, [&] { gravado = true; });
    EXPECT_FALSE(gravado) << "read when its batch is written";
    ASSERT_TRUE(arquivos.Executar());
    EXPECT_TRUE(gravado);
    // The null photo becomes an empty file with size 0 and the MD5 of empty input, named after
    // id_anexo 5 and described from the note plus .jpeg.
    EXPECT_EQ(Rows(provider_.ConFileServer,
                   "select cod_arq, nome_arq, descricao_arq, tamanho_arq, hash_arq, octet_length(conteudo_arq) "
                   "from gr_arquivos"),
              (test::TextRows{{"777", "Anexo_5", "Perfil_P5.jpeg", "0", kMd5Vazio, "0"}}));
}

TEST_F(FileImport, ImportarPastaQueuesARegistrationUnderANewGuid) {
    // A batch insert into gr_cadastro that takes its key from the caller.
    auto cadastro = TDataSetFactory::GetInstance(&provider_.ConFileServer)->NewBatchQuery("");
    GerarInsert(*cadastro, "gr_cadastro", false);
    // Queues one registration under key 50.
    ImportarPasta("QOR_PESSOAS", 50, *cadastro);
    ASSERT_TRUE(TDataSetUtils::ExecutarArrayDML(*cadastro, ""));
    const test::TextRows rows =
        Rows(provider_.ConFileServer, "select cod_cad, char_length(origem_cad), tabela_cad, sistema_cad from gr_cadastro");
    // origem_cad receives a 32-character guid, and sistema_cad is QOR.
    EXPECT_EQ(rows, (test::TextRows{{"50", "32", "QOR_PESSOAS", "QOR"}}));
}

}  // namespace
}  // namespace qor
