/*
 * Builds the page shown after a run and fills it from a run report. Free helpers each derive one
 * piece of it from the report: the outcome, the title, the service count and time, the
 * reconciliation verdict, the record line and the next steps. Mostrar places these in the labels.
 * The outcome chosen by DesfechoDe drives the icon, the next-steps text and what Resultado()
 * returns. The record folder is kept in FRegistro, so the three open buttons, wired once in the
 * constructor, open whatever the last Mostrar showed, through the opener passed in.
 */
#include "gui/pagina_resultado.h"

#include <QDir>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "gui/markup.h"
#include "gui/view_principal_texts.h"

namespace qor::gui {
namespace {

QString Texto(const std::string& AText) { return QString::fromStdString(AText); }

QLabel* Rotulo(const char* AName, QWidget* AParent) {
    auto* label = new QLabel(AParent);
    label->setObjectName(AName);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QPushButton* Botao(const char* AName, const char* AText, QWidget* AParent) {
    auto* button = new QPushButton(AText, AParent);
    button->setObjectName(AName);
    return button;
}

// A clean run is Sucesso unless its reconciliation was rejected, which makes it Ressalva, as does
// an interruption. Both failure outcomes fall through to Falha, and so does any value the switch
// does not list.
TPaginaResultado::Desfecho DesfechoDe(const TRunReport& AReport) {
    switch (AReport.resultado) {
        case TRunOutcome::Clean:
            return AReport.ConciliacaoReprovada() ? TPaginaResultado::Desfecho::Ressalva
                                                  : TPaginaResultado::Desfecho::Sucesso;
        case TRunOutcome::Interrupted:
            return TPaginaResultado::Desfecho::Ressalva;
        case TRunOutcome::ServiceFailed:
        case TRunOutcome::ScriptFailed:
            break;
    }
    return TPaginaResultado::Desfecho::Falha;
}

// Uses the same split as DesfechoDe, so the heading and the icon agree: the reconciliation and
// interruption titles go with the warning icon, and the error title with the critical one.
QString TituloDe(const TRunReport& AReport) {
    switch (AReport.resultado) {
        case TRunOutcome::Clean:
            return AReport.ConciliacaoReprovada() ? "Conversão concluída: confira a conciliação"
                                                  : "Conversão concluída";
        case TRunOutcome::Interrupted:
            return "Conversão interrompida";
        case TRunOutcome::ServiceFailed:
        case TRunOutcome::ScriptFailed:
            break;
    }
    return "Conversão finalizada com erro";
}

// Counts the results without a failure flag against AServicos, the number of services the run was
// given. For example, 7 results with 1 failed, out of 9 services, reads "6 de 9".
QString ServicosDe(const TRunReport& AReport, std::size_t AServicos) {
    const auto feitos = std::count_if(AReport.servicos.begin(), AReport.servicos.end(),
                                      [](const TServiceResult& s) { return !s.falha; });
    // Truncated to whole seconds. If the end lies before the start, the span is negative and is
    // clamped to zero before formatting.
    const auto duracao = std::chrono::duration_cast<std::chrono::seconds>(AReport.fim - AReport.inicio);
    return QString("Serviços concluídos: %1 de %2. Duração: %3.")
        .arg(feitos)
        .arg(AServicos)
        .arg(Texto(FormatarDuracao(std::max(duracao, std::chrono::seconds(0)))));
}

// Checked in priority order. A recorded reconciliation error wins, then a verdict when there is
// one. Only when neither exists is the absence explained, by an interruption, by lost connections,
// or generically.
QString ConciliacaoDe(const TRunReport& AReport) {
    if (AReport.falhaConciliacao) return "A conciliação não foi feita: " + Texto(*AReport.falhaConciliacao);
    if (AReport.conciliacaoAprovada)
        return *AReport.conciliacaoAprovada ? "Conciliação: todas as diferenças explicadas"
                                            : "Conciliação: há diferenças sem explicação ou condições violadas";
    if (AReport.interrupcao) return "A conciliação não foi feita: a conversão foi interrompida.";
    if (!AReport.conexoesPerdidas.empty())
        return "A conciliação não foi feita: a conexão com o banco de dados foi perdida.";
    return "A conciliação não foi feita nesta conversão.";
}

QString RegistroDe(const TRunReport& AReport) {
    // A failure to write the record is reported in place of the path. Otherwise the path is shown
    // with the platform's separators.
    if (AReport.falhaRegistro) return "O registro da conversão não foi gravado: " + Texto(*AReport.falhaRegistro);
    return "Registro da conversão: " + QDir::toNativeSeparators(QString::fromStdString(AReport.registro.string()));
}

// The folder the run kept its record in, where recover looks for it.
QString PastaDosRegistros(const TRunReport& AReport) {
    // With no record path, falls back to the process's current working directory.
    const auto pasta = AReport.registro.empty() ? std::filesystem::current_path() : AReport.registro.parent_path();
    return QDir::toNativeSeparators(QString::fromStdString(pasta.string()));
}

// Only success, and a clean run whose reconciliation was rejected, get their own text. An
// interrupted run (Ressalva but not Clean) and every failure break out to the shared
// resume/abandon instructions, which name the record folder twice through %1.
QString ProximosPassos(const TRunReport& AReport, TPaginaResultado::Desfecho ADesfecho) {
    switch (ADesfecho) {
        case TPaginaResultado::Desfecho::Sucesso:
            return "Guarde a pasta do registro com as cópias de segurança. Entregue a cada profissional o seu login "
                   "do fluxo de documentos e a senha inicial por um canal pessoal, e garanta que todos a troquem no "
                   "primeiro acesso (guia do operador, seção 8).";
        case TPaginaResultado::Desfecho::Ressalva:
            if (AReport.resultado == TRunOutcome::Clean)
                return "Os registros foram gravados. Confira a conciliação antes de liberar a base do QOR Web "
                       "(guia do operador, seção 4.3).";
            break;
        case TPaginaResultado::Desfecho::Falha:
            break;
    }
    return QString(
               "Para continuar esta conversão de onde ela parou, corrija a causa e, em \"Nova conversão\", chegue "
               "de novo ao último passo com as mesmas bases: o botão \"Continuar\" a retoma sem restaurar "
               "nenhuma base (ou rode na pasta %1: qor-conversor resume --config <arquivo>).\n"
               "Para abandonar esta conversão, rode na pasta %1:\n    qor-conversor recover --config <arquivo>\n"
               "Ele remove as colunas temporárias que a conversão deixou e diz se algum serviço gravou registros; "
               "nesse caso, restaure as cópias de segurança das bases antes de uma nova conversão (guia do "
               "operador, seção 6).")
        .arg(PastaDosRegistros(AReport));
}

// Information, warning and critical icons follow the three outcomes; any unlisted value gets the
// critical icon.
QStyle::StandardPixmap IconeDe(TPaginaResultado::Desfecho ADesfecho) {
    switch (ADesfecho) {
        case TPaginaResultado::Desfecho::Sucesso:
            return QStyle::SP_MessageBoxInformation;
        case TPaginaResultado::Desfecho::Ressalva:
            return QStyle::SP_MessageBoxWarning;
        case TPaginaResultado::Desfecho::Falha:
            break;
    }
    return QStyle::SP_MessageBoxCritical;
}

}  // namespace

// Every child is parented to the page as it is created, so Qt deletes them with it. Each gets an
// object name, so it can be found with findChild.
TPaginaResultado::TPaginaResultado(UrlOpener AOpener, QWidget* parent) : QWidget(parent), FAbrir(std::move(AOpener)) {
    setObjectName("tbsResultado");
    lblIcone = Rotulo("lblIcone", this);
    lblTitulo = Rotulo("lblTitulo", this);
    lblMensagem = Rotulo("lblMensagem", this);
    lblServicos = Rotulo("lblServicos", this);
    lblConciliacao = Rotulo("lblConciliacao", this);
    mmoConciliacao = new QPlainTextEdit(this);
    mmoConciliacao->setObjectName("mmoConciliacao");
    mmoConciliacao->setReadOnly(true);
    mmoConciliacao->setLineWrapMode(QPlainTextEdit::NoWrap);  // a table: its columns stay aligned
    mmoConciliacao->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    lblRegistro = Rotulo("lblRegistro", this);
    lblProximosPassos = Rotulo("lblProximosPassos", this);
    btnAbrirRegistro = Botao("btnAbrirRegistro", "Abrir a pasta do registro", this);
    btnAbrirLog = Botao("btnAbrirLog", "Abrir o log", this);
    btnAbrirConciliacao = Botao("btnAbrirConciliacao", "Abrir a conciliação", this);
    btnNovaConversao = Botao("btnNovaConversao", "Nova conversão", this);
    // The lambdas read FRegistro when clicked, not when connected, so they always follow the
    // latest Mostrar. The log and reconciliation files are looked for directly inside the record
    // folder.
    connect(btnAbrirRegistro, &QPushButton::clicked, this, [this] { Abrir(FRegistro); });
    connect(btnAbrirLog, &QPushButton::clicked, this, [this] { Abrir(FRegistro / "log.txt"); });
    connect(btnAbrirConciliacao, &QPushButton::clicked, this, [this] { Abrir(FRegistro / "conciliacao.txt"); });
    connect(btnNovaConversao, &QPushButton::clicked, this, &TPaginaResultado::NovaConversao);

    // Header row: the icon at the top left, with title, message and service line stacked beside
    // it; the text column takes the extra width.
    auto* cabecalho = new QHBoxLayout;
    cabecalho->addWidget(lblIcone, 0, Qt::AlignTop);
    auto* textos = new QVBoxLayout;
    textos->addWidget(lblTitulo);
    textos->addWidget(lblMensagem);
    textos->addWidget(lblServicos);
    cabecalho->addLayout(textos, 1);
    auto* registro = new QHBoxLayout;
    registro->addWidget(btnAbrirRegistro);
    registro->addWidget(btnAbrirLog);
    registro->addWidget(btnAbrirConciliacao);
    registro->addStretch(1);
    auto* seguinte = new QHBoxLayout;
    seguinte->addWidget(lblProximosPassos, 1);
    seguinte->addWidget(btnNovaConversao, 0, Qt::AlignBottom);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(cabecalho);
    layout->addSpacing(8);
    layout->addWidget(lblConciliacao);
    layout->addWidget(mmoConciliacao, 1);
    layout->addWidget(lblRegistro);
    layout->addLayout(registro);
    layout->addSpacing(8);
    layout->addLayout(seguinte);
    // This stretch must stay the layout's last item: Mostrar changes its factor by index count() -
    // 1, and anything appended after it would take that change instead.
    layout->addStretch(0);  // takes the report's room when there is no report
}

void TPaginaResultado::Mostrar(const TRunReport& AReport, std::size_t AServicos) {
    // The outcome is stored so that Resultado() reports what this report showed.
    FDesfecho = DesfechoDe(AReport);
    FRegistro = AReport.registro;
    // The icon is drawn at the style's message-box icon size, so it matches standard dialog icons
    // on each platform.
    const int tamanho = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    lblIcone->setPixmap(style()->standardIcon(IconeDe(FDesfecho), nullptr, this).pixmap(tamanho, tamanho));
    lblTitulo->setText(RichTextFromMarkup(QString(texts::kFormatoTituloPagina).arg(TituloDe(AReport))));
    lblMensagem->setText(Texto(AReport.mensagemFinal));
    lblServicos->setText(ServicosDe(AReport, AServicos));
    lblConciliacao->setText(ConciliacaoDe(AReport));
    mmoConciliacao->setPlainText(Texto(AReport.conciliacao));
    // With no reconciliation text, the memo hides and the trailing stretch gets factor 1 to absorb
    // its room. With text, the stretch drops to 0 and the memo's factor 1 takes the space.
    mmoConciliacao->setVisible(!AReport.conciliacao.empty());
    auto* vertical = static_cast<QVBoxLayout*>(layout());
    vertical->setStretch(vertical->count() - 1, AReport.conciliacao.empty() ? 1 : 0);
    lblRegistro->setText(RegistroDe(AReport));
    lblProximosPassos->setText(ProximosPassos(AReport, FDesfecho));
    // An empty record path disables all three buttons. The log and reconciliation buttons also
    // need their file to exist when Mostrar runs; the check is not repeated on click.
    const bool registrado = !FRegistro.empty();
    btnAbrirRegistro->setEnabled(registrado);
    btnAbrirLog->setEnabled(registrado && std::filesystem::exists(FRegistro / "log.txt"));
    btnAbrirConciliacao->setEnabled(registrado && std::filesystem::exists(FRegistro / "conciliacao.txt"));
}

// Turns the path into a local-file URL and hands it to the opener given at construction, which
// decides how it is opened.
void TPaginaResultado::Abrir(const std::filesystem::path& APath) {
    FAbrir(QUrl::fromLocalFile(QString::fromStdString(APath.string())));
}

}  // namespace qor::gui
