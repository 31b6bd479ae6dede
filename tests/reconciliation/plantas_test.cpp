/*
 * Checks that reconciling a converted run approves the clean result, and that it fails on each
 * single-record fault while naming the exact record. The suite fixture converts the small sample
 * once, keeping the run report and the path of its conversion map, and the tests then read that
 * map through TMapaLido and call Conciliar on the run's provider. Each plant changes rows in the
 * web, file-server or document-flow database and returns the divergence it expects: the check, the
 * entity, the desktop key and the web key. The fault test runs each plant after
 * StartServiceTransaction, reconciles, and rolls back through the web connection before the next
 * plant. It then looks for the expected divergence in the comparisons, the text and the verdict.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>

#include "data/mapa_conversao.h"
#include "reconciliation/conciliacao.h"
#include "reconciliation/mapa_lido.h"
#include "run/conversion_driver.h"
#include "run/mapa_sqlite.h"
#include "services/service_list.h"
#include "support/rows.h"
#include "support/sample_run.h"
#include "support/silent_run_log.h"

namespace qor {
namespace {

// A clean run of the small sample, with its conversion map, shared by the
// tests of this file; each fault is planted in a transaction over the web,
// file-server and document-flow databases and rolled back after the
// reconciliation read it, so that every plant meets the run's databases as
// the run left them.
class Plantas : public ::testing::Test {
protected:
    // Runs once for every test of the fixture, so all tests share one converted sample and one
    // record folder. Passing TConciliar::Sim makes the report carry the run's own reconciliation
    // verdict, which the clean-run test checks.
    static void SetUpTestSuite() {
        run_ = std::make_unique<test::SampleRun>(QOR_SAMPLE, "small", "plantas");
        // The process id in the folder name keeps two test processes running at once from writing
        // into the same record folder.
        records_ = std::filesystem::temp_directory_path() / ("plantas-" + std::to_string(::getpid()));
        test::SilentRunLog log;
        TConversionDriver driver(run_->Provider(), log, ServiceList(), records_, TConciliar::Sim);
        // ASSERT_EQ in a void function only returns from it: if the run does not start, report_
        // and mapa_ stay default-constructed and every test sees that.
        ASSERT_EQ(driver.Start(), TStartResult::Started);
        // Wait blocks until the run ends. The map file is then located inside the record folder
        // that the report names.
        report_ = driver.Wait();
        mapa_ = report_.registro / TMapaSqlite::kArquivo;
    }
    // Releases the sample run first, then deletes every record the run wrote under records_.
    static void TearDownTestSuite() {
        run_.reset();
        std::filesystem::remove_all(records_);
    }

    // Static members shared by all tests of the suite; they are set only by SetUpTestSuite.
    static std::unique_ptr<test::SampleRun> run_;
    // Parent folder given to the driver for its run records; removed whole at teardown.
    static std::filesystem::path records_;
    // The finished run's report: outcome, reconciliation verdict and record folder.
    static TRunReport report_;
    // Path of the run's conversion map file, which both TMapaLido and Conciliar read.
    static std::filesystem::path mapa_;
};

// Out-of-class definitions that the static data members need; they start empty or default until
// SetUpTestSuite runs.
std::unique_ptr<test::SampleRun> Plantas::run_;
std::filesystem::path Plantas::records_;
TRunReport Plantas::report_;
std::filesystem::path Plantas::mapa_;

// Returns the first column of the first row. With no row it throws with the SQL in the message, so
// a plant that finds nothing ends as a reported failure in the test loop rather than with an
// out-of-range access.
std::string Um(db::Connection& AConnection, const std::string& ASql) {
    const auto rows = test::Rows(AConnection, ASql);
    if (rows.empty()) throw std::runtime_error("no row: " + ASql);
    return rows.front().front();
}

// The divergence the reconciliation must report for a plant.
struct Esperada {
    // Compared with a comparison's tipo to find the check that must fail; the other three fields
    // are matched against a divergence's entidade, chaveDesktop and chaveWeb.
    std::string tipo;  // the check
    std::string entidade;
    std::string desktop;
    std::string web;
};

using Plantio = std::function<Esperada(TProviderConnection&, const TMapaLido&)>;

// Maps a web id back to the desktop key of AEntidade. It throws when the id is not numeric
// (std::stoll) or has no map entry. The returned reference points into the map's storage, so it
// lasts only as long as AMapa; Esperada copies it.
const std::string& Origem(const TMapaLido& AMapa, std::string_view AEntidade, const std::string& AWeb) {
    const std::string* origem = AMapa.Desktop(AEntidade, std::stoll(AWeb));
    if (!origem) throw std::runtime_error("not in the map: " + std::string(AEntidade) + " " + AWeb);
    return *origem;
}

// The first desktop key of AEntidade that the map gives one web row only.
std::string UmSo(const TMapaLido& AMapa, std::string_view AEntidade) {
    // First pass counts how many web rows each desktop key has; the second pass returns the first
    // entry, in map order, whose key was counted once. Example: entries A→10, A→11, B→12 give B.
    // That keeps a later lookup of the web row by desktop key unambiguous.
    std::map<std::string, int> vezes;
    for (const auto& entrada : AMapa.Entradas(AEntidade)) ++vezes[entrada.desktop];
    for (const auto& entrada : AMapa.Entradas(AEntidade))
        if (vezes[entrada.desktop] == 1) return entrada.desktop;
    throw std::runtime_error("no single record of " + std::string(AEntidade));
}

// The faults a faulty service could write, one change each.
const std::vector<std::pair<std::string, Plantio>>& Plantios() {
    // Built once on first call. Each pair holds the description used in SCOPED_TRACE and the plant
    // that writes the fault and returns what the reconciliation must report.
    static const std::vector<std::pair<std::string, Plantio>> plantios = {
        {"a family member moved to another family",
         [](TProviderConnection& p, const TMapaLido& m) {
             // The member with the lowest id_fpe among those whose person id is above 1. at(0)
             // throws when there is no such member, and the test loop catches that.
             const auto membro = test::Rows(p.ConWeb,
                                            "select first 1 fpe.id_fpe, fpe.id_pes_fpe, fpe.id_fam_fpe from "
                                            "qor_familia_pessoa fpe where fpe.id_pes_fpe > 1 order by "
                                            "fpe.id_fpe")
                                     .at(0);
             // Moves the member to the smallest family id other than its own. The fault is then
             // reported on the pessoas check for that person, keyed by the person's web id and its
             // desktop origin.
             p.ConWeb.ExecSQL(
                 "update qor_familia_pessoa set id_fam_fpe = (select min(id_fam) from qor_familia where "
                 "id_fam <> " +
                 membro[2] + ") where id_fpe = " + membro[0]);
             return Esperada{"pessoas", "pessoa", Origem(m, entidade::kPessoa, membro[1]), membro[1]};
         }},
        {"a converted dwelling made to look like one the finishing script adds",
         [](TProviderConnection& p, const TMapaLido& m) {
             // A family with one dwelling, so that its web key is that dwelling's.
             std::map<std::string, std::vector<std::int64_t>> porFamilia;
             // Groups each dwelling's web id under the desktop key it came from.
             for (const auto& [familia, id] : m.Entradas(entidade::kDomicilio)) porFamilia[familia].push_back(id);
             for (const auto& [familia, ids] : porFamilia) {
                 // Skips desktop keys that start with "pessoa/", and families with more than one
                 // dwelling, so the chosen web id is that family's only dwelling.
                 if (familia.starts_with("pessoa/") || ids.size() != 1) continue;
                 // Clears the dwelling's address link and sets tipo_moradia_dom to 1; the expected
                 // divergence is on the domicilios check for that dwelling.
                 p.ConWeb.ExecSQL("update qor_domicilio set id_enr_dom = null, tipo_moradia_dom = 1 where id_dom = " +
                                  std::to_string(ids[0]));
                 return Esperada{"domicilios", "domicilio", familia, std::to_string(ids[0])};
             }
             throw std::runtime_error("no converted dwelling");
         }},
        {"an extra person case record for someone whose family has one",
         [](TProviderConnection& p, const TMapaLido& m) {
             // The lowest person id above 1 whose family already has a case record (the join goes
             // through the family, not the person).
             const std::string pessoa = Um(p.ConWeb,
                                           "select min(fpe.id_pes_fpe) from qor_familia_pessoa fpe join "
                                           "qor_prontuario pro on pro.id_fam_pro = fpe.id_fam_fpe where "
                                           "fpe.id_pes_fpe > 1");
             // The new record's generated id, returned by the insert, is the expected web key; the
             // desktop key is that of the person it was filed for.
             const std::string novo = Um(p.ConWeb,
                                         "insert into qor_prontuario (id_pes_pro, tipo_pro, data_pro, "
                                         "status_pro) values (" +
                                             pessoa + ", 1, current_date, 0) returning id_pro");
             return Esperada{"prontuarios", "prontuario", Origem(m, entidade::kPessoa, pessoa), novo};
         }},
        {"two professionals' document-flow users swapped",
         [](TProviderConnection& p, const TMapaLido& m) {
             // at throws unless the map has at least two users. prf turns a user's desktop key
             // into the web id of the professional mapped from the same desktop key.
             const auto& usuarios = m.Entradas(entidade::kUsuario);
             const auto& a = usuarios.at(0);
             const auto& b = usuarios.at(1);
             const auto prf = [&](const std::string& ADesktop) {
                 return std::to_string(*m.Web(entidade::kProfissional, ADesktop));
             };
             // Swaps the two professionals' users: a's professional gets b's web user, then b's
             // professional gets a's. The expectation names user a only.
             p.ConWeb.ExecSQL("update qor_profissional set id_usr_prf = " + std::to_string(b.web) +
                              " where id_prf = " + prf(a.desktop));
             p.ConWeb.ExecSQL("update qor_profissional set id_usr_prf = " + std::to_string(a.web) +
                              " where id_prf = " + prf(b.desktop));
             return Esperada{"usuarios", "usuario", a.desktop, std::to_string(a.web)};
         }},
        {"an appointment's link to its attendance lost",
         [](TProviderConnection& p, const TMapaLido& m) {
             // The lowest appointment that still has an attendance link; the link is then cleared.
             const std::string id = Um(p.ConWeb, "select min(id_agd) from qor_agenda where id_ate_agd is not null");
             p.ConWeb.ExecSQL("update qor_agenda set id_ate_agd = null where id_agd = " + id);
             // The appointment may be mapped as a visit appointment or as a plain one. The
             // non-null pointer decides which entity, and which map, gives the desktop key.
             const bool visita = m.Desktop(entidade::kAgendamentoVisita, std::stoll(id));
             const std::string_view e = visita ? entidade::kAgendamentoVisita : entidade::kAgendamento;
             return Esperada{"agendamentos", std::string(e), Origem(m, e, id), id};
         }},
        {"one person's income row lost",
         [](TProviderConnection& p, const TMapaLido& m) {
             // The first income row by id. Deleting it must show up on the pessoas check of the
             // person who owned it.
             const auto renda = test::Rows(p.ConWeb,
                                           "select first 1 id_pre, id_pes_pre from qor_pessoa_renda order "
                                           "by id_pre")
                                    .at(0);
             p.ConWeb.ExecSQL("delete from qor_pessoa_renda where id_pre = " + renda[0]);
             return Esperada{"pessoas", "pessoa", Origem(m, entidade::kPessoa, renda[1]), renda[1]};
         }},
        {"a file's hash lower-cased",
         [](TProviderConnection& p, const TMapaLido& m) {
             // The first mapped file. Only the letter case of its hash changes, so any hash
             // comparison that ignores case would miss the fault.
             const auto& [origem, cod] = m.Entradas(entidade::kArquivo).front();
             p.ConFileServer.ExecSQL("update gr_arquivos set hash_arq = lower(hash_arq) where cod_arq = " +
                                     std::to_string(cod));
             return Esperada{"arquivos", "arquivo", origem, std::to_string(cod)};
         }},
        {"a file's bytes, size and hash replaced by another file's",
         [](TProviderConnection& p, const TMapaLido& m) {
             // The first mapped file a, and some file b whose hash differs from a's, found in the
             // file-server database rather than in the map.
             const auto& arquivos = m.Entradas(entidade::kArquivo);
             const std::string a = std::to_string(arquivos.front().web);
             const std::string b = Um(p.ConFileServer,
                                      "select first 1 cod_arq from gr_arquivos where hash_arq <> "
                                      "(select hash_arq from gr_arquivos where cod_arq = " +
                                          a + ")");
             std::string copia;
             // Builds one SET list with a comma before every column but the first. Example:
             // "conteudo_arq = (select b.conteudo_arq from gr_arquivos b where b.cod_arq = <b>),
             // tamanho_arq = …, hash_arq = …". All three columns are copied together, so a's row
             // stays self-consistent and only the comparison with its desktop source can catch it.
             for (const char* coluna : {"conteudo_arq", "tamanho_arq", "hash_arq"})
                 copia += std::string(copia.empty() ? "" : ", ") + coluna + " = (select b." + coluna +
                          " from gr_arquivos b where b.cod_arq = " + b + ")";
             p.ConFileServer.ExecSQL("update gr_arquivos set " + copia + " where cod_arq = " + a);
             return Esperada{"arquivos", "arquivo", arquivos.front().desktop, a};
         }},
        {"a flow person duplicated",
         [](TProviderConnection& p, const TMapaLido& m) {
             // Copies the first mapped flow person into a new row, then copies its physical-person
             // row under the new id. The expected web key is the copy, which has no map entry of
             // its own.
             const auto& [desktop, id] = m.Entradas(entidade::kPessoaFluxoNova).front();
             const std::string novo = Um(p.ConPapyrant,
                                         "insert into doc_pessoa (tipo_pes, status_pes, documento_pes, "
                                         "nome_pes) select tipo_pes, status_pes, documento_pes, nome_pes "
                                         "from doc_pessoa where id_pes = " +
                                             std::to_string(id) + " returning id_pes");
             p.ConPapyrant.ExecSQL("insert into doc_pessoa_fisica (id_pes_pfi, dtnasc_pfi) select " + novo +
                                   ", dtnasc_pfi from doc_pessoa_fisica where id_pes_pfi = " + std::to_string(id));
             return Esperada{"pessoas_fluxo", "pessoa_fluxo_nova", desktop, novo};
         }},
        {"an attendance duplicated",
         [](TProviderConnection& p, const TMapaLido& m) {
             // Duplicates the first mapped attendance. The copy is unmapped, so it is expected on
             // the sem_origem check, keyed by the original's desktop key and the copy's id.
             const auto& [desktop, id] = m.Entradas(entidade::kAtendimento).front();
             const std::string novo =
                 Um(p.ConWeb,
                    "insert into qor_atendimentos (id_cnv, id_uni_ate, data_ate, registro_ate, metodo_ate) "
                    "select id_cnv, id_uni_ate, data_ate, registro_ate, metodo_ate from qor_atendimentos "
                    "where id_ate = " +
                        std::to_string(id) + " returning id_ate");
             return Esperada{"sem_origem", "atendimento", desktop, novo};
         }},
        {"a person's contact lost",
         [](TProviderConnection& p, const TMapaLido& m) {
             // A desktop person's, not a professional's.
             for (const auto& contato :
                  test::Rows(p.ConWeb, "select id_pco, id_pes_pco from qor_pessoa_contato order by id_pco")) {
                 // Only contacts of people mapped as desktop persons; contacts of anyone else are
                 // skipped, so the fault lands on a person the pessoas_detalhes check compares.
                 if (!m.Desktop(entidade::kPessoa, std::stoll(contato[1]))) continue;
                 p.ConWeb.ExecSQL("delete from qor_pessoa_contato where id_pco = " + contato[0]);
                 return Esperada{"pessoas_detalhes", "pessoa", Origem(m, entidade::kPessoa, contato[1]), contato[1]};
             }
             throw std::runtime_error("no person's contact");
         }},
        {"a family's reference person handed to another member",
         [](TProviderConnection& p, const TMapaLido& m) {
             // The lowest family id with more than one member; rows 1 keeps a single row even
             // though the grouping yields one per family.
             const std::string familia = Um(p.ConWeb,
                                            "select min(id_fam_fpe) from qor_familia_pessoa group by id_fam_fpe "
                                            "having count(*) > 1 order by 1 rows 1");
             // Rewrites every member of that family at once, turning 'S' into 'N' and any other
             // value into 'S', and setting id_fvi_fpe from the same iif test.
             p.ConWeb.ExecSQL(
                 "update qor_familia_pessoa set referencia_fpe = iif(referencia_fpe = 'S', 'N', 'S'), "
                 "id_fvi_fpe = iif(referencia_fpe = 'S', 21, null) where id_fam_fpe = " +
                 familia);
             return Esperada{"familias", "familia", Origem(m, entidade::kFamilia, familia), familia};
         }},
        {"a dwelling's house number changed",
         [](TProviderConnection& p, const TMapaLido& m) {
             // The first mapped dwelling whose desktop key does not start with "pessoa/".
             for (const auto& [familia, id] : m.Entradas(entidade::kDomicilio)) {
                 if (familia.starts_with("pessoa/")) continue;
                 // Appends '9' to the dwelling's address number; coalesce makes a null number
                 // become '9', so the value changes either way.
                 p.ConWeb.ExecSQL(
                     "update qor_endereco set numero_enr = coalesce(numero_enr, '') || '9' where id_enr "
                     "= (select id_enr_dom from qor_domicilio where id_dom = " +
                     std::to_string(id) + ")");
                 return Esperada{"enderecos_domicilios", "domicilio", familia, std::to_string(id)};
             }
             throw std::runtime_error("no converted dwelling");
         }},
        {"a benefit grant given to another person",
         [](TProviderConnection& p, const TMapaLido& m) {
             // Moves the first mapped grant to the highest person id other than its own; coalesce
             // lets a grant with no person still pick one.
             const auto& [desktop, id] = m.Entradas(entidade::kConcessaoBeneficio).front();
             p.ConWeb.ExecSQL(
                 "update qor_prograbene_concessao set id_pes_pbc = (select max(id_pes) from qor_pessoa "
                 "where id_pes <> coalesce(id_pes_pbc, 0)) where id_pbc = " +
                 std::to_string(id));
             return Esperada{"beneficios", "concessao_beneficio", desktop, std::to_string(id)};
         }},
        {"a contract's unit lost",
         [](TProviderConnection& p, const TMapaLido& m) {
             const auto& [desktop, id] = m.Entradas(entidade::kContrato).front();
             // Sets the first mapped contract's unit to -1, the value this plant writes.
             p.ConWeb.ExecSQL("update qor_contratos set id_uni_con = -1 where id_con = " + std::to_string(id));
             return Esperada{"contratos", "contrato", desktop, std::to_string(id)};
         }},
        {"a group session's presence lost",
         [](TProviderConnection& p, const TMapaLido& m) {
             // The earliest group session that has any presence row.
             const std::string encontro = Um(p.ConWeb, "select min(id_enc_pre) from qor_atend_encontrospresenca");
             // Notes that point at those presences are deleted first, so no note is left referring
             // to a deleted presence row.
             p.ConWeb.ExecSQL(
                 "delete from qor_anotacao where id_pre_ano in (select id_pre from "
                 "qor_atend_encontrospresenca where id_enc_pre = " +
                 encontro + ")");
             p.ConWeb.ExecSQL("delete from qor_atend_encontrospresenca where id_enc_pre = " + encontro);
             return Esperada{"encontros", "encontro", Origem(m, entidade::kEncontro, encontro), encontro};
         }},
        {"a street renamed",
         [](TProviderConnection& p, const TMapaLido& m) {
             // A street whose desktop key has exactly one web row, so dereferencing the Web lookup
             // gives that row's id.
             const std::string desktop = UmSo(m, entidade::kLogradouro);
             const std::int64_t id = *m.Web(entidade::kLogradouro, desktop);
             p.ConWeb.ExecSQL("update qor_logradouro set descricao_log = descricao_log || ' II' where id_log = " +
                              std::to_string(id));
             return Esperada{"cadastros", "logradouro", desktop, std::to_string(id)};
         }},
        {"a project participation moved to another unit",
         [](TProviderConnection& p, const TMapaLido& m) {
             // Same single-row choice for a project participation; its unit is then set to -1.
             const std::string desktop = UmSo(m, entidade::kParticipacao);
             const std::int64_t id = *m.Web(entidade::kParticipacao, desktop);
             p.ConWeb.ExecSQL("update qor_prograbene_pessoa set id_uni_pbp = -1 where id_pbp = " + std::to_string(id));
             return Esperada{"projetos", "participacao", desktop, std::to_string(id)};
         }},
        {"a monthly report follow-up dated a day later",
         [](TProviderConnection& p, const TMapaLido& m) {
             // Moves the first mapped monthly-report follow-up one day later; it must fail the
             // acompanhamentos check.
             const auto& [desktop, id] = m.Entradas(entidade::kAtendimentoRma).front();
             p.ConWeb.ExecSQL("update qor_atendimentos set data_ate = data_ate + 1 where id_ate = " +
                              std::to_string(id));
             return Esperada{"acompanhamentos", "atendimento_rma", desktop, std::to_string(id)};
         }},
    };
    // The same vector is returned on every call, in the order above; the plants run in that order.
    return plantios;
}

TEST_F(Plantas, CleanSmallRunPassesRecordByRecord) {
    // The run itself must have finished clean, with the run's own reconciliation approved.
    ASSERT_EQ(report_.resultado, TRunOutcome::Clean) << report_.mensagemFinal;
    EXPECT_EQ(report_.conciliacaoAprovada, true) << report_.conciliacao << report_.falhaConciliacao.value_or("");
    // A fresh reconciliation of the same databases and map must also pass.
    const TConciliacao conciliacao = Conciliar(run_->Provider(), mapa_);
    EXPECT_TRUE(conciliacao.Aprovada()) << conciliacao.Texto();
    // Each comparison must have compared at least one record, so no check passes only because it
    // had nothing to compare.
    for (const auto& c : conciliacao.comparacoes) EXPECT_GT(c.comparados, 0) << c.nome;
    // The rules' desktop keys are in the record, one file per rule.
    EXPECT_TRUE(std::filesystem::exists(report_.registro / "conciliacao" /
                                        "regra-profissionais--profissionais-sem-cpf-nem-cnpj-ignorado-s.csv"));
}

// All plants share one TMapaLido, read once. Each plant's change is undone before the next, so
// every plant starts from the databases as the run left them.
TEST_F(Plantas, EachPlantedFaultFailsNamingTheRecord) {
    TProviderConnection& provider = run_->Provider();
    const TMapaLido mapa(mapa_);
    for (const auto& [fault, plantar] : Plantios()) {
        // Tags every failure inside this iteration with the fault's description.
        SCOPED_TRACE(fault);
        // The plant and the reconciliation run inside this transaction, so the plant's writes can
        // be rolled back afterwards.
        provider.StartServiceTransaction();
        TConciliacao conciliacao;
        Esperada esperada;
        // A plant that throws (no suitable row, no map entry) is rolled back and reported as a
        // failure; the loop then goes on with the next plant.
        try {
            esperada = plantar(provider, mapa);
            conciliacao = Conciliar(provider, mapa_);
        } catch (const std::exception& e) {
            provider.ConWeb.Rollback();
            ADD_FAILURE() << e.what();
            continue;
        }
        // Rolled back before any assertion, so an ASSERT_NE that returns from the test does not
        // leave the plant in place.
        provider.ConWeb.Rollback();

        // Any plant must make the whole reconciliation fail.
        EXPECT_FALSE(conciliacao.Aprovada());
        // Finds the comparison whose tipo is the plant's check; without it, there is no divergence
        // list to search.
        const auto c = std::find_if(conciliacao.comparacoes.begin(), conciliacao.comparacoes.end(),
                                    [&](const auto& AComparacao) { return AComparacao.tipo == esperada.tipo; });
        ASSERT_NE(c, conciliacao.comparacoes.end()) << esperada.tipo;
        // The divergence must match the entity and both keys exactly, not merely appear somewhere
        // in the check.
        const bool achada = std::any_of(c->divergencias.begin(), c->divergencias.end(), [&](const TDivergencia& d) {
            return d.entidade == esperada.entidade && d.chaveDesktop == esperada.desktop && d.chaveWeb == esperada.web;
        });
        EXPECT_TRUE(achada) << esperada.entidade << " desktop " << esperada.desktop << ", web " << esperada.web << "\n"
                            << conciliacao.Texto();
        // The report text must name the record as "<entity> desktop <key>, web <key>".
        EXPECT_NE(
            conciliacao.Texto().find(esperada.entidade + " desktop " + esperada.desktop + ", web " + esperada.web),
            std::string::npos);
        // The verdict must name the comparison that failed.
        EXPECT_NE(conciliacao.Veredito().find(c->nome), std::string::npos) << conciliacao.Veredito();
    }
    // Each plant was rolled back: the run's databases reconcile again.
    EXPECT_TRUE(Conciliar(provider, mapa_).Aprovada());
}

}  // namespace
}  // namespace qor
