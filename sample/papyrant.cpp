#include "papyrant.h"

#include <string>

#include "context.h"
#include "db/named_params.h"
#include "db/statement.h"
#include "db/value.h"
#include "text/login_usuario.h"
#include "text/string_utils.h"

namespace qor::sample {
namespace {

// The zero point of dates: what a conversion writes for a missing birth date.
const db::DateTime kSemData = db::DateTime::FromDate(1899, 12, 30);

enum class Seed { UserWithItsLogin, UserWithAnotherLogin, PersonOnly };

class Flow {
public:
    explicit Flow(db::Connection& papyrant) : papyrant_(papyrant) {}

    // A flow person; returns its id.
    db::Value Person(const std::string& name, const std::string& document, const db::DateTime& born) {
        const auto person = db::Select(papyrant_, person_, {db::Value::Text(document), db::Value::Text(name)});
        const db::Value id = person.rows.at(0).at(0);
        db::Execute(papyrant_, physical_, {id, db::Value::Timestamp(born)});
        return id;
    }
    void User(const db::Value& person, const std::string& login) {
        db::Execute(papyrant_, user_, {db::Value::Text(login), person});
    }

private:
    db::Connection& papyrant_;
    const db::ParsedStatement person_ = db::ParseNamedParams(
        "insert into doc_pessoa (tipo_pes, status_pes, documento_pes, nome_pes) values (0, 0, :documento, :nome) "
        "returning id_pes");
    const db::ParsedStatement physical_ =
        db::ParseNamedParams("insert into doc_pessoa_fisica (id_pes_pfi, dtnasc_pfi) values (:id, :nascimento)");
    // Users of other products carry their own password; none is needed here.
    const db::ParsedStatement user_ = db::ParseNamedParams(
        "insert into aut_usuario (login_usr, tipo_usr, id_pes_usr) values (:login, 0, :pessoa)");
};

}  // namespace

void GenerateDocumentFlow(db::Connection& desktop, db::Connection& papyrant) {
    // Names upper-cased by the server, as the conversion reads them.
    const auto professionals = db::Select(
        desktop,
        db::ParseNamedParams(
            "select prf.nome, upper(prf.nome), prf.data_nascimento, coalesce(prf.cpf, prf.cnpj), prf.id_profissional "
            "from profissionais prf where exists (select 1 from usuarios usu "
            "where usu.id_profissional = prf.id_profissional) order by prf.id_profissional"),
        {});
    const auto first_undated = db::ParseNamedParams(
        "select first 1 pes.nome from pessoa pes where pes.data_nascimento is null order by pes.id_pessoa");
    auto undated = db::Select(desktop, first_undated, {});
    // A small sample may have drawn none.
    if (undated.rows.empty()) {
        db::Execute(desktop,
                    db::ParseNamedParams("update pessoa set data_nascimento = null "
                                         "where id_pessoa = (select min(id_pessoa) from pessoa)"),
                    {});
        undated = db::Select(desktop, first_undated, {});
    }

    papyrant.StartTransaction();
    try {
        Flow flow(papyrant);
        std::size_t seeded = 0;
        for (std::size_t i = 0; i < professionals.rows.size(); ++i) {
            const auto& row = professionals.rows[i];
            const std::string document = TStringUtils::ExtractNumber(row[3].AsString());
            const std::string login = GerarLoginUsuario(row[1].AsString());
            // The odd names are left to the conversion to make logins of.
            const auto id = row[4].AsInteger();
            if (id == kTrailingBlanksName) {
                // Someone else took the login this professional's name gives.
                flow.User(flow.Person("OUTRO USUARIO DO FLUXO", "", kSemData), login);
                continue;
            }
            if (document.empty() || login.empty() || row[2].IsNull()) continue;
            if (id == kOneWordName) {
                // Known as a person only: the conversion makes its user.
                flow.Person(row[0].AsString(), document, row[2].AsDateTime());
                continue;
            }
            if (seeded >= 3 && i % 10 != 0) continue;
            const auto seed = static_cast<Seed>(seeded++ % 3);
            const db::Value person = flow.Person(row[0].AsString(), document, row[2].AsDateTime());
            if (seed == Seed::UserWithItsLogin) flow.User(person, login);
            if (seed == Seed::UserWithAnotherLogin) flow.User(person, "usuario.antigo" + std::to_string(i));
        }
        if (!undated.rows.empty()) flow.Person(undated.rows[0][0].AsString(), "", kSemData);
        papyrant.Commit();
    } catch (...) {
        papyrant.Rollback();
        throw;
    }
}

}  // namespace qor::sample
