/*
 * Keeps one conversion run at a time on a web database by holding a row lock from a separate
 * attachment for the life of a TTravaConversao. The constructor opens that attachment under a
 * fixed program name, starts a no-wait transaction and locks the first state row. A lock conflict
 * becomes TConversaoEmAndamento, and QuemTrava fills its message from the server's monitoring
 * tables by looking for other attachments with the same program name.
 */
#include "run/trava_conversao.h"

#include "db/error.h"
#include "db/statement.h"

namespace qor {
namespace {

// The run list never writes the states; a blank web database always has them.
constexpr const char* kTrava = "select first 1 id_est from qor_estado order by id_est with lock";

// When and from where the run holding the database started, as far as the
// monitoring tables show it to this user.
std::string QuemTrava(db::Connection& AConexao) {
    // Looks for other attachments that carry the lock's program name, oldest first, leaving out
    // this one.
    const db::ResultSet linhas = db::Select(
        AConexao,
        db::ParseNamedParams("select cast(mon$timestamp as varchar(24)), mon$remote_host, mon$remote_address, "
                             "mon$remote_os_user from mon$attachments where mon$remote_process = :programa "
                             "and mon$attachment_id <> current_connection order by mon$timestamp"),
        {db::Value::Text(TTravaConversao::kPrograma)});
    if (linhas.rows.empty()) return "";
    const auto& linha = linhas.rows.front();
    // Keeps the first 19 characters of the cast timestamp, which is the date and the time to the
    // second.
    std::string texto = " (iniciada em " + linha[0].AsString().substr(0, 19);
    // The host name when there is one, else the address.
    const std::string computador = !linha[1].IsNull() && !linha[1].AsString().empty() ? linha[1].AsString()
                                                                                        : linha[2].AsString();
    if (!computador.empty()) texto += ", no computador " + computador;
    if (!linha[3].IsNull() && !linha[3].AsString().empty()) texto += ", pelo usuário " + linha[3].AsString();
    return texto + ")";
}

}  // namespace

TTravaConversao::TTravaConversao(const db::Connection& AWeb)
    : FConexao(std::make_unique<db::Connection>(AWeb.Role(), AWeb.Params())) {
    // Set before Open so that the server records the name the monitoring query searches for.
    FConexao->Params().Set("ProcessName", kPrograma);
    FConexao->Open();
    // No wait: a held lock makes the select fail at once instead of blocking this run.
    FConexao->StartTransaction(db::Connection::LockWait::NoWait);
    try {
        db::Select(*FConexao, db::ParseNamedParams(kTrava), {});
    } catch (const db::Error& e) {
        // Only a lock conflict means another run; any other error goes up unchanged.
        if (e.Kind() != db::ErrorKind::LockConflict) throw;
        const std::string quem = QuemTrava(*FConexao);
        throw TConversaoEmAndamento("Outra conversão já está em andamento nesta base do QOR Web" + quem +
                                    ". Aguarde o seu término; nada foi gravado por esta.");
    }
}

TTravaConversao::~TTravaConversao() { FConexao->Close(); }

}  // namespace qor
