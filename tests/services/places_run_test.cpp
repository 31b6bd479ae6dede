/*
 * Runs the conversion driver end to end over a generated small sample municipality and checks that
 * each places service reports the desktop's own count. The test builds five databases with the
 * external sample tool, attaches the provider's connections and selects a municipality. It then
 * runs eight services in order through TConversionDriver and compares their messages with
 * MensagemConvertidos over counts queried from the desktop database. Further checks cover unit
 * addresses, contract places, concessions and items, and an invoice number past 32 bits. At the
 * end the databases are dropped unless QOR_KEEP_TEST_DB is set.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "run/conversion_driver.h"
#include "services/bairro.h"
#include "services/cartorio.h"
#include "services/contrato.h"
#include "services/count_message.h"
#include "services/distrito.h"
#include "services/locais.h"
#include "services/logradouro.h"
#include "services/regiao.h"
#include "services/unidade.h"
#include "support/rows.h"
#include "support/schema_db.h"
#include "support/silent_run_log.h"

namespace qor {
namespace {

// Factory in the form the driver's service list takes: it builds a Service on the given provider
// and hands ownership to the driver.
template <typename Service>
std::unique_ptr<TServiceBase> Make(TProviderConnection& p) {
    return std::make_unique<Service>(p);
}

// Reads the first column of the first row as a 64-bit count. at() throws when the query returns no
// rows, and stoll throws on text that is not a number.
std::int64_t Count(db::Connection& connection, const std::string& sql) {
    return std::stoll(test::Rows(connection, sql).at(0).at(0));
}

// The services up to the registry offices, run by the driver over the small
// sample municipality: every count message agrees with the desktop's own
// counts (read after the run, whose preparation flags the only person of an
// entity as its responsible).
TEST(PlacesRun, SmallSampleCountsMatchTheDesktop) {
    // The process id in the name keeps separate test processes from sharing database files.
    const std::string name = "places-run-" + std::to_string(::getpid());
    const std::string dir = test::Env("QOR_FB_DATA", "/tmp");
    // QOR_SAMPLE names the sample generator command. Its output is discarded, and a nonzero exit
    // stops the test before anything is attached.
    const std::string command = std::string(QOR_SAMPLE) + " --size small --name " + name + " --dir " + dir +
                                " > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    TProviderConnection provider;
    // Attaches one connection to <dir>/<name>-<kind>.fdb. ServerParams gets the negation of
    // desktop_user, so the desktop connection passes false and the other four pass true.
    auto attach = [&](db::Connection& c, const char* kind, bool desktop_user) {
        const auto params = test::ServerParams(dir + "/" + name + "-" + kind + ".fdb", !desktop_user, c.IsUtf8());
        for (const auto& [key, value] : params.Entries()) c.Params().Set(key, value);
        c.Open();
    };
    attach(provider.ConDesktop, "desktop", true);
    attach(provider.ConFotos, "fotos", false);
    attach(provider.ConWeb, "web", false);
    attach(provider.ConFileServer, "fileserver", false);
    attach(provider.ConPapyrant, "papyrant", false);
    // The municipality is read from the query's current row right after it is opened, and every
    // service then runs for that one.
    provider.OpenMunicipios();
    provider.SetMunicipio(provider.qryConMunicipio.FieldByName("id_mun").AsInteger());

    test::SilentRunLog log;
    // The driver writes its run records under a temporary directory named like the databases; the
    // directory is removed as soon as Wait returns.
    const auto records = std::filesystem::temp_directory_path() / name;
    // Services run in the listed order, and the expected messages below follow the same order.
    TConversionDriver driver(provider, log,
                             {&Make<TBairro>, &Make<TLogradouro>, &Make<TDistrito>, &Make<TRegiao>, &Make<TUnidade>,
                              &Make<TLocais>, &Make<TContrato>, &Make<TCartorio>},
                             records);
    ASSERT_EQ(driver.Start(), TStartResult::Started);
    const TRunReport report = driver.Wait();
    std::filesystem::remove_all(records);

    EXPECT_EQ(report.resultado, TRunOutcome::Clean) << report.mensagemFinal;
    db::Connection& desk = provider.ConDesktop;
    // Each expected count follows the service's merge rule: neighbourhoods by distinct
    // description; streets by distinct type and name; places as each entity joined with its
    // responsible person; registry offices by distinct name, municipality and holder, including
    // persons' office names and dropping empty names.
    const std::vector<std::string> expected{
        MensagemConvertidos("Bairros", Count(desk, "select count(distinct descricao) as n from bairro")),
        MensagemConvertidos("Logradouros",
                    Count(desk, "select count(*) as n from (select distinct l.id_tipo_logradouro, l.de_logradouro, "
                                "t.de_tipo_logradouro from logradouro l join tipo_logradouro t on "
                                "t.id_tipo_logradouro = l.id_tipo_logradouro)")),
        MensagemConvertidos("Distritos", Count(desk, "select count(*) as n from distrito")),
        MensagemConvertidos("Regiões", Count(desk, "select count(*) as n from localizacao")),
        MensagemConvertidos("Unidades", Count(desk, "select count(*) as n from unidade")),
        MensagemConvertidos("Locais", Count(desk, "select count(*) as n from entidade ent left join entidade_pessoa "
                                                  "epes on epes.id_entidade = ent.id_entidade and "
                                                  "epes.flag_responsavel = 'S'")),
        MensagemConvertidos("Contratos", Count(desk, "select count(*) as n from contrato")),
        MensagemConvertidos("Cartórios",
                            Count(desk, "select count(*) as n from (select distinct cartorio, cd_municipio, titular "
                                        "from (select cartorio, cd_municipio, coalesce(titular, substituto) as titular "
                                        "from cartorio union all select nome_cartorio, null, null from pessoa where "
                                        "id_cartorio is null)) where char_length(cartorio) > 0")),
    };

    std::vector<std::string> messages;
    for (const auto& s : report.servicos) messages.push_back(s.mensagem);
    EXPECT_EQ(messages, expected);
    // Every unit's address is linked, and the carrier is emptied at the end.
    EXPECT_EQ(Count(provider.ConWeb, "select count(*) as n from qor_unidades where id_enr_uni is null or sigla_uni is not null"), 0);
    // Contracts find their places through the entity carrier, and every
    // concession and item of a desktop contract is converted.
    db::Connection& web = provider.ConWeb;
    // Contracts get place 0 on the web exactly as often as their entity is missing on the desktop.
    EXPECT_EQ(Count(web, "select count(*) as n from qor_contratos where id_loc_con = 0"),
              Count(desk, "select count(*) as n from contrato con where not exists "
                          "(select 1 from entidade ent where ent.id_entidade = con.id_entidade)"));
    EXPECT_EQ(Count(web, "select count(*) as n from qor_contr_concessao"),
              Count(desk, "select count(*) as n from concessao cco join contrato con on con.id_contrato = cco.id_contrato"));
    EXPECT_EQ(Count(web, "select count(*) as n from qor_contr_conce_itens"),
              Count(desk, "select count(*) as n from itens itn join concessao cco on cco.id_concessao = itn.id_concessao "
                          "join contrato con on con.id_contrato = cco.id_contrato"));
    // The invoice number past the 32-bit range is still an invoice.
    EXPECT_EQ(test::Rows(web, "select tipo_doc_cci from qor_contr_conce_itens where doc_numero_cci = '2147483648'"),
              (test::TextRows{{"0"}}));

    // The municipality query is closed before the connections. Each connection's parameters are
    // copied before Close, so the database can still be dropped afterwards.
    provider.qryConMunicipio.Close();
    for (db::Connection* c : {&provider.ConDesktop, &provider.ConFotos, &provider.ConWeb, &provider.ConFileServer,
                              &provider.ConPapyrant}) {
        const db::ConnectionParams params = c->Params();
        c->Close();
        if (!std::getenv("QOR_KEEP_TEST_DB")) db::Connection::DropDatabase(params);
    }
}

}  // namespace
}  // namespace qor
