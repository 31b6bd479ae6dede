#pragma once
// What a run keeps on disk, beside its commit decisions, so that a run that
// failed or was cut short can be continued: the run's own header (its start,
// whose day the services use, the municipality, the five databases and the
// run it continues) and, with each service's decision to commit, the rows it
// left in each table it fills. Both are lines of decisoes-commit.txt, written
// and flushed by TDecisoesCommit, so that they hold even for a program that
// died:
//   conversao (<key> <value>)...              when the run starts
//   confirma <n> (<table> <rows>)...          the decision, with the rows

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "db/date_time.h"
#include "run/blank_check.h"

namespace qor {

struct TCabecalhoConversao {
    // When the conversion started: for a resumed run, its first attempt's.
    db::DateTime inicio;
    std::int32_t municipio = 0;
    // The path of each database, by the connection's role.
    std::vector<std::pair<std::string, std::string>> bases;
    // Record folders (names, beside this one) of the run this one continues
    // and of the first attempt; empty for a first attempt.
    std::string continua;
    std::string primeira;
};

// The header's line, without the line break.
std::string LinhaCabecalho(const TCabecalhoConversao& ACabecalho);
// The fields that follow the decision's number on its "confirma" line.
std::string CamposLinhas(const std::vector<TTableRows>& ALinhas);

struct TServicoConfirmado {
    std::string nome;
    std::vector<TTableRows> linhas;  // the rows of each table it fills, as it left them
};

// A run as its record folder tells it.
struct TEstadoConversao {
    std::filesystem::path pasta;
    TCabecalhoConversao cabecalho;
    // The services whose commit the run decided, in order.
    std::vector<TServicoConfirmado> confirmados;
    // What its report says ("sucesso", "falha_servico", "falha_script",
    // "interrompida") and the stage it reached; none when the program ended
    // before writing it.
    std::optional<std::string> resultado;
    std::string etapa;
    // The service the run stopped in, when its report names one.
    std::string servico;

    // The path the header gives for a database role; empty when none.
    std::string Base(const std::string& ARole) const;
};

// The run recorded in APasta; none when it holds no header (a record older
// than headers, or no run's).
std::optional<TEstadoConversao> LerEstadoConversao(const std::filesystem::path& APasta);

// The run recorded last, among the record folders under AParent, on the web
// database at AWebDatabase; none when no record names it.
std::optional<TEstadoConversao> UltimaConversao(const std::filesystem::path& AParent, const std::string& AWebDatabase);

}  // namespace qor
