#pragma once
// The document-flow database as the flow services find it: its identities
// stand past rows made elsewhere, and other products' persons are in it.

#include <initializer_list>
#include <string>

#include "support/service_fixture.h"

namespace qor::test {

class FlowFixture : public ServiceFixture {
protected:
    void SetUp() override {
        ServiceFixture::SetUp();
        FlowExec({"alter table doc_pessoa alter column id_pes restart with 600",
                  "alter table aut_usuario alter column id_usr restart with 900"});
    }
    void FlowExec(std::initializer_list<std::string> statements) {
        for (const auto& sql : statements) provider_.ConPapyrant.ExecSQL(sql);
    }
    TextRows FlowRows(const std::string& sql) { return Rows(provider_.ConPapyrant, sql); }

    // A flow person as another product left it.
    void FlowPerson(int id, const std::string& nome, const std::string& documento, const std::string& nascimento) {
        FlowExec({"insert into doc_pessoa (id_pes, tipo_pes, status_pes, documento_pes, nome_pes) values (" +
                      std::to_string(id) + ", 0, 0, '" + documento + "', '" + nome + "')",
                  "insert into doc_pessoa_fisica (id_pes_pfi, dtnasc_pfi) values (" + std::to_string(id) + ", " +
                      nascimento + ")"});
    }
};

}  // namespace qor::test
