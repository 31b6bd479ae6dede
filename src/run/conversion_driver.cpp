#include "run/conversion_driver.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "data/web_catalog.h"
#include "reconciliation/conciliacao.h"
#include "reconciliation/detalhes_conciliacao.h"
#include "run/blank_check.h"
#include "run/carriers.h"
#include "run/conversion_scripts.h"
#include "run/database_kind.h"
#include "run/decisoes_commit.h"
#include "run/explicacao_erro.h"
#include "run/mensagens_conversao.h"
#include "run/recording_log.h"
#include "run/run_record.h"
#include "run/trava_conversao.h"
#include "run/web_targets.h"

namespace qor {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kSemMunicipio = "Informe um município para iniciar a conversão";
constexpr const char* kNaoEmBranco =
    "A base de dados do QOR Web não está em branco ou já foi convertida. Para iniciar o processo de "
    "conversão, informe uma base em branco!";
constexpr const char* kEmAndamento = "Uma conversão já está em andamento. Aguarde o seu término.";
constexpr const char* kRegistroSemPasta = "O registro da conversão não pode ser gravado na pasta ";

// Raised into a service (through its progress) or before its commit once
// the operator asked the run to stop.
class TInterrupcao : public std::runtime_error {
public:
    TInterrupcao() : std::runtime_error(kInterrompida) {}
};

// Local time of day, as the log lines show it.
std::string HoraAtual() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%H:%M:%S", &local);
    return text;
}

// "[hh:mm:ss] - message"
std::string LinhaDeLog(const std::string& AHora, const std::string& AMensagem) {
    std::string linha = "[";
    linha += AHora;
    linha += "] - ";
    linha += AMensagem;
    return linha;
}

void Logar(IRunLog& ALog, const std::string& AMensagem) { ALog.Append(LinhaDeLog(HoraAtual(), AMensagem)); }

double Segundos(Clock::time_point ADesde) { return std::chrono::duration<double>(Clock::now() - ADesde).count(); }

std::string MensagemDeErro(std::exception_ptr AErro) { return DescreverFalha(AErro).texto; }

// Runs one of the scripts; a failure is logged and reported, never raised.
bool RodarScript(IRunLog& ALog, TRunReport& AReport, const char* ANome, const char* AContexto,
                 const std::function<void()>& AScript) {
    TScriptResult result{ANome, 0, std::nullopt};
    const auto inicio = Clock::now();
    std::optional<TFalha> falha;
    try {
        AScript();
    } catch (...) {
        falha = DescreverFalha(std::current_exception());
        result.falha = falha->texto;
    }
    result.segundos = Segundos(inicio);
    AReport.scripts.push_back(result);
    if (!falha) return true;
    Logar(ALog, std::string(AContexto) + falha->operador);
    if (falha->detalhe) ALog.Detalhe(*falha->detalhe);
    return false;
}

// A preparation that failed after adding the carriers drops them again, so
// that the web database is as blank as the run found it; the log names them.
void RemoverCarregadores(db::Connection& AWeb, IRunLog& ALog) {
    const auto adicionados = LeftoverCarriers(TWebCatalog::Read(AWeb));
    if (adicionados.empty()) return;
    DropCarriers(AWeb, adicionados);
    std::string nomes;
    for (const auto& carrier : adicionados) nomes += (nomes.empty() ? "" : ", ") + carrier.Name();
    Logar(ALog, "Colunas temporárias removidas depois da falha na preparação: " + nomes);
}

TRunOutcome Resultado(const TRunReport& AReport) {
    const bool scriptFalhou = std::any_of(AReport.scripts.begin(), AReport.scripts.end(),
                                          [](const TScriptResult& s) { return s.falha.has_value(); });
    const bool servicoFalhou = std::any_of(AReport.servicos.begin(), AReport.servicos.end(),
                                           [](const TServiceResult& s) { return s.falha.has_value(); });
    return AReport.interrupcao ? TRunOutcome::Interrupted
           : scriptFalhou      ? TRunOutcome::ScriptFailed
           : servicoFalhou     ? TRunOutcome::ServiceFailed
                               : TRunOutcome::Clean;
}

// Everything converted, but the reconciliation did not pass.
bool ReprovadaNaConciliacao(const TRunReport& AReport) {
    return AReport.resultado == TRunOutcome::Clean && AReport.ConciliacaoReprovada();
}

}  // namespace

std::string FormatarDuracao(std::chrono::seconds ADuracao) {
    const long long total = ADuracao.count();
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", total / 3600, total / 60 % 60, total % 60);
    return text;
}

TConversionDriver::TConversionDriver(TProviderConnection& AProvider, IRunLog& ALog,
                                     std::vector<TServiceFactory> AServices, std::filesystem::path ARecordsFolder,
                                     TConciliar AConciliar)
    : FProvider(AProvider),
      FLog(ALog),
      FServices(std::move(AServices)),
      FRecordsFolder(std::move(ARecordsFolder)),
      FConciliar(AConciliar) {}

TConversionDriver::~TConversionDriver() {
    if (FWorker.joinable()) FWorker.join();
    if (FVigia.joinable()) FVigia.join();
}

TStartResult TConversionDriver::Start() { return Iniciar(false); }

TStartResult TConversionDriver::Retomar() { return Iniciar(true); }

TStartResult TConversionDriver::Iniciar(bool ARetomar) {
    std::lock_guard lock(FStartLock);
    // Checked before anything else: the checks below would use the web
    // connection while the worker does.
    if (FRunning) {
        FLog.ShowMessage(kEmAndamento);
        return TStartResult::EmAndamento;
    }
    if (FWorker.joinable()) FWorker.join();

    FLog.Clear();
    // Held from here to the end of the run; taken before the checks, so that
    // a run started at the same moment elsewhere is told so and not that the
    // database is no longer blank.
    try {
        FTrava = std::make_unique<TTravaConversao>(FProvider.ConWeb);
    } catch (const TConversaoEmAndamento& e) {
        FLog.ShowMessage(e.what());
        return TStartResult::EmAndamento;
    }
    const TStartResult resultado = Verificar(ARetomar);
    if (resultado != TStartResult::Started) FTrava.reset();
    return resultado;
}

TStartResult TConversionDriver::Verificar(bool ARetomar) {
    const auto webTargets = RunWebTargets(FProvider, FServices);
    if (FProvider.Municipio() == 0) {
        FLog.ShowMessage(kSemMunicipio);
        return TStartResult::SemMunicipio;
    }
    // A database of another kind would fail only at the first service that
    // reads it, after the services before it committed.
    if (const auto recusa = FirstKindRefusal(FProvider, webTargets)) {
        FLog.ShowMessage(*recusa);
        return TStartResult::BaseDeOutroTipo;
    }
    FRetomada.reset();
    FLimboRetomada.clear();
    if (ARetomar) {
        TVerificacaoRetomada verificacao = VerificarRetomada(FProvider, FServices, FRecordsFolder);
        if (!verificacao.retomada) {
            FLog.ShowMessage(verificacao.limbo + verificacao.recusa);
            return TStartResult::RetomadaRecusada;
        }
        FRetomada = std::move(verificacao.retomada);
        FLimboRetomada = std::move(verificacao.limbo);
    } else if (const TWebState web = TWebState::Read(FProvider.ConWeb, webTargets); !web.Blank()) {
        FLog.ShowMessage(std::string(kNaoEmBranco) + " " + web.Refusal());
        return TStartResult::BaseNaoEmBranco;
    }
    // Refused before anything is converted rather than a run that cannot
    // leave its record.
    if (const auto motivo = RecordFolderProblem(FRecordsFolder)) {
        FLog.ShowMessage(kRegistroSemPasta + FRecordsFolder.string() + ": " + *motivo +
                         ". Nada foi convertido: rode a conversão numa pasta em que se possa gravar.");
        return TStartResult::RegistroSemPasta;
    }
    FReport = TRunReport{};
    FReport.inicio = std::chrono::system_clock::now();
    // The run's day: the moment its record states or, when it resumes a run,
    // its first attempt's.
    FProvider.SetInicioDaConversao(FRetomada ? FRetomada->primeira.inicio : db::DateTime::Local(FReport.inicio));
    TCabecalhoConversao cabecalho{FProvider.InicioDaConversao(), FProvider.Municipio(), {}, {}, {}};
    for (const db::Connection* conexao : std::as_const(FProvider).Conexoes())
        cabecalho.bases.emplace_back(conexao->Role(), conexao->Params().Get("Database").value_or(""));
    if (FRetomada) {
        cabecalho.continua = FReport.continua = FRetomada->anterior.pasta.filename().string();
        cabecalho.primeira = FReport.primeira = FRetomada->primeira.primeira;
    }
    // Made now, so that the commit decisions have their place from the first
    // service on (and so that the operator sees where the record will be).
    try {
        FReport.registro = NewRunRecordFolder(FRecordsFolder, FReport.inicio);
        FDecisoes = std::make_unique<TDecisoesCommit>(
            FReport.registro,
            std::vector<const db::Connection*>{&FProvider.ConWeb, &FProvider.ConFileServer, &FProvider.ConPapyrant},
            cabecalho);
    } catch (const std::exception& e) {
        FLog.ShowMessage(std::string(e.what()) +
                         ". Nada foi convertido: rode a conversão numa pasta em que se "
                         "possa gravar.");
        return TStartResult::RegistroSemPasta;
    }
    try {
        // A resumed run goes on with the map of the run it continues, copied
        // into its own record; a part that run left unsettled is settled first.
        const auto anterior = FRetomada ? FRetomada->anterior.pasta / TMapaSqlite::kArquivo : std::filesystem::path();
        if (!anterior.empty() && std::filesystem::exists(anterior)) {
            std::filesystem::copy_file(anterior, FReport.registro / TMapaSqlite::kArquivo);
            FMapa = TMapaSqlite::Abrir(FReport.registro / TMapaSqlite::kArquivo);
            AcertarPartes(*FMapa, FProvider);
        } else {
            FMapa = TMapaSqlite::Criar(FReport.registro);
        }
    } catch (const std::exception& e) {
        FLog.ShowMessage(std::string(e.what()) +
                         ". Nada foi convertido: rode a conversão numa pasta em que se "
                         "possa gravar.");
        return TStartResult::RegistroSemPasta;
    }
    FDecisoes->SetAntesDePreparar([this](const std::string& AServico) { FMapa->GravarParte(AServico); });
    FReport.avisos = FAvisos;
    FReport.municipio = FProvider.Municipio();
    FReport.descricaoMunicipio = FProvider.qryConMunicipio.FieldByName("descricao_mun").AsString();
    FReport.baseWeb = FProvider.ConWeb.Params().Get("Database").value_or("");
    FLog.SetTitle(FLog.Title() + " - " + FReport.descricaoMunicipio);

    {
        std::lock_guard cancel(FCancelLock);
        FInterromper = false;
        FInterrupcaoAtendida = false;
        FParadaPedida = 0;
        FParadaForcada = false;
    }
    FRunning = true;
    if (FVigia.joinable()) FVigia.join();
    FWorker = std::thread(&TConversionDriver::Run, this);
    FVigia = std::thread(&TConversionDriver::Vigiar, this);
    return TStartResult::Started;
}

std::vector<std::string> TConversionDriver::ConexoesPerdidas() const {
    std::lock_guard lock(FCancelLock);
    std::vector<std::string> perdidas;
    for (const db::Connection* connection : std::as_const(FProvider).Conexoes())
        if (connection->IsOpen() && !connection->Alive()) perdidas.push_back(connection->Role());
    return perdidas;
}

std::optional<std::string> TConversionDriver::DesfazerServico(std::optional<TTransacaoServico>& ATransacao) {
    std::lock_guard lock(FCancelLock);
    try {
        if (ATransacao) ATransacao->Desfazer();
        return std::nullopt;
    } catch (...) {
        return DescreverFalha(std::current_exception()).operador;
    }
}

void TConversionDriver::Interromper() {
    std::chrono::steady_clock::rep nunca = 0;
    FParadaPedida.compare_exchange_strong(nunca, std::chrono::steady_clock::now().time_since_epoch().count());
    FInterromper = true;
    std::lock_guard lock(FCancelLock);
    if (!FRunning || FInterrupcaoAtendida) return;
    for (const db::Connection* connection : std::as_const(FProvider).Conexoes()) connection->CancelOperation();
}

bool TConversionDriver::Interrompida() {
    if (!FInterromper) return false;
    std::lock_guard lock(FCancelLock);
    FInterrupcaoAtendida = true;
    return true;
}

void TConversionDriver::ConfirmarServico(TTransacaoServico& ATransacao) {
    // A commit cancelled between the databases it spans would leave them
    // apart, so it is never cancelled: the stop waits for it.
    std::lock_guard lock(FCancelLock);
    if (FInterromper) {
        FInterrupcaoAtendida = true;
        throw TInterrupcao();
    }
    ATransacao.Confirmar(FDecisoes.get());
}

void TConversionDriver::Vigiar() {
    std::chrono::seconds dito{0};
    bool abandonado = false;
    while (FRunning) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        const std::chrono::seconds silencio = db::ServerSilence();
        const std::chrono::seconds mostrado = silencio >= FAvisoSemResposta ? silencio : std::chrono::seconds(0);
        if (mostrado != dito) {
            dito = mostrado;
            FLog.SemResposta(mostrado);
        }
        if (silencio >= FLimiteSemResposta && !abandonado) {
            abandonado = true;
            AbandonarSilenciosas();
        }
        if (!FParadaForcada) ForcarParada();
    }
}

void TConversionDriver::ForcarParada() {
    const auto pedida = FParadaPedida.load();
    if (pedida == 0) return;
    const auto desde = std::chrono::steady_clock::now() -
                       std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(pedida));
    if (desde < kParadaSemEfeito || db::ServerSilence() < kParadaSemEfeito) return;
    // A commit or rollback holds the lock: cutting it would leave the
    // databases apart, and it ends by itself.
    std::unique_lock lock(FCancelLock, std::try_to_lock);
    if (!lock || FInterrupcaoAtendida || !FServicoConvertendo) return;
    // The service's transactions are not prepared before its commit, so the
    // server rolls back what the dropped attachment held.
    for (const db::Connection* connection : std::as_const(FProvider).Conexoes())
        if (connection->WaitedOn()) {
            connection->Abandon();
            FParadaForcada = true;
        }
}

void TConversionDriver::AbandonarSilenciosas() {
    // The connection the run waits on is dropped, since a dead network never
    // answers a cancel either; the call waiting on it then fails, and the run
    // ends as for a lost server (its service rolled back by the server). Not
    // under the cancel lock: a commit waiting on the dead server holds it,
    // and its parts are settled by the recorded decision.
    bool achada = false;
    for (const db::Connection* connection : std::as_const(FProvider).Conexoes())
        if (connection->WaitedOn()) {
            connection->Abandon();
            achada = true;
        }
    if (!achada)
        for (const db::Connection* connection : std::as_const(FProvider).Conexoes()) connection->Abandon();
    // The lock's attachment reaches the web server by the same road: letting
    // it go normally at the end would wait on the dead server too.
    std::lock_guard lock(FTravaLock);
    if (FTrava) FTrava->Abandonar();
}

TRunReport TConversionDriver::Wait() {
    if (FWorker.joinable()) FWorker.join();
    if (FVigia.joinable()) FVigia.join();
    return FReport;
}

void TConversionDriver::Run() {
    TRecordingLog log(FLog, [this](const std::vector<std::string>& ALinhas) {
        try {
            WriteRunLog(ALinhas, FReport.registro);
        } catch (...) {
            // The record written at the end names the failure.
        }
    });
    try {
        Logar(log, "Conversão Iniciada");
        const auto inicio = Clock::now();
        // Without the carriers no service can run, and the finishing
        // scripts would have nothing to finish.
        if (FRetomada) Continuar(log);
        if (FRetomada || Preparar(log)) {
            RodarServicos(log);
            Finalizar(log);
        }
        FReport.fim = std::chrono::system_clock::now();
        Logar(log, "Conversão Finalizada");
        Logar(log, "Duração total: " +
                       FormatarDuracao(std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - inicio)));
    } catch (...) {
        // Only the front end or a service's construction can fail here; the
        // run still ends, with the failure in its record.
        FReport.scripts.push_back({kConducao, 0, MensagemDeErro(std::current_exception())});
        if (FReport.fim == std::chrono::system_clock::time_point{}) FReport.fim = std::chrono::system_clock::now();
    }
    FReport.resultado = Resultado(FReport);
    FReport.mensagemFinal = MensagemFinal(FReport);
    FReport.linhas = log.Lines();
    ConciliarBases();
    {
        // No statement is cancelled once the databases' work is done.
        std::lock_guard lock(FCancelLock);
        FInterrupcaoAtendida = true;
    }
    GravarRegistro();
    try {
        log.DisableStartAndBack();
        log.ShowMessage(FReport.mensagemFinal);
    } catch (...) {
        // A front end that is gone cannot be told.
    }
    {
        std::lock_guard lock(FTravaLock);
        FTrava.reset();
    }
    FRunning = false;
}

bool TConversionDriver::Preparar(IRunLog& ALog) {
    FReport.etapa = TEtapa::Preparacao;
    // The start check found no carrier; should it have appeared since,
    // it belongs to someone else and a failed preparation leaves it alone.
    const bool semCarregadores = LeftoverCarriers(TWebCatalog::Read(FProvider.ConWeb)).empty();
    if (RodarScript(ALog, FReport, kPreparacao,
                    "Erro nos scripts de preparação: ", [this] { BeforeConvert(FProvider); }))
        return true;
    FalhaDoScript(ALog);
    if (semCarregadores && FReport.conexoesPerdidas.empty())
        RodarScript(ALog, FReport, kRemocao,
                    "Erro ao remover as colunas temporárias: ", [&] { RemoverCarregadores(FProvider.ConWeb, ALog); });
    return false;
}

void TConversionDriver::Continuar(IRunLog& ALog) {
    FProvider.SetDemandaEncaminhamento(FRetomada->demanda);
    std::stringstream limbo(FLimboRetomada);
    for (std::string linha; std::getline(limbo, linha);) Logar(ALog, linha);
    std::string texto = "Conversão retomada: continua a de " + FReport.continua + ", sem repetir a preparação";
    if (!FRetomada->proximo.empty()) texto += ", a partir do serviço " + FRetomada->proximo;
    Logar(ALog, texto + ".");
}

void TConversionDriver::RodarServicos(IRunLog& ALog) {
    FReport.etapa = TEtapa::Servicos;
    FTabelasConvertidas = ConvertedRowTables(RunWebTargets(FProvider, FServices));
    std::vector<std::unique_ptr<TServiceBase>> servicos;
    for (std::size_t i = FRetomada ? FRetomada->primeiro : 0; i < FServices.size(); ++i) {
        servicos.push_back(FServices[i](FProvider));
        servicos.back()->SetMapa(*FMapa);
    }
    for (const auto& servico : servicos) servico->Antecipar();
    for (const auto& servico : servicos) {
        FReport.servico = servico->GetNome();
        if (Interrompida()) {
            Parar(ALog, TEtapa::Servicos, TMomento::Antes);
            return;
        }
        if (!RodarServico(*servico, ALog)) return;
    }
}

bool TConversionDriver::RodarServico(TServiceBase& AServico, IRunLog& ALog) {
    TServiceResult result{AServico.GetNome(), {}, std::nullopt, 0, std::nullopt, {}};
    const auto inicio = Clock::now();
    std::optional<TTransacaoServico> transacao;
    try {
        FDecisoes->SetServico(result.nome);
        transacao.emplace(FProvider);
        const std::size_t linha = ALog.Append("Convertendo: " + result.nome);
        const std::string hora = HoraAtual();
        AServico.SetProgresso([this, &ALog, &nome = result.nome](std::size_t feitos, std::size_t total) {
            // Work that runs long without a statement stops here.
            if (FInterromper) throw TInterrupcao();
            ALog.Progress(nome, feitos, total);
        });
        FServicoConvertendo = true;
        const TResultadoConversao convertido = AServico.Converter();
        FServicoConvertendo = false;
        result.mensagem = convertido.mensagem;
        ALog.ReplaceLine(linha, LinhaDeLog(hora, result.mensagem));
        FDecisoes->SetServico(result.nome, LinhasDeixadas(AServico));
        // A commit spanning the databases writes the map's part once its
        // decision line is on disk; one on the web alone, before it.
        if (!transacao->Compartilhada()) FMapa->GravarParte(result.nome);
        ConfirmarServico(*transacao);
        FMapa->ConfirmarParte();
        result.detalhes = AServico.Detalhes();
        for (const auto& detalhe : result.detalhes) Logar(ALog, detalhe);
        result.linhas = convertido.linhas;
    } catch (...) {
        FServicoConvertendo = false;
        FalhaDoServico(result, DescreverFalha(std::current_exception()), transacao, ALog);
    }
    result.segundos = Segundos(inicio);
    FReport.servicos.push_back(std::move(result));
    return !FReport.servicos.back().falha;
}

std::vector<TTableRows> TConversionDriver::LinhasDeixadas(const TServiceBase& AServico) {
    std::vector<TTableRows> linhas;
    for (const auto& target : AServico.WebTargets()) {
        const bool convertida = std::find(FTabelasConvertidas.begin(), FTabelasConvertidas.end(), target.table) !=
                                FTabelasConvertidas.end();
        const bool contada =
            std::any_of(linhas.begin(), linhas.end(), [&](const TTableRows& t) { return t.table == target.table; });
        if (convertida && !contada) linhas.push_back({target.table, CountRows(FProvider.ConWeb, target.table)});
    }
    return linhas;
}

void TConversionDriver::FalhaDoServico(TServiceResult& AResult, TFalha AFalha,
                                       std::optional<TTransacaoServico>& ATransacao, IRunLog& ALog) {
    const bool interrompida = Interrompida();
    if (interrompida) {
        // The server's "operation was cancelled", or whatever the cancel
        // made of it, tells the operator nothing.
        FReport.interrupcao = TMomento::Durante;
        AFalha = {TextoInterrupcao(TPreposicao::Durante, TEtapa::Servicos, AResult.nome) + ".", {}, std::nullopt};
        AFalha.operador = AFalha.texto;
    } else {
        FReport.conexoesPerdidas = ConexoesPerdidas();
    }
    const auto falhaAoDesfazer = DesfazerServico(ATransacao);
    // A commit decided goes on when its limbo is settled, and so does its
    // part of the map.
    if (!FDecisoes->Decidida()) FMapa->DescartarParte();
    // The server rolls back what it never saw committed.
    const bool perdida = !FReport.conexoesPerdidas.empty();
    if (perdida) {
        AFalha.texto = FalhaConexaoPerdida(FReport.conexoesPerdidas, AResult.nome, AFalha.texto);
        AFalha.operador = FalhaConexaoPerdida(FReport.conexoesPerdidas, AResult.nome, AFalha.operador);
    }
    AResult.falha = AFalha.texto;
    ALog.Append(AFalha.operador + (interrompida && !falhaAoDesfazer ? " O serviço foi desfeito." : ""));
    if (AFalha.detalhe) ALog.Detalhe(*AFalha.detalhe);
    if (FParadaForcada)
        ALog.Append("O servidor não atendeu à parada em " + std::to_string(kParadaSemEfeito.count()) +
                    " s: a conexão em que o serviço esperava foi encerrada, e o servidor desfaz o que ela fez.");
    if (falhaAoDesfazer && !perdida) ALog.Append("Não foi possível desfazer o serviço: " + *falhaAoDesfazer);
}

void TConversionDriver::Finalizar(IRunLog& ALog) {
    if (!FReport.interrupcao && Interrompida()) Parar(ALog, TEtapa::Finalizacao, TMomento::Antes);
    if (FReport.interrupcao) {
        Logar(ALog, "Os scripts de finalização não foram executados: a conversão foi interrompida pelo operador.");
    } else if (!FReport.conexoesPerdidas.empty()) {
        Logar(ALog, "Os scripts de finalização não foram executados: a conexão com o banco de dados foi perdida.");
    } else if (!FReport.servicos.empty() && FReport.servicos.back().falha) {
        // They would derive rows from a half-converted database and drop the
        // carriers the remaining services need: the run is left as the
        // failed service found it, to be resumed there.
        Logar(ALog,
              "Os scripts de finalização não foram executados: corrigida a causa, a conversão pode ser "
              "retomada do serviço " +
                  FReport.servicos.back().nome + ".");
    } else {
        FReport.etapa = TEtapa::Finalizacao;
        if (!RodarScript(ALog, FReport, kFinalizacao,
                         "Erro nos scripts de finalização: ", [this] { AfterConvert(FProvider); }))
            FalhaDoScript(ALog);
    }
}

void TConversionDriver::FalhaDoScript(IRunLog& ALog) {
    if (Interrompida()) {
        FReport.scripts.back().falha = kInterrompida;
        Parar(ALog, FReport.etapa, TMomento::Durante);
    } else {
        FReport.conexoesPerdidas = ConexoesPerdidas();
    }
}

void TConversionDriver::Parar(IRunLog& ALog, TEtapa AEtapa, TMomento AMomento) {
    FReport.etapa = AEtapa;
    FReport.interrupcao = AMomento;
    Logar(ALog, TextoInterrupcao(FReport) + ".");
}

void TConversionDriver::ConciliarBases() {
    // A lost connection leaves nothing worth reconciling, and an operator who
    // stopped the run wants it to end.
    if (FConciliar == TConciliar::Sim && FReport.conexoesPerdidas.empty() && !FReport.interrupcao) {
        FReport.etapa = TEtapa::Conciliacao;
        try {
            const TConciliacao conciliacao = Conciliar(FProvider, FMapa->Arquivo(), kLeitoresConciliacao);
            FReport.conciliacao = conciliacao.Texto();
            FReport.conciliacaoAprovada = conciliacao.Aprovada();
            GravarDetalhesConciliacao(conciliacao, FMapa->Arquivo(), FReport.registro);
        } catch (...) {
            FReport.falhaConciliacao = Interrompida() ? TextoInterrupcao(TPreposicao::Durante, TEtapa::Conciliacao)
                                                      : DescreverFalha(std::current_exception()).operador;
        }
    }
    if (ReprovadaNaConciliacao(FReport)) FReport.mensagemFinal = MensagemConciliacaoReprovada(FReport);
}

void TConversionDriver::GravarRegistro() {
    try {
        WriteRunRecord(FReport, FReport.registro);
    } catch (...) {
        FReport.falhaRegistro = MensagemDeErro(std::current_exception());
        FReport.registro.clear();
    }
    // Now with the record's path.
    if (ReprovadaNaConciliacao(FReport)) FReport.mensagemFinal = MensagemConciliacaoReprovada(FReport);
}

}  // namespace qor
