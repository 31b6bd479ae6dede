#pragma once
// What the conversion services' tests stand on: the five databases of a run,
// made from the project's DDL scripts, a provider opened on them with the web
// database as the preparation leaves it (the temporary carriers added), the
// helpers that write the rows a service reads and read back the rows it
// writes, and a service run in its own transaction.

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

#include "data/provider_connection.h"
#include "run/carriers.h"
#include "support/five_databases.h"
#include "support/rows.h"

namespace qor::test {

// Runs a service the way the driver does: inside its own transaction, which
// the file-server and document-flow connections join. Returns its message.
template <typename Service>
std::string RunService(Service& service, TProviderConnection& provider) {
    provider.StartServiceTransaction();
    try {
        std::string message = service.Converter();
        provider.ConWeb.Commit();
        return message;
    } catch (...) {
        provider.ConWeb.Rollback();
        throw;
    }
}

template <typename Service>
std::string RunService(TProviderConnection& provider) {
    Service service(provider);
    return RunService(service, provider);
}

class ServiceFixture : public ::testing::Test {
protected:
    void SetUp() override {
        databases_ =
            std::make_unique<FiveDatabases>(::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name());
        databases_->AttachTo(provider_);
        AddCarriers(provider_.ConWeb);
    }

    void Desktop(std::initializer_list<std::string> statements) {
        for (const auto& sql : statements) provider_.ConDesktop.ExecSQL(sql);
    }
    void WebExec(std::initializer_list<std::string> statements) {
        for (const auto& sql : statements) provider_.ConWeb.ExecSQL(sql);
    }
    TextRows Web(const std::string& sql) { return Rows(provider_.ConWeb, sql); }
    TextRows Files(const std::string& sql) { return Rows(provider_.ConFileServer, sql); }

    // A web person as the persons service leaves it: a desktop person (id_dskp,
    // family) or, with dskp_prf set, a desktop professional.
    struct WebPerson {
        int id_pes;
        std::optional<int> id_dskp;
        std::optional<int> dskp_prf;
        std::optional<int> familia;
    };
    void WebPersons(std::initializer_list<WebPerson> persons) {
        auto text = [](std::optional<int> v) { return v ? std::to_string(*v) : std::string("null"); };
        for (const WebPerson& p : persons)
            provider_.ConWeb.ExecSQL(
                "insert into qor_pessoa (id_pes, tipo_pes, nome_pes, id_dskp, dskp_prf, id_pla, "
                "dskp_id_familia) values (" +
                std::to_string(p.id_pes) + ", 0, 'Pessoa " + std::to_string(p.id_pes) + "', " + text(p.id_dskp) + ", " +
                text(p.dskp_prf) + ", " + text(p.familia) + ", " + text(p.familia) + ")");
    }

    // The id the identity gives the next row inserted without one.
    std::string NextIdentity(const std::string& table, const std::string& column, const std::string& value_column) {
        provider_.ConWeb.ExecSQL("insert into " + table + " (" + value_column + ") values (null)");
        return Web("select max(" + column + ") from " + table)[0][0];
    }

    // Declared first so that the provider lets go of the databases before
    // they are dropped.
    std::unique_ptr<FiveDatabases> databases_;
    TProviderConnection provider_;
};

}  // namespace qor::test
