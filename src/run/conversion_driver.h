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
#include "data/transacao_servico.h"
#include "run/decisoes_commit.h"
#include "run/explicacao_erro.h"
#include "run/mapa_sqlite.h"
#include "run/retomada.h"
#include "run/run_log.h"
#include "run/trava_conversao.h"
#include "services/service.h"

namespace qor {

enum class TStartResult {
    Started,
    SemMunicipio,      // no municipality chosen
    BaseNaoEmBranco,   // the web database holds converted rows or carrier columns
    BaseDeOutroTipo,   // a database lacks tables or columns the run reads or writes there
    EmAndamento,       // a run is under way
    RegistroSemPasta,  // the run's record could not be written where it goes
    RetomadaRecusada,  // the run recorded last may not be continued (Retomar)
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

// Names of the run's steps in its report.
inline constexpr const char* kPreparacao = "BeforeConvert";
inline constexpr const char* kFinalizacao = "AfterConvert";
inline constexpr const char* kRemocao = "DropCarriers";  // the carriers dropped after a failed preparation
inline constexpr const char* kConducao = "Driver";       // the run itself, failing outside its steps

struct TScriptResult {
    std::string nome;
    double segundos = 0;
    std::optional<std::string> falha;
};

// The stages of a run, in the order it goes through them.
enum class TEtapa {
    Preparacao,   // the preparation scripts, and dropping the carriers after they failed
    Servicos,     // the services of the run list, each in its own transaction
    Finalizacao,  // the finishing scripts
    Conciliacao,  // the reconciliation of the databases the run wrote
};

// When the operator's stop took effect: before the stage (or the service)
// began, or during it.
enum class TMomento { Antes, Durante };

struct TRunReport {
    std::chrono::system_clock::time_point inicio;
    std::chrono::system_clock::time_point fim;
    std::int32_t municipio = 0;
    std::string descricaoMunicipio;
    std::string baseWeb;  // the web database's path, so that recover finds the run's record
    // For a run that continues another: the record folders (names) of the
    // run it continues and of the first attempt.
    std::string continua;
    std::string primeira;
    std::vector<TScriptResult> scripts;
    std::vector<TServiceResult> servicos;
    TRunOutcome resultado = TRunOutcome::Clean;
    std::string mensagemFinal;
    // The connections found lost when a step failed (their roles); the run
    // stopped there, without its finishing scripts.
    std::vector<std::string> conexoesPerdidas;
    // The stage the run reached and, among the services, the service (the
    // one under way, or the next when the run stopped before it).
    TEtapa etapa = TEtapa::Preparacao;
    std::string servico;
    // When the operator's stop took effect in that stage; none when the run
    // was not stopped.
    std::optional<TMomento> interrupcao;
    std::vector<std::string> linhas;  // the log as the run left it
    // The reconciliation of the whole run list, made after the finishing
    // scripts: its text, whether it passed, or why it could not be made.
    std::string conciliacao;
    std::optional<bool> conciliacaoAprovada;
    std::optional<std::string> falhaConciliacao;
    // The reconciliation found what it cannot explain, or could not be made.
    bool ConciliacaoReprovada() const { return falhaConciliacao.has_value() || conciliacaoAprovada == false; }
    std::filesystem::path registro;  // folder of the run's record; empty if it could not be written
    std::optional<std::string> falhaRegistro;
    // What the operator was warned of before the run (a configuration file
    // others can read...), kept in the record.
    std::vector<std::string> avisos;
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
    // Continues the run recorded last on the web database (under the records
    // folder) from the service where it stopped: the checks of
    // VerificarRetomada instead of the blank check, then the run goes on as
    // Start's, without the preparation and on the first attempt's day.
    TStartResult Retomar();
    // How long the server may leave the run without an answer before the run
    // gives it up as lost (10 minutes unless set), and how soon the front end
    // is told that it does not answer (30 s).
    void SetLimiteSemResposta(std::chrono::seconds ALimite) { FLimiteSemResposta = ALimite; }
    void SetAvisoSemResposta(std::chrono::seconds AAviso) { FAvisoSemResposta = AAviso; }
    // A warning the front end gave the operator, for the next run's record.
    void AdicionarAviso(std::string AAviso) { FAvisos.push_back(std::move(AAviso)); }
    bool Running() const { return FRunning; }
    // Waits until the run started last has ended and returns its report.
    TRunReport Wait();
    // The operator's stop, from any thread: the statement running now on any
    // of the five connections is cancelled, the service under way is rolled
    // back and the run ends as interrupted, without its finishing scripts. A
    // statement that starts after the call is not cancelled by it, so a front
    // end calls it again every little while until the run has ended; a
    // commit under way is let finish first. Should the server not act on it
    // while a service runs (a cancel it never honours), the connection the
    // run waits on is dropped after kParadaSemEfeito, as for a silent server.
    void Interromper();
    static constexpr std::chrono::seconds kParadaSemEfeito{5};

private:
    // Start and Retomar.
    TStartResult Iniciar(bool ARetomar);
    // The start checks, once the run holds the web database; with ARetomar,
    // those of a resume, which leave FRetomada set.
    TStartResult Verificar(bool ARetomar);
    // The worker thread: the stages in order, then the run's outcome, its
    // record and the final message.
    void Run();

    // The stages, in order. Each records in FReport what it did and logs it;
    // only what none of them expects (a front end, or a service's
    // construction, that fails) is raised, to Run.
    bool Preparar(IRunLog& ALog);       // false when the scripts failed: no service can run
    void Continuar(IRunLog& ALog);      // instead of Preparar, for a run that continues another
    void RodarServicos(IRunLog& ALog);  // up to the first that fails, or the operator's stop
    void Finalizar(IRunLog& ALog);
    void ConciliarBases();
    void GravarRegistro();

    // Runs one service in its own transaction; false when it failed or was
    // stopped.
    bool RodarServico(TServiceBase& AServico, IRunLog& ALog);
    // The rows of each table the service fills, as its transaction sees them
    // before it commits, for its commit decision.
    std::vector<TTableRows> LinhasDeixadas(const TServiceBase& AServico);
    // Records and logs why the service failed, and rolls it back.
    void FalhaDoServico(TServiceResult& AResult, TFalha AFalha, std::optional<TTransacaoServico>& ATransacao,
                        IRunLog& ALog);
    // After a script failed: the operator's stop, or the connections lost.
    void FalhaDoScript(IRunLog& ALog);
    // Takes the operator's stop at AMomento of stage AEtapa, and logs where.
    void Parar(IRunLog& ALog, TEtapa AEtapa, TMomento AMomento);

    // Rolls the failed service's transaction back, if it was started; the
    // error if that fails.
    std::optional<std::string> DesfazerServico(std::optional<TTransacaoServico>& ATransacao);
    // The roles of the open connections whose server no longer answers.
    std::vector<std::string> ConexoesPerdidas() const;
    // Whether the operator asked the run to stop. Once it says so, no
    // statement of the run is cancelled any more, so that the run can roll
    // back and clean up.
    bool Interrompida();
    // Commits the service's transaction unless the operator asked to stop;
    // no cancel reaches the databases while they commit.
    void ConfirmarServico(TTransacaoServico& ATransacao);

    TProviderConnection& FProvider;
    IRunLog& FLog;
    std::vector<TServiceFactory> FServices;
    std::filesystem::path FRecordsFolder;
    TConciliar FConciliar;

    std::mutex FStartLock;
    std::atomic<bool> FRunning{false};
    std::atomic<bool> FInterromper{false};
    // When the operator first asked to stop (steady clock); zero when not.
    std::atomic<std::chrono::steady_clock::rep> FParadaPedida{0};
    // Set when the stop had to drop the connection the run waited on.
    std::atomic<bool> FParadaForcada{false};
    // While a service's own work runs (not its commit or rollback).
    std::atomic<bool> FServicoConvertendo{false};
    // Held while cancelling, and while committing, rolling back, probing the
    // connections or taking the interruption, none of which a cancel may cut.
    mutable std::mutex FCancelLock;
    bool FInterrupcaoAtendida = false;
    std::thread FWorker;
    TRunReport FReport;
    // The web database held for the run, from its start checks to its end.
    std::unique_ptr<TTravaConversao> FTrava;
    std::mutex FTravaLock;  // the watch may drop the lock while the run ends
    // Where the run keeps its commit decisions, in its record folder.
    std::unique_ptr<TDecisoesCommit> FDecisoes;
    // The tables whose rows the run converts (blank_check.h).
    std::vector<std::string> FTabelasConvertidas;
    // Set when the run continues another.
    std::optional<TRetomada> FRetomada;
    std::string FLimboRetomada;  // limbo transactions settled by the resume's checks
    // The run's conversion map, in its record folder.
    std::unique_ptr<TMapaSqlite> FMapa;
    std::vector<std::string> FAvisos;
    std::chrono::seconds FLimiteSemResposta{600};
    std::chrono::seconds FAvisoSemResposta{30};
    // Watches the server's silence while the run is under way.
    std::thread FVigia;
    void Vigiar();
    // Drops the connection the run waits on (all, when none is known).
    void AbandonarSilenciosas();
    // Drops the connection a service waits on when the operator's stop has
    // gone unanswered for kParadaSemEfeito; never during a commit or rollback.
    void ForcarParada();
};

}  // namespace qor
