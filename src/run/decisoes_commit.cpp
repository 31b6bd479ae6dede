/*
 * Records each service's two-phase commit as lines appended to a file, each forced to disk before
 * the commit moves on. The constructor writes the run's header. Then, for each service, SetServico
 * names it and the commit calls Preparing, which numbers the decision and names each part's
 * database. Prepared writes the "confirma" line, after which Decidida is true, and Committed runs
 * once per database. Fault points sit between those writes so a test can end the process at each
 * step.
 */
#include "run/decisoes_commit.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace qor {
namespace {

std::runtime_error FalhaDeGravacao(const std::filesystem::path& AArquivo) {
    return std::runtime_error("A decisão do commit não pôde ser gravada em " + AArquivo.string() + ": " +
                              std::strerror(errno) + ". Nada do serviço foi confirmado.");
}

}  // namespace

std::string EnderecoDaBase(const db::Connection& AConnection) {
    const auto& params = AConnection.Params();
    return params.Get("Server").value_or("127.0.0.1") + "/" + params.Get("Port").value_or("3050") + ":" +
           params.Get("Database").value_or("");
}

TDecisoesCommit::TDecisoesCommit(std::filesystem::path AFolder, std::vector<const db::Connection*> AConnections,
                                 const TCabecalhoConversao& ACabecalho)
    : FArquivo(AFolder / kArquivo), FConexoes(std::move(AConnections)) {
    std::filesystem::create_directories(AFolder);
    Gravar(LinhaCabecalho(ACabecalho));
}

void TDecisoesCommit::Gravar(const std::string& ALinha) {
    // The file is reopened for each line with O_APPEND, so each line lands at the end; a short
    // write or a failed fsync counts as failure.
    const int fd = ::open(FArquivo.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) throw FalhaDeGravacao(FArquivo);
    const std::string linha = ALinha + "\n";
    const bool gravada =
        ::write(fd, linha.data(), linha.size()) == static_cast<ssize_t>(linha.size()) && ::fsync(fd) == 0;
    // errno is saved before close, which may overwrite it, so the message reports the write or
    // fsync error.
    const int erro = errno;
    ::close(fd);
    if (!gravada) {
        errno = erro;
        throw FalhaDeGravacao(FArquivo);
    }
    // FNumero is still 0 only for the constructor's header line, because Preparing raises it
    // before writing.
    if (FNumero == 0) {
        // The file's first line: its name must reach the disk as well.
        const int pasta = ::open(FArquivo.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (pasta >= 0) {
            ::fsync(pasta);
            ::close(pasta);
        }
    }
}

void TDecisoesCommit::Preparing(const std::vector<db::PreparedTransaction>& AParts) {
    ++FNumero;
    FConfirmadas = 0;
    std::string linha = "prepara\t" + std::to_string(FNumero) + "\t" + FServico;
    for (const auto& part : AParts) {
        std::string base;
        for (const db::Connection* connection : FConexoes)
            if (connection->Role() == part.role) base = EnderecoDaBase(*connection);
        linha += "\t" + part.role + "\t" + base + "\t" + std::to_string(part.id);
    }
    Gravar(linha);
    if (FAntesDePreparar) FAntesDePreparar(FServico);
}

void TDecisoesCommit::Prepared(const std::vector<db::PreparedTransaction>&) {
    // A test can end the process here, with everything prepared but no decision on disk.
    PontoDeFalha("decisao");
    Gravar("confirma\t" + std::to_string(FNumero) + CamposLinhas(FLinhas));
    FDecidida = true;
    PontoDeFalha("0");
}

void TDecisoesCommit::Committed(const std::string&) { PontoDeFalha(std::to_string(++FConfirmadas)); }

void TDecisoesCommit::PontoDeFalha(const std::string& APasso) const {
    const char* ponto = std::getenv("QOR_TESTE_FIM_NO_COMMIT");
    // std::_Exit skips destructors and exit handlers, leaving files and transactions as a crash
    // would.
    if (ponto && FServico + ":" + APasso == ponto) std::_Exit(97);
}

}  // namespace qor
