/*
 * Tests the diagnosis run before a conversion. The tests plant faulty rows in the desktop and
 * photo databases, run Diagnosticar with the reference rates, and check each finding by its name,
 * severity and records. They also check the folder GravarDiagnostico writes: a CSV per finding, a
 * JSON of figures and the report text. The last test checks how the time estimate scales its rates
 * from the folders of earlier diagnoses and conversions.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include <nlohmann/json.hpp>

#include "diagnosis/diagnostico.h"
#include "diagnosis/pasta_diagnostico.h"
#include "support/five_databases.h"

namespace qor {
namespace {

namespace fs = std::filesystem;

class Diagnostico : public ::testing::Test {
protected:
    // provider_ reaches the test databases only through these two attachments, made before each
    // test.
    void SetUp() override {
        test::Attach(provider_.ConDesktop, *dbs_.desktop);
        test::Attach(provider_.ConFotos, *dbs_.fotos);
    }

    // Findings are matched by their exact name, and nullptr means the diagnosis did not report
    // one.
    const TAchado* Achado(const TDiagnostico& ADiagnostico, const std::string& ANome) {
        const auto it = std::find_if(ADiagnostico.achados.begin(), ADiagnostico.achados.end(),
                                     [&](const TAchado& a) { return a.nome == ANome; });
        return it == ADiagnostico.achados.end() ? nullptr : &*it;
    }

    // Google Test builds a new fixture for each test, so each test starts from its own databases,
    // and the clean-data test sees none of the planted rows.
    test::FiveDatabases dbs_{"diagnostico"};
    TProviderConnection provider_;
};

// Each planted fault is found, with the records it lies in and the value at
// fault, which names every reference the record lacks.
TEST_F(Diagnostico, EachFaultIsReportedWithItsRecord) {
    dbs_.desktop->Exec({
        "insert into atendimento (id_unidade, id_atendimento, id_unidade_enc) values (3, 1000000, 77)",
        "insert into visitas (id_unidade, id_visita) values (4, 2147000000)",
        "insert into agenda_atendimento (id_agenda_atend, data, hora) values (9, '9999-12-31', '22:00')",
        "insert into familia (id_familia) values (12)",
        "insert into documento_anexo (id_anexo, extensao) values (7, '.pdf')",
        "insert into documento_anexo (id_anexo, extensao) values (8, '.pdf')",
        "insert into domicilio (id_familia, id_situacao) values (12, 9)",
        "insert into despesas (id_familia, id_tipo_despesa, valor) values (12, 5, 10)",
        "insert into despesas (id_familia, id_tipo_despesa, valor) values (12, 5, 10)",
        "insert into tipo_logradouro (id_tipo_logradouro, de_tipo_logradouro) values (1, 'RUA')",
        "insert into tipo_logradouro (id_tipo_logradouro, de_tipo_logradouro) values (2, null)",
        "insert into logradouro (id_logradouro, id_tipo_logradouro, de_logradouro) values (1, 1, 'BRASIL')",
        "insert into logradouro (id_logradouro, id_tipo_logradouro, de_logradouro) values (2, 2, 'BRASIL')",
        "insert into logradouro (id_logradouro, id_tipo_logradouro, de_logradouro) values (3, 1, 'PAZ')",
        "insert into cartorio (id_cartorio, cartorio) values (1, 'CARTORIO A')",
        "insert into cartorio (id_cartorio, cartorio) values (2, 'CARTORIO A')",
        "insert into pessoa (id_pessoa, nome_cartorio, folha) values (50, 'CARTORIO A', '12')",
        // The first attachment's visit has its person; the second's visit does not exist.
        "insert into visitas (id_unidade, id_visita, id_entrevistado) values (5, 10, 50)",
        "insert into documento_anexo (id_anexo, id_unidade, id_atendimento) values (9, 5, 1000010)",
        "insert into documento_anexo (id_anexo, id_unidade, id_atendimento) values (10, 5, 1000011)",
    });
    // Photo 10000000 belongs to no person, and attachment 8 exists with null content.
    dbs_.fotos->Exec({"insert into anexos (id_anexo, anexo) values (8, null)",
                      "insert into fotos (id_pessoa, foto1) values (10000000, x'FFD8')"});
    const struct {
        const char* nome;
        TGravidade gravidade;
        std::vector<TRegistroAchado> registros;
    } casos[] = {
        {"atendimento com código a partir de 1000000", TGravidade::Impede, {{"3/1000000", "1000000"}}},
        {"visita com código acima de 2146483647", TGravidade::Impede, {{"4/2147000000", "2148000000"}}},
        {"agendamento em 31/12/9999 a partir das 21h",
         TGravidade::Impede,
         {{"agenda_atendimento/9", "9999-12-31 22:00:00.0000"}}},
        {"família sem pessoas", TGravidade::PerdeDados, {{"12", ""}}},
        {"atendimento com pessoa, unidade, profissional ou unidade de encaminhamento inexistente",
         TGravidade::PerdeDados,
         {{"3/1000000", "pessoa unidade unidade_enc"}}},
        {"domicílio não convertido, repetido na família ou com situação desconhecida",
         TGravidade::PerdeDados,
         {{"12/9/", "familia inexistente ou sem pessoas situacao fora de 0 a 7"}}},
        {"despesa repetida ou de tipo inexistente",
         TGravidade::PerdeDados,
         {{"12/5/10.00", "tipo inexistente repetida"}}},
        {"mesmo nome de rua em tipos diferentes", TGravidade::PerdeDados, {{"1", "BRASIL"}, {"2", "BRASIL"}}},
        {"certidão ligada a cartório por código com outro nome, ou a nome de cartório repetido",
         TGravidade::PerdeDados,
         {{"50", "CARTORIO A (nome repetido na tabela cartorio)"}}},
        {"anexo sem dono convertido", TGravidade::PerdeDados, {{"10", "//5/1000011"}, {"7", "///"}, {"8", "///"}}},
        {"anexo sem conteúdo no banco de fotos", TGravidade::PerdeDados, {{"10", ""}, {"7", ""}, {"9", ""}}},
        {"anexo com conteúdo nulo", TGravidade::PerdeDados, {{"8", "conteudo nulo"}}},
        {"foto de pessoa inexistente", TGravidade::PerdeDados, {{"10000000", ""}}},
    };
    // Some expected findings have severity Impede, so the diagnosis as a whole must stop the
    // conversion.
    const TDiagnostico diagnostico = Diagnosticar(provider_, TaxasDeReferencia());
    EXPECT_TRUE(diagnostico.Impede());
    for (const auto& caso : casos) {
        const TAchado* achado = Achado(diagnostico, caso.nome);
        // On a missing finding the full report text is printed to show what was found instead.
        ASSERT_TRUE(achado) << caso.nome << "\n" << diagnostico.Texto();
        EXPECT_EQ(achado->gravidade, caso.gravidade) << caso.nome;
        std::vector<std::pair<std::string, std::string>> achados, esperados;
        for (const auto& r : achado->registros) achados.emplace_back(r.chave, r.valor);
        for (const auto& r : caso.registros) esperados.emplace_back(r.chave, r.valor);
        // Only the found records are sorted, so the expected lists are written already sorted as
        // strings, "10" before "7".
        std::sort(achados.begin(), achados.end());
        EXPECT_EQ(achados, esperados) << caso.nome;
    }
}

// Clean data: nothing stops the run, and every entity is counted.
TEST_F(Diagnostico, CleanDataStopsNothing) {
    const TDiagnostico diagnostico = Diagnosticar(provider_, TaxasDeReferencia());
    EXPECT_FALSE(diagnostico.Impede()) << diagnostico.Texto();
    EXPECT_FALSE(diagnostico.entidades.empty());
    // With no planted rows, the report states that nothing stops the conversion.
    EXPECT_NE(diagnostico.Texto().find("Diagnóstico: nada impede a conversão."), std::string::npos);
}

// The folder holds the report, its figures and one CSV per finding that
// opens in a spreadsheet set to Portuguese.
TEST_F(Diagnostico, TheFolderListsEachFindingsRecordsInACsvFile) {
    dbs_.desktop->Exec({"insert into atendimento (id_unidade, id_atendimento) values (3, 1000001)"});
    const TDiagnostico diagnostico = Diagnosticar(provider_, TaxasDeReferencia());
    // The parent folder sits beside the desktop database and is removed before and after, so an
    // earlier run leaves nothing behind.
    const fs::path parent = fs::path(dbs_.desktop->Path()).parent_path() / "diagnostico-pasta-teste";
    fs::remove_all(parent);
    const fs::path pasta = GravarDiagnostico(diagnostico, parent, std::chrono::system_clock::now());
    EXPECT_TRUE(pasta.filename().string().starts_with("diagnostico-")) << pasta;
    std::stringstream csv;
    fs::path arquivo;
    // Only the end of the name is matched: the finding's name without accents, with spaces turned
    // into hyphens.
    for (const auto& entrada : fs::directory_iterator(pasta))
        if (entrada.path().filename().string().ends_with("-atendimento-com-codigo-a-partir-de-1000000.csv"))
            arquivo = entrada.path();
    ASSERT_FALSE(arquivo.empty());
    csv << std::ifstream(arquivo).rdbuf();
    // Every field is quoted and separated by semicolons, and each line ends in CR LF.
    EXPECT_EQ(csv.str(),
              "\xEF\xBB\xBF\"entidade\";\"achado\";\"chave_desktop\";\"valor\"\r\n"
              "\"Atendimento\";\"atendimento com código a partir de 1000000\";\"3/1000001\";\"1000001\"\r\n");
    const auto figuras = nlohmann::json::parse(std::ifstream(pasta / "diagnostico.json"));
    EXPECT_EQ(figuras["impede"], true);
    EXPECT_GT(figuras["estimativa_segundos"].get<long>(), 0);
    std::stringstream texto;
    texto << std::ifstream(pasta / "diagnostico.txt").rdbuf();
    // The text file holds exactly the report that Texto returns.
    EXPECT_EQ(texto.str(), diagnostico.Texto());
    fs::remove_all(parent);
}

// The estimate learns from the last clean run how fast this server is: the
// run took twice what the reference rates give for the volumes the diagnosis
// before it read, so the next estimate of the same volumes doubles.
TEST(EstimativaDuracao, TheLastRunAfterADiagnosisScalesTheRates) {
    // The process id gives each run its own folder.
    const fs::path pasta = fs::temp_directory_path() / ("estimativa-" + std::to_string(::getpid()));
    fs::remove_all(pasta);
    // The three figures match the registros, arquivos and bytes fields of the diagnosis JSON
    // below.
    const TVolumes volumes{95000, 10, 340000000};
    const TEstimativa referencia = Estimar(volumes, TaxasDeReferencia());
    // The reference rates give 37 seconds for these volumes.
    EXPECT_EQ(referencia.duracao.count(), 17 + 10 + 10);
    EXPECT_EQ(TaxasDaPasta(pasta).origem, TaxasDeReferencia().origem) << "no record: the reference rates";

    fs::create_directories(pasta / "diagnostico-20261201-100000");
    // Its estimate was made with other rates; its volumes are what count.
    std::ofstream(pasta / "diagnostico-20261201-100000" / "diagnostico.json")
        << R"({"estimativa_segundos": 50, "registros": 95000, "arquivos": 10, "bytes": 340000000})";
    // The successful run took 20 + 54 = 74 seconds, twice the 37 seconds the reference rates give
    // for the volumes of the diagnosis before it, so the rates scale by 2.
    fs::create_directories(pasta / "conversao-20261201-110000");
    std::ofstream(pasta / "conversao-20261201-110000" / "relatorio.json")
        << R"({"resultado": "sucesso", "scripts": [{"segundos": 20}], "servicos": [{"segundos": 54}]})";
    // A later failed run and a diagnosis made after the run teach nothing.
    fs::create_directories(pasta / "conversao-20261202-110000");
    std::ofstream(pasta / "conversao-20261202-110000" / "relatorio.json")
        << R"({"resultado": "falha_servico", "servicos": [{"segundos": 1}]})";
    fs::create_directories(pasta / "diagnostico-20261201-120000");
    std::ofstream(pasta / "diagnostico-20261201-120000" / "diagnostico.json")
        << R"({"estimativa_segundos": 1, "registros": 1})";

    // Only the successful run is used, with the diagnosis made before it. The later failed run and
    // the diagnosis made after it are skipped, even though their tiny volumes would otherwise skew
    // the rates.
    const TTaxas taxas = TaxasDaPasta(pasta);
    EXPECT_EQ(Estimar(volumes, taxas).duracao.count(), 2 * referencia.duracao.count());
    // origem names the run folder the rates were learned from.
    EXPECT_NE(taxas.origem.find("20261201-110000"), std::string::npos) << taxas.origem;
    fs::remove_all(pasta);
}

}  // namespace
}  // namespace qor
