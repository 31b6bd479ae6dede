#pragma once
// Small desktop and web databases for the services that run after persons:
// the web side holds the temporary carriers, and tests add the web persons
// the persons service would have written.

#include <gtest/gtest.h>

#include <optional>

#include "run/carriers.h"
#include "support/rows.h"
#include "support/schema_db.h"

namespace qor::test {

class PeopleFixture : public ::testing::Test {
protected:
    void SetUp() override {
        desktop_ = NewSchemaDatabase(SchemaKind::Desktop, "people-desktop");
        web_ = NewSchemaDatabase(SchemaKind::Web, "people-web");
        Attach(provider_.ConDesktop, *desktop_);
        Attach(provider_.ConWeb, *web_);
        AddCarriers(provider_.ConWeb);
    }

    void Desktop(std::initializer_list<std::string> statements) {
        for (const auto& sql : statements) provider_.ConDesktop.ExecSQL(sql);
    }
    void WebExec(std::initializer_list<std::string> statements) {
        for (const auto& sql : statements) provider_.ConWeb.ExecSQL(sql);
    }
    TextRows Web(const std::string& sql) { return Rows(provider_.ConWeb, sql); }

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
            provider_.ConWeb.ExecSQL("insert into qor_pessoa (id_pes, tipo_pes, nome_pes, id_dskp, dskp_prf, id_pla, "
                                     "dskp_id_familia) values (" +
                                     std::to_string(p.id_pes) + ", 0, 'Pessoa " + std::to_string(p.id_pes) + "', " +
                                     text(p.id_dskp) + ", " + text(p.dskp_prf) + ", " + text(p.familia) + ", " +
                                     text(p.familia) + ")");
    }

    // The id the identity gives the next row inserted without one.
    std::string NextIdentity(const std::string& table, const std::string& column, const std::string& value_column) {
        provider_.ConWeb.ExecSQL("insert into " + table + " (" + value_column + ") values (null)");
        return Web("select max(" + column + ") from " + table)[0][0];
    }

    std::unique_ptr<TempDatabase> desktop_, web_;
    TProviderConnection provider_;
};

}  // namespace qor::test
