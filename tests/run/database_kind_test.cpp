/*
 * Checks how the run tells the five kinds of database apart, using one temporary database per
 * TDatabaseKind. The fixture maps each kind to its database. WebTargets builds the web tables and
 * columns the service list writes, and every check takes that list. One test hands each database
 * to each place and expects a refusal exactly when the two differ. Another drops one needed table
 * or column per kind and expects it named. The last shows web carrier columns are listed as needs
 * but never reported missing.
 */
#include <gtest/gtest.h>

#include "run/database_kind.h"
#include "run/web_targets.h"
#include "services/service_list.h"
#include "support/five_databases.h"

namespace qor {
namespace {

class DatabaseKind : public ::testing::Test {
protected:
    // The switch covers all five kinds; the trailing return is reached only for a value outside
    // the enumeration, and then answers with the web database.
    const test::TempDatabase& Of(TDatabaseKind kind) const {
        switch (kind) {
            case TDatabaseKind::Desktop:
                return *dbs_.desktop;
            case TDatabaseKind::Fotos:
                return *dbs_.fotos;
            case TDatabaseKind::Web:
                return *dbs_.web;
            case TDatabaseKind::FileServer:
                return *dbs_.fileserver;
            case TDatabaseKind::Papyrant:
                return *dbs_.papyrant;
        }
        return *dbs_.web;
    }
    std::vector<TWebTarget> WebTargets() { return RunWebTargets(provider_, ServiceList()); }

    // A fixture member, so each test gets its own five databases and a schema change in one test
    // never reaches another.
    test::FiveDatabases dbs_{"kind"};
    TProviderConnection provider_;
};

// Every database given in every place: only its own place takes it, and a
// refusal names the place, the path and the database it looks like.
TEST_F(DatabaseKind, EachDatabaseServesOnlyAsItsOwnKind) {
    const auto targets = WebTargets();
    for (TDatabaseKind place : kDatabaseKinds) {
        for (TDatabaseKind given : kDatabaseKinds) {
            const auto connection = Of(given).Connect(given != TDatabaseKind::Fotos);
            const auto refusal = KindRefusal(*connection, place, targets);
            const std::string name = KindName(place);
            SCOPED_TRACE(name + " given " + KindName(given));
            if (place == given) {
                // gtest evaluates the streamed *refusal only when the expectation fails, that is,
                // only when the optional holds a value.
                EXPECT_FALSE(refusal) << *refusal;
                continue;
            }
            // ASSERT ends the test here, so the dereferences below never touch an empty optional.
            ASSERT_TRUE(refusal);
            // rfind with position 0 only matches at the start, so comparing the result with 0 is a
            // starts-with check.
            EXPECT_EQ(refusal->rfind("O banco informado como " + name + " (" + Of(given).Path() +
                                         ") não é um banco do " + name + ": não tem nenhuma das ",
                                     0),
                      0u)
                << *refusal;
            EXPECT_NE(refusal->find("\nO banco nesse caminho parece ser o do " + std::string(KindName(given)) +
                                    ".\nVerifique se o caminho aponta para o banco do " + name + "."),
                      std::string::npos)
                << *refusal;
        }
    }
}

// A database of the right kind that lacks a table or a column the run uses
// is refused, naming what it lacks.
TEST_F(DatabaseKind, WhatADatabaseLacksIsNamed) {
    const struct {
        TDatabaseKind kind;
        const char* change;
        const char* lacks;
    } cases[] = {
        {TDatabaseKind::Desktop, "alter table pessoa drop nis", "faltam nele pessoa.nis, que a conversão usa."},
        {TDatabaseKind::Fotos, "drop table anexos", "faltam nele anexos, que a conversão usa."},
        {TDatabaseKind::Web, "alter table qor_familia drop renda_percapta",
         "faltam nele qor_familia.renda_percapta, que a conversão usa."},
        {TDatabaseKind::FileServer, "alter table gr_arquivos drop hash_arq",
         "faltam nele gr_arquivos.hash_arq, que a conversão usa."},
        {TDatabaseKind::Papyrant, "drop table doc_pessoa_contato",
         "faltam nele doc_pessoa_contato, que a conversão usa."},
    };
    const auto targets = WebTargets();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        // The schema change goes in before connecting so the new connection's catalog already
        // lacks it. Each case alters a different kind, so the changes never pile up on one
        // database.
        Of(c.kind).Exec({c.change});
        const auto connection = Of(c.kind).Connect(c.kind != TDatabaseKind::Fotos);
        const auto refusal = KindRefusal(*connection, c.kind, targets);
        ASSERT_TRUE(refusal);
        const std::string name = KindName(c.kind);
        // The whole text is compared here. A database of the right kind names what it lacks
        // ("faltam nele ..."), where a database of another kind gets "não tem nenhuma das ..." and
        // a guess of what it is.
        EXPECT_EQ(*refusal, "O banco informado como " + name + " (" + Of(c.kind).Path() + ") não é um banco do " +
                                name + ": " + c.lacks + "\nVerifique se o caminho aponta para o banco do " + name +
                                ".");
    }
}

// The carriers are added by the preparation; a web database without them
// is of its kind.
TEST_F(DatabaseKind, TheWebNeedsNoCarrier) {
    const auto targets = WebTargets();
    // A freshly built web database, before any preparation has added carriers, shows nothing
    // missing for its kind.
    EXPECT_TRUE(MissingForKind(TWebCatalog::Read(*dbs_.web->Connect()), TDatabaseKind::Web, targets).empty());
    // KindNeeds still lists qor_pessoa.id_dskp, which MissingForKind did not report above. Carrier
    // columns are part of the needs yet exempt from the missing check.
    const auto needs = KindNeeds(TDatabaseKind::Web, targets);
    EXPECT_TRUE(std::any_of(needs.begin(), needs.end(), [](const TTableColumns& t) {
        return t.table == "qor_pessoa" && std::find(t.columns.begin(), t.columns.end(), "id_dskp") != t.columns.end();
    }));
}

}  // namespace
}  // namespace qor
