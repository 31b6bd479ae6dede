/*
 * Checks TProviderConnection's starting state and its municipality list, and that
 * TTransacaoServico spans the web, file-server and document-flow connections. Each database test
 * copies a temporary database's parameters onto a provider connection before opening it.
 */
#include <gtest/gtest.h>

#include "data/provider_connection.h"
#include "data/transacao_servico.h"
#include "support/rows.h"
#include "support/test_db.h"

namespace qor {
namespace {

TEST(Provider, StartsClosedWithNoMunicipalityAndDesignTimeParameters) {
    TProviderConnection p;
    EXPECT_EQ(p.Municipio(), 0);
    EXPECT_FALSE(p.ConDesktop.IsOpen());
    EXPECT_FALSE(p.qryConMunicipio.Active());
    EXPECT_EQ(p.ConDesktop.Params().Get("User_Name"), "VBLMRTQ8");
    EXPECT_EQ(p.ConWeb.Params().Get("Port"), "3056");
    EXPECT_EQ(p.ConWeb.Params().Get("CharacterSet"), "UTF8");
    EXPECT_FALSE(p.ConFotos.Params().Has("CharacterSet"));
}

TEST(Provider, MunicipalityListIsOrderedByOwnNameAndClosesWithTheWebConnection) {
    test::TempDatabase web("provider-web");
    web.Exec({"create table qor_estado (id_est integer, sigla_est varchar(2))",
              "create table qor_municipio (id_mun integer, id_est_mun integer, descricao_mun varchar(60))",
              "insert into qor_estado values (1, 'SP')", "insert into qor_estado values (2, 'AC')",
              "insert into qor_municipio values (10, 1, 'Zé Doca')",
              "insert into qor_municipio values (11, 2, 'Acrelândia')"});
    TProviderConnection p;
    const db::ConnectionParams params = web.Params();
    // Copies the temporary database's parameters over ConWeb's, so it opens that database.
    for (const auto& [name, value] : params.Entries()) p.ConWeb.Params().Set(name, value);
    p.ConWeb.Open();
    p.OpenMunicipios();
    ASSERT_EQ(p.qryConMunicipio.RecordCount(), 2u);
    // Each description gets " - " and its state's sigla; ordering by that text puts Acrelândia (id
    // 11) first, although Zé Doca has the lower id.
    EXPECT_EQ(p.qryConMunicipio.FieldByName("descricao_mun").AsString(), "Acrelândia - AC");
    EXPECT_EQ(p.qryConMunicipio.FieldByName("id_mun").AsInteger(), 11);
    // Closing the web connection also closes the municipality query that reads from it.
    p.CloseWeb();
    EXPECT_FALSE(p.qryConMunicipio.Active());
    EXPECT_FALSE(p.ConWeb.IsOpen());
}

// A service's writes on the web, file-server and document-flow databases
// are committed together, or rolled back together when the transaction is
// left without its commit (a service that raised).
TEST(ServiceTransaction, CommitsTheThreeDatabasesOrRollsThemBackWhenLeftUncommitted) {
    const test::TempDatabase web("transacao-web"), files("transacao-fileserver"), flow("transacao-papyrant");
    TProviderConnection p;
    for (const auto& [connection, database] :
         {std::pair{&p.ConWeb, &web}, std::pair{&p.ConFileServer, &files}, std::pair{&p.ConPapyrant, &flow}}) {
        database->Exec({"create table t (v integer)"});
        const db::ConnectionParams params = database->Params();
        for (const auto& [name, value] : params.Entries()) connection->Params().Set(name, value);
        connection->Open();
    }
    const auto write = [&p](int v) {
        for (db::Connection* c : {&p.ConWeb, &p.ConFileServer, &p.ConPapyrant})
            c->ExecSQL("insert into t (v) values (" + std::to_string(v) + ")");
    };
    {
        TTransacaoServico committed(p);
        write(1);
        // Confirmar commits the insert of 1 on all three connections.
        committed.Confirmar();
    }
    {
        // Leaving scope without Confirmar rolls back the insert of 2 on all three.
        TTransacaoServico left(p);
        write(2);
    }
    // Only the committed 1 remains, and no connection is still inside a transaction.
    for (db::Connection* c : {&p.ConWeb, &p.ConFileServer, &p.ConPapyrant}) {
        EXPECT_FALSE(c->InTransaction()) << c->Role();
        EXPECT_EQ(test::Rows(*c, "select v from t"), (test::TextRows{{"1"}})) << c->Role();
    }
}

}  // namespace
}  // namespace qor
