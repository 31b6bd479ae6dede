/*
 * Turns exceptions into the texts a failure report keeps. Only a db::Error that carries the
 * server's own text gets an explanation, chosen from its error kind; any other exception passes
 * through unchanged. TextoParaOperador puts that explanation where the server's words stood in the
 * message, and DetalheDoServidor keeps those words for the record. DescreverFalha gathers all
 * three from a captured exception.
 */
#include "run/explicacao_erro.h"

#include "db/error.h"

namespace qor {
namespace {

const db::Error* ErroDoServidor(const std::exception& AErro) {
    const auto* erro = dynamic_cast<const db::Error*>(&AErro);
    // A db::Error with empty server text is treated like the program's own errors and is left
    // unexplained.
    return erro && !erro->ServerText().empty() ? erro : nullptr;
}

// Appended to the sentence only when the error names a column, giving for example " (coluna
// NOME)".
std::string NaColuna(const std::string& AColuna) { return AColuna.empty() ? "" : " (coluna " + AColuna + ")"; }

}  // namespace

std::optional<std::string> ExplicacaoDoErro(const std::exception& AErro) {
    const db::Error* erro = ErroDoServidor(AErro);
    if (!erro) return std::nullopt;
    switch (erro->Kind()) {
        case db::ErrorKind::LostConnection:
            return "A conexão com o servidor Firebird foi perdida: a rede caiu, o servidor parou ou o banco foi "
                   "desligado.";
        case db::ErrorKind::WrongCredentials:
            return "O servidor Firebird não aceitou o usuário e a senha informados.";
        case db::ErrorKind::Unreachable:
            return "Nenhum servidor Firebird respondeu nesse endereço e porta: o nome do servidor é desconhecido, "
                   "ele está parado ou a porta é outra.";
        case db::ErrorKind::FileNotFound:
            return "O servidor Firebird não encontrou o arquivo do banco ou não conseguiu abri-lo.";
        case db::ErrorKind::NotADatabase:
            return "O arquivo não é um banco do Firebird 3.";
        case db::ErrorKind::TableUnknown: {
            const std::string tabela = erro->UnknownTable();
            // Falls back to a generic phrase when the server did not name the table.
            return "O banco não tem a tabela " + (tabela.empty() ? std::string("que a conversão usa") : tabela) +
                   ": o caminho informado aponta para outro banco.";
        }
        case db::ErrorKind::KeyViolation:
            return "O banco recusou um registro repetido ou que aponta para um registro inexistente" +
                   NaColuna(erro->Column()) + ".";
        case db::ErrorKind::NotNull:
            return "Faltou um valor obrigatório" + NaColuna(erro->Column()) + ".";
        case db::ErrorKind::Truncation: {
            const auto tamanhos = erro->Truncation();
            // Without the two lengths the sentence leaves out the numbers; with 120 against 100 it
            // reads "Um texto de 120 caracteres ... (cabem 100)."
            if (!tamanhos) return "Um texto é mais longo que a coluna em que seria gravado.";
            return "Um texto de " + std::to_string(tamanhos->actual) +
                   " caracteres é mais longo que a coluna em que seria gravado (cabem " +
                   std::to_string(tamanhos->expected) + ").";
        }
        case db::ErrorKind::LockConflict:
            return "Um registro está bloqueado por outra transação: outro programa ou outra conversão usa o banco "
                   "ao mesmo tempo.";
        case db::ErrorKind::Cancelled:
            return "A operação foi cancelada no servidor.";
        case db::ErrorKind::TooManyContexts:
            return "O comando usa mais tabelas do que o servidor Firebird aceita num só comando.";
        case db::ErrorKind::CheckViolation: {
            const auto regra = erro->FailedCheck();
            if (!regra) return "O banco recusou um registro que fere uma das suas regras.";
            // In the pair FailedCheck returns, the rule's name comes first and its table second.
            return "O banco recusou um registro da tabela " + regra->second + " que fere a regra " + regra->first + ".";
        }
        case db::ErrorKind::Other:
            break;
    }
    // Other, and any kind no case returns for, gets this generic sentence.
    return "O servidor Firebird recusou a operação" + NaColuna(erro->Column()) + ".";
}

std::string TextoParaOperador(const std::exception& AErro) {
    std::string texto = AErro.what();
    const db::Error* erro = ErroDoServidor(AErro);
    if (!erro) return texto;
    // The explanation is always present here, because ExplicacaoDoErro returns none only when
    // ErroDoServidor does, and that was just checked.
    const std::string explicacao = *ExplicacaoDoErro(AErro);
    const auto onde = texto.find(erro->ServerText());
    if (onde == std::string::npos) return explicacao + "\n" + texto;
    // Only the first occurrence is replaced; when what() lacks the server text, the explanation
    // goes on a line above the whole text.
    return texto.replace(onde, erro->ServerText().size(), explicacao);
}

std::optional<std::string> DetalheDoServidor(const std::exception& AErro) {
    const db::Error* erro = ErroDoServidor(AErro);
    if (!erro) return std::nullopt;
    return "Detalhe do servidor: " + erro->ServerText();
}

TFalha DescreverFalha(std::exception_ptr AErro) {
    try {
        std::rethrow_exception(AErro);
    } catch (const std::exception& e) {
        // texto keeps the raw what() for the report, and operador keeps the explained version.
        return {e.what(), TextoParaOperador(e), DetalheDoServidor(e)};
    } catch (...) {
        // Exceptions not derived from std::exception carry no text to report.
        return {"erro desconhecido", "erro desconhecido", std::nullopt};
    }
}

}  // namespace qor
