#pragma once
// The conversion driver: checks that a run may start, then on a worker thread
// runs the preparation scripts, every service of the run list in its own web
// transaction, and the finishing scripts, reporting through the run log.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "data/provider_connection.h"
#include "run/run_log.h"
#include "run/trava_conversao.h"
#include "services/service.h"

namespace qor {

enum class TStartResult {
    Started,
    SemMunicipio,      // no municipality chosen
    BaseNaoEmBranco,   // the web database holds converted rows or carrier columns
    EmAndamento,       // a run is under way
    RegistroSemPasta,  // the run's record could not be written where it goes
};

enum class TRunOutcome {
    Clean,
    ServiceFailed,  // a service failed; it was rolled back and the rest skipped
    ScriptFailed,   // the preparation or the finishing scripts failed
    Interrupted,    // the operator stopped the run; the service under way was rolled back
};

struct TServiceResult {
    std::string nome;
    std::string mensagem;
    // The number the count message states; none when it states none.
    std::optional<std::uint64_t> linhas;
    double segundos = 0;
    std::optional<std::string> falha;
    std::vector<std::string> detalhes;  // the service's lines after its count message
};

struct TScriptResult {
    std::string nome;  // "BeforeConvert" or "AfterConvert"
    double segundos = 0;
    std::optional<std::string> falha;
};

struct TRunReport {
    std::chrono::system_clock::time_point inicio;
    std::chrono::system_clock::time_point fim;
    std::int32_t municipio = 0;
    std::string descricaoMunicipio;
    std::string baseWeb;  // the web database's path, so that recover finds the run's record
    std::vector<TScriptResult> scripts;
    std::vector<TServiceResult> servicos;
    TRunOutcome resultado = TRunOutcome::Clean;
    std::string mensagemFinal;
    // The connections found lost when a step failed (their roles); the run
    // stopped there, without its finishing scripts.
    std::vector<std::string> conexoesPerdidas;
    // Where the operator's interruption stopped the run ("no serviço
    // Pessoa", "antes do serviço Familia"...); none when it was not stopped.
    std::optional<std::string> interrupcao;
    std::vector<std::string> linhas;  // the log as the run left it
    // The reconciliation of the whole run list, made after the finishing
    // scripts: its text, whether it passed, or why it could not be made.
    std::string conciliacao;
    std::optional<bool> conciliacaoAprovada;
    std::optional<std::string> falhaConciliacao;
    // The reconciliation found what it cannot explain, or could not be made.
    bool ConciliacaoReprovada() const { return falhaConciliacao.has_value() || conciliacaoAprovada == false; }
    std::filesystem::path registro;   // folder of the run's record; empty if it could not be written
    std::optional<std::string> falhaRegistro;
};

// "Duração total" value: hours, minutes and seconds, two digits each at least;
// the hours keep counting past a day.
std::string FormatarDuracao(std::chrono::seconds ADuracao);

// Whether a run ends with the reconciliation of the databases it wrote.
enum class TConciliar { Nao, Sim };

class TConversionDriver {
public:
    // Runs AServices in order. With TConciliar::Sim (the whole run list),
    // the run ends with the reconciliation of its databases. The record of
    // each run is written into a folder under ARecordsFolder.
    TConversionDriver(TProviderConnection& AProvider, IRunLog& ALog, std::vector<TServiceFactory> AServices,
                      std::filesystem::path ARecordsFolder = std::filesystem::current_path(),
                      TConciliar AConciliar = TConciliar::Nao);
    // Waits for a run under way.
    ~TConversionDriver();
    TConversionDriver(const TConversionDriver&) = delete;
    TConversionDriver& operator=(const TConversionDriver&) = delete;

    // "Converter": the start checks, on the caller's thread; when they pass,
    // the run goes on on a worker thread and this returns at once. A database
    // error of the checks is raised to the caller.
    TStartResult Start();
    bool Running() const { return FRunning; }
    // Waits until the run started last has ended and returns its report.
    TRunReport Wait();
    // The operator's stop, from any thread: the statement running now on any
    // of the five connections is cancelled, the service under way is rolled
    // back and the run ends as interrupted, without its finishing scripts. A
    // statement that starts after the call is not cancelled by it, so a front
    // end calls it again every little while until the run has ended; a
    // commit under way is let finish first.
    void Interromper();

private:
    // The start checks, once the run holds the web database.
    TStartResult Verificar();
    void Run();
    // Rolls the failed service's web transaction back; the error if that fails.
    std::optional<std::string> DesfazerServico();
    // The roles of the open connections whose server no longer answers.
    std::vector<std::string> ConexoesPerdidas() const;
    // Whether the operator asked the run to stop. Once it says so, no
    // statement of the run is cancelled any more, so that the run can roll
    // back and clean up.
    bool Interrompida();
    // Commits the service's transaction unless the operator asked to stop;
    // no cancel reaches the databases while they commit.
    void ConfirmarServico();

    TProviderConnection& FProvider;
    IRunLog& FLog;
    std::vector<TServiceFactory> FServices;
    std::filesystem::path FRecordsFolder;
    TConciliar FConciliar;

    std::mutex FStartLock;
    std::atomic<bool> FRunning{false};
    std::atomic<bool> FInterromper{false};
    // Held while cancelling, and while committing, rolling back, probing the
    // connections or taking the interruption, none of which a cancel may cut.
    mutable std::mutex FCancelLock;
    bool FInterrupcaoAtendida = false;
    std::thread FWorker;
    TRunReport FReport;
    // The web database held for the run, from its start checks to its end.
    std::unique_ptr<TTravaConversao> FTrava;
    // Where the run keeps its commit decisions; set while the run is under way.
    db::CommitObserver* FDecisoes = nullptr;
};

}  // namespace qor
