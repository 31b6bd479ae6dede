#include "run/conversion_driver.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <functional>
#include <stdexcept>
#include <utility>

#include "data/web_catalog.h"
#include "reconciliation/conciliacao.h"
#include "run/blank_check.h"
#include "run/carriers.h"
#include "run/conversion_scripts.h"
#include "run/decisoes_commit.h"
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
constexpr const char* kSucesso = "Conversão finalizada com sucesso!";
constexpr const char* kInterrompida = "Conversão interrompida pelo operador";
constexpr const char* kRegistroSemPasta = "O registro da conversão não pode ser gravado na pasta ";

// Raised into a service (through its progress) or before its commit once
// the operator asked the run to stop.
class TInterrupcao : public std::runtime_error {
public:
    TInterrupcao() : std::runtime_error(kInterrompida) {}
};

// Names of the run's steps in its report.
constexpr const char* kPreparacao = "BeforeConvert";
constexpr const char* kFinalizacao = "AfterConvert";
constexpr const char* kConducao = "Driver";
constexpr const char* kRemocao = "DropCarriers";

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

double Segundos(Clock::time_point ADesde) {
    return std::chrono::duration<double>(Clock::now() - ADesde).count();
}

// The number a count message states ("Bairros: 12 - Registro(s) Convertido(s)!").
std::optional<std::uint64_t> NumeroDaMensagem(const std::string& AMensagem) {
    const std::size_t at = AMensagem.find(": ");
    if (at == std::string::npos) return std::nullopt;
    std::size_t end = at + 2;
    while (end < AMensagem.size() && std::isdigit(static_cast<unsigned char>(AMensagem[end]))) ++end;
    if (end == at + 2) return std::nullopt;
    return std::stoull(AMensagem.substr(at + 2, end - at - 2));
}

std::string MensagemDeErro(std::exception_ptr AErro) {
    try {
        std::rethrow_exception(AErro);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "erro desconhecido";
    }
}

std::string Juntar(const std::vector<std::string>& AItens) {
    std::string text;
    for (const auto& item : AItens) text += (text.empty() ? "" : ", ") + item;
    return text;
}

// Runs one of the scripts; a failure is logged and reported, never raised.
bool RodarScript(IRunLog& ALog, TRunReport& AReport, const char* ANome, const char* AContexto,
                 const std::function<void()>& AScript) {
    TScriptResult result{ANome, 0, std::nullopt};
    const auto inicio = Clock::now();
    try {
        AScript();
    } catch (...) {
        result.falha = MensagemDeErro(std::current_exception());
    }
    result.segundos = Segundos(inicio);
    AReport.scripts.push_back(result);
    if (!result.falha) return true;
    Logar(ALog, std::string(AContexto) + *result.falha);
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

std::string MensagemFinal(const TRunReport& AReport) {
    if (AReport.interrupcao) {
        const bool noServico = std::any_of(AReport.servicos.begin(), AReport.servicos.end(),
                                           [](const TServiceResult& s) { return s.falha.has_value(); });
        return std::string(kInterrompida) + " " + *AReport.interrupcao + "." +
               (noServico ? " O serviço foi desfeito e os seguintes não rodaram." : "") + " Veja o log da conversão.";
    }
    // Where the run failed, in the order the run met the failures.
    std::vector<std::string> onde;
    const auto falhou = [&](const char* ANome) {
        return std::any_of(AReport.scripts.begin(), AReport.scripts.end(),
                           [&](const TScriptResult& s) { return s.nome == ANome && s.falha; });
    };
    if (falhou(kPreparacao)) onde.push_back("nos scripts de preparação");
    for (const auto& s : AReport.servicos)
        if (s.falha) onde.push_back("no serviço " + s.nome);
    if (falhou(kRemocao)) onde.push_back("na remoção das colunas temporárias");
    if (falhou(kFinalizacao)) onde.push_back("nos scripts de finalização");
    if (falhou(kConducao)) onde.push_back("na condução da conversão");
    if (onde.empty()) return kSucesso;
    std::string text = "Conversão finalizada com erro ";
    for (std::size_t i = 0; i < onde.size(); ++i) text += (i ? " e " : "") + onde[i];
    if (!AReport.conexoesPerdidas.empty())
        text += ": a conexão com o banco de dados foi perdida (" + Juntar(AReport.conexoesPerdidas) + ")";
    return text + ". Veja o log da conversão.";
}

// A run that converted everything but whose reconciliation did not pass:
// the data is committed, and the operator must look at the reconciliation
// before handing the database over.
std::string MensagemConciliacaoReprovada(const TRunReport& AReport) {
    const std::string onde = AReport.registro.empty() ? std::string("conciliacao.txt no registro da conversão")
                                                      : (AReport.registro / "conciliacao.txt").string();
    std::string text = "Conversão finalizada: todos os serviços gravaram seus registros, mas ";
    if (AReport.falhaConciliacao)
        return text + "a conciliação não pôde ser feita (" + *AReport.falhaConciliacao +
               "). Rode \"qor-conversor reconcile\" antes de liberar a base.";
    return text + "a conciliação encontrou diferenças sem explicação ou condições violadas. Veja " + onde +
           " antes de liberar a base.";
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
}

TStartResult TConversionDriver::Start() {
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
    const TStartResult resultado = Verificar();
    if (resultado != TStartResult::Started) FTrava.reset();
    return resultado;
}

TStartResult TConversionDriver::Verificar() {
    const TWebState web = TWebState::Read(FProvider.ConWeb, RunWebTargets(FProvider, FServices));
    if (FProvider.Municipio() == 0) {
        FLog.ShowMessage(kSemMunicipio);
        return TStartResult::SemMunicipio;
    }
    if (!web.Blank()) {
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
    // Made now, so that the run's commit decisions have a place from its
    // first service on.
    try {
        FReport.registro = NewRunRecordFolder(FRecordsFolder, FReport.inicio);
    } catch (const std::exception& e) {
        FLog.ShowMessage(kRegistroSemPasta + FRecordsFolder.string() + ": " + e.what() +
                         ". Nada foi convertido: rode a conversão numa pasta em que se possa gravar.");
        return TStartResult::RegistroSemPasta;
    }
    FReport.municipio = FProvider.Municipio();
    FReport.descricaoMunicipio = FProvider.qryConMunicipio.FieldByName("descricao_mun").AsString();
    FReport.baseWeb = FProvider.ConWeb.Params().Get("Database").value_or("");
    FLog.SetTitle(FLog.Title() + " - " + FReport.descricaoMunicipio);

    {
        std::lock_guard cancel(FCancelLock);
        FInterromper = false;
        FInterrupcaoAtendida = false;
    }
    FRunning = true;
    FWorker = std::thread(&TConversionDriver::Run, this);
    return TStartResult::Started;
}

std::vector<std::string> TConversionDriver::ConexoesPerdidas() const {
    std::lock_guard lock(FCancelLock);
    std::vector<std::string> perdidas;
    for (const db::Connection* connection : std::as_const(FProvider).Conexoes())
        if (connection->IsOpen() && !connection->Alive()) perdidas.push_back(connection->Role());
    return perdidas;
}

std::optional<std::string> TConversionDriver::DesfazerServico() {
    std::lock_guard lock(FCancelLock);
    try {
        if (FProvider.ConWeb.InTransaction()) FProvider.ConWeb.Rollback();
        return std::nullopt;
    } catch (...) {
        return MensagemDeErro(std::current_exception());
    }
}

void TConversionDriver::Interromper() {
    FInterromper = true;
    std::lock_guard lock(FCancelLock);
    if (!FRunning || FInterrupcaoAtendida) return;
    for (const db::Connection* connection : std::as_const(FProvider).Conexoes())
        connection->CancelOperation();
}

bool TConversionDriver::Interrompida() {
    if (!FInterromper) return false;
    std::lock_guard lock(FCancelLock);
    FInterrupcaoAtendida = true;
    return true;
}

void TConversionDriver::ConfirmarServico() {
    // A commit cancelled between the databases it spans would leave them
    // apart, so it is never cancelled: the stop waits for it.
    std::lock_guard lock(FCancelLock);
    if (FInterromper) {
        FInterrupcaoAtendida = true;
        throw TInterrupcao();
    }
    FProvider.ConWeb.Commit(FDecisoes);
}

TRunReport TConversionDriver::Wait() {
    if (FWorker.joinable()) FWorker.join();
    return FReport;
}

void TConversionDriver::Run() {
    TRecordingLog log(FLog);
    TRunReport& report = FReport;
    try {
        Logar(log, "Conversão Iniciada");
        const auto inicio = Clock::now();
        TDecisoesCommit decisoes(report.registro,
                                 {&FProvider.ConWeb, &FProvider.ConFileServer, &FProvider.ConPapyrant});
        FDecisoes = &decisoes;

        // The start check found no carrier; should it have appeared since,
        // it belongs to someone else and a failed preparation leaves it alone.
        const bool semCarregadores = LeftoverCarriers(TWebCatalog::Read(FProvider.ConWeb)).empty();
        const bool preparado = RodarScript(log, report, kPreparacao, "Erro nos scripts de preparação: ",
                                           [this] { BeforeConvert(FProvider); });
        if (!preparado && Interrompida()) {
            report.interrupcao = "nos scripts de preparação";
            report.scripts.back().falha = kInterrompida;
            Logar(log, std::string(kInterrompida) + " " + *report.interrupcao + ".");
        } else if (!preparado) {
            report.conexoesPerdidas = ConexoesPerdidas();
        }
        if (!preparado && semCarregadores && report.conexoesPerdidas.empty())
            RodarScript(log, report, kRemocao, "Erro ao remover as colunas temporárias: ",
                        [&] { RemoverCarregadores(FProvider.ConWeb, log); });
        // Without the carriers no service can run, and the finishing
        // scripts would have nothing to finish.
        if (preparado) {
            std::vector<std::unique_ptr<TServiceBase>> servicos;
            for (TServiceFactory criar : FServices) servicos.push_back(criar(FProvider));
            for (const auto& servico : servicos) servico->Antecipar();
            for (const auto& servico : servicos) {
                if (Interrompida()) {
                    report.interrupcao = "antes do serviço " + servico->GetNome();
                    Logar(log, std::string(kInterrompida) + " " + *report.interrupcao + ".");
                    break;
                }
                TServiceResult result{servico->GetNome(), {}, std::nullopt, 0, std::nullopt, {}};
                const auto inicioServico = Clock::now();
                try {
                    FProvider.StartServiceTransaction();
                    const std::size_t linha = log.Append("Convertendo: " + result.nome);
                    const std::string hora = HoraAtual();
                    servico->SetProgresso([this, &log, &nome = result.nome](std::size_t feitos, std::size_t total) {
                        // Work that runs long without a statement stops here.
                        if (FInterromper) throw TInterrupcao();
                        log.Progress(nome, feitos, total);
                    });
                    result.mensagem = servico->Converter();
                    decisoes.SetServico(result.nome);
                    log.ReplaceLine(linha, LinhaDeLog(hora, result.mensagem));
                    ConfirmarServico();
                    result.detalhes = servico->Detalhes();
                    for (const auto& detalhe : result.detalhes) Logar(log, detalhe);
                } catch (...) {
                    result.falha = MensagemDeErro(std::current_exception());
                    if (Interrompida()) {
                        // The server's "operation was cancelled", or whatever the
                        // cancel made of it, tells the operator nothing.
                        report.interrupcao = "no serviço " + result.nome;
                        result.falha = std::string(kInterrompida) + " durante o serviço " + result.nome + ".";
                        const auto falhaAoDesfazer = DesfazerServico();
                        log.Append(*result.falha + (falhaAoDesfazer ? "" : " O serviço foi desfeito."));
                        if (falhaAoDesfazer) log.Append("Não foi possível desfazer o serviço: " + *falhaAoDesfazer);
                    } else {
                        report.conexoesPerdidas = ConexoesPerdidas();
                        const auto falhaAoDesfazer = DesfazerServico();
                        if (!report.conexoesPerdidas.empty()) {
                            // The server rolls back what it never saw committed.
                            result.falha = "Conexão com o banco de dados perdida (" +
                                           Juntar(report.conexoesPerdidas) + ") durante o serviço " + result.nome +
                                           ": " + *result.falha;
                            log.Append(*result.falha);
                        } else {
                            log.Append(*result.falha);
                            if (falhaAoDesfazer)
                                log.Append("Não foi possível desfazer o serviço: " + *falhaAoDesfazer);
                        }
                    }
                }
                result.linhas = result.falha ? std::nullopt : NumeroDaMensagem(result.mensagem);
                result.segundos = Segundos(inicioServico);
                report.servicos.push_back(result);
                if (result.falha) break;
            }
            servicos.clear();
            if (!report.interrupcao && Interrompida()) {
                report.interrupcao = "antes dos scripts de finalização";
                Logar(log, std::string(kInterrompida) + " " + *report.interrupcao + ".");
            }
            if (report.interrupcao) {
                Logar(log, "Os scripts de finalização não foram executados: a conversão foi interrompida pelo "
                           "operador.");
            } else if (report.conexoesPerdidas.empty()) {
                if (!RodarScript(log, report, kFinalizacao, "Erro nos scripts de finalização: ",
                                 [this] { AfterConvert(FProvider); })) {
                    if (Interrompida()) {
                        report.interrupcao = "nos scripts de finalização";
                        report.scripts.back().falha = kInterrompida;
                        Logar(log, std::string(kInterrompida) + " " + *report.interrupcao + ".");
                    } else {
                        report.conexoesPerdidas = ConexoesPerdidas();
                    }
                }
            } else {
                Logar(log, "Os scripts de finalização não foram executados: a conexão com o banco de dados foi "
                           "perdida.");
            }
        }

        report.fim = std::chrono::system_clock::now();
        Logar(log, "Conversão Finalizada");
        Logar(log, "Duração total: " +
                       FormatarDuracao(std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - inicio)));
    } catch (...) {
        // Only the front end or a service's construction can fail here; the
        // run still ends, with the failure in its record.
        report.scripts.push_back({kConducao, 0, MensagemDeErro(std::current_exception())});
        if (report.fim == std::chrono::system_clock::time_point{}) report.fim = std::chrono::system_clock::now();
    }

    const bool scriptFalhou = std::any_of(report.scripts.begin(), report.scripts.end(),
                                          [](const TScriptResult& s) { return s.falha.has_value(); });
    const bool servicoFalhou = std::any_of(report.servicos.begin(), report.servicos.end(),
                                           [](const TServiceResult& s) { return s.falha.has_value(); });
    report.resultado = report.interrupcao ? TRunOutcome::Interrupted
                       : scriptFalhou       ? TRunOutcome::ScriptFailed
                       : servicoFalhou      ? TRunOutcome::ServiceFailed
                                            : TRunOutcome::Clean;
    report.mensagemFinal = MensagemFinal(report);
    report.linhas = log.Lines();
    // A lost connection leaves nothing worth reconciling, and an operator who
    // stopped the run wants it to end.
    if (FConciliar == TConciliar::Sim && report.conexoesPerdidas.empty() && !report.interrupcao) {
        try {
            const TConciliacao conciliacao = Conciliar(FProvider);
            report.conciliacao = conciliacao.Texto();
            report.conciliacaoAprovada = conciliacao.Aprovada();
        } catch (...) {
            report.falhaConciliacao = Interrompida() ? std::string(kInterrompida) + " durante a conciliação"
                                                     : MensagemDeErro(std::current_exception());
        }
    }
    const bool reprovada = report.resultado == TRunOutcome::Clean && report.ConciliacaoReprovada();
    if (reprovada) report.mensagemFinal = MensagemConciliacaoReprovada(report);
    {
        // No statement is cancelled once the databases' work is done.
        std::lock_guard lock(FCancelLock);
        FInterrupcaoAtendida = true;
    }
    try {
        WriteRunRecord(report, report.registro);
    } catch (...) {
        report.falhaRegistro = MensagemDeErro(std::current_exception());
        report.registro.clear();
    }
    if (reprovada) report.mensagemFinal = MensagemConciliacaoReprovada(report);  // now with the record's path
    try {
        log.DisableStartAndBack();
        log.ShowMessage(report.mensagemFinal);
    } catch (...) {
        // A front end that is gone cannot be told.
    }
    FRunning = false;
}

}  // namespace qor
