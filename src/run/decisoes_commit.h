#pragma once
// The decision of every service's two-phase commit, kept on disk in the
// run's record folder before any database commits. A program that dies
// between the two phases leaves its parts prepared (in limbo) on the web,
// file-server and document-flow databases; this file tells whoever finds
// them (check, recover, resume) which run they belong to and whether the run
// had decided to commit them.
//
// One line per step, tab-separated:
//   prepara <n> <service> (<role> <database> <transaction>)...   before the parts prepare
//   confirma <n> (<table> <rows>)...                              once all are prepared: commit
// after the run's header (estado_conversao.h), which also says what the rows
// on the decision are.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "db/connection.h"
#include "run/estado_conversao.h"

namespace qor {

// Where a connection's database is, as the decisions name it.
std::string EnderecoDaBase(const db::Connection& AConnection);

class TDecisoesCommit final : public db::CommitObserver {
public:
    static constexpr const char* kArquivo = "decisoes-commit.txt";

    // Appends to the file in AFolder (made when missing), starting with the
    // run's header. AConnections are the connections that may take part, to
    // name their databases.
    TDecisoesCommit(std::filesystem::path AFolder, std::vector<const db::Connection*> AConnections,
                    const TCabecalhoConversao& ACabecalho);

    // The service whose commit comes next, and the rows it leaves in each
    // table it fills, kept with its decision.
    void SetServico(std::string AServico, std::vector<TTableRows> ALinhas = {}) {
        FServico = std::move(AServico);
        FLinhas = std::move(ALinhas);
        FDecidida = false;
    }
    // Called with the service's name once its "prepara" line is on disk,
    // before any database prepares; raising there rolls every database back.
    void SetAntesDePreparar(std::function<void(const std::string&)> AAcao) { FAntesDePreparar = std::move(AAcao); }
    // Whether that service's commit was decided: its parts commit, here or
    // when their limbo is settled.
    bool Decidida() const { return FDecidida; }

    void Preparing(const std::vector<db::PreparedTransaction>& AParts) override;
    void Prepared(const std::vector<db::PreparedTransaction>& AParts) override;
    void Committed(const std::string& ARole) override;

private:
    // Writes the line and waits until it is on the disk.
    void Gravar(const std::string& ALinha);
    // The test-only fault point: ends the process when QOR_TESTE_FIM_NO_COMMIT
    // names this service and this step ("<service>:decisao" before the
    // decision, "<service>:<k>" once k databases committed).
    void PontoDeFalha(const std::string& APasso) const;

    std::filesystem::path FArquivo;
    std::vector<const db::Connection*> FConexoes;
    std::string FServico;
    std::vector<TTableRows> FLinhas;
    int FNumero = 0;
    int FConfirmadas = 0;
    bool FDecidida = false;
    std::function<void(const std::string&)> FAntesDePreparar;
};

}  // namespace qor
