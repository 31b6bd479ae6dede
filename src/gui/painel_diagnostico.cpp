/*
 * Panel that runs a diagnosis of the desktop data behind a wait overlay, writes the result into a
 * folder under the base folder, and summarises it in a rich-text label. Diagnosticar stores that
 * folder in FPastaDiagnostico only after a run produced a diagnosis. The open-folder button stays
 * hidden until then and opens the stored folder through the opener passed in.
 */
#include "gui/painel_diagnostico.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <optional>

#include "diagnosis/pasta_diagnostico.h"
#include "gui/wait_overlay.h"
#include "run/conversion_driver.h"

namespace qor::gui {
namespace {

// Counts the findings whose gravity is Impede; every other finding is counted as losing data. For
// example, 5 findings with 2 Impede give the blocking sentence with 2, plus the note about 3 more.
QString Resumir(const TDiagnostico& ADiagnostico, const std::filesystem::path& APasta) {
    std::size_t impedem = 0;
    for (const auto& achado : ADiagnostico.achados) impedem += achado.gravidade == TGravidade::Impede ? 1 : 0;
    const std::size_t perdem = ADiagnostico.achados.size() - impedem;
    QString texto = impedem ? QString(
                                  "<b>Há dados que impedem a conversão</b>: %1 achado(s). Corrija-os no QOR "
                                  "Desktop e diagnostique de novo.")
                                  .arg(impedem)
                            : QString("Nada nos dados do desktop impede a conversão.");
    if (perdem)
        texto += QString(" %1 achado(s) perdem dados ou cortam texto: veja-os na pasta do diagnóstico.").arg(perdem);
    texto += QString("<br>Duração estimada da conversão: %1.")
                 .arg(QString::fromStdString(FormatarDuracao(ADiagnostico.estimativa.duracao)));
    // The folder path is HTML-escaped because the label renders rich text and a path may contain
    // characters such as &. The numbers need no escaping.
    texto += QString("<br>Pasta do diagnóstico: %1").arg(QString::fromStdString(APasta.string()).toHtmlEscaped());
    return texto;
}

}  // namespace

TPainelDiagnostico::TPainelDiagnostico(TProviderConnection& AProvider, std::filesystem::path APasta, UrlOpener AOpener,
                                       QWidget* parent)
    : QWidget(parent), FProvider(AProvider), FPasta(std::move(APasta)), FAbrir(std::move(AOpener)) {
    btnDiagnosticar = new QPushButton("Diagnosticar", this);
    btnDiagnosticar->setObjectName("btnDiagnosticar");
    btnDiagnosticar->setToolTip(
        "Lê os dados do desktop e das fotos, sem gravar nada, e diz o que impediria a conversão, o que se perderia "
        "nela e quanto ela deve demorar.");
    connect(btnDiagnosticar, &QPushButton::clicked, this, &TPainelDiagnostico::Diagnosticar);
    btnAbrirDiagnostico = new QPushButton("Abrir a pasta do diagnóstico", this);
    btnAbrirDiagnostico->setObjectName("btnAbrirDiagnostico");
    btnAbrirDiagnostico->hide();
    connect(btnAbrirDiagnostico, &QPushButton::clicked, this,
            [this] { FAbrir(QUrl::fromLocalFile(QString::fromStdString(FPastaDiagnostico.string()))); });
    lblResumo = new QLabel(this);
    lblResumo->setObjectName("lblDiagnostico");
    lblResumo->setWordWrap(true);
    lblResumo->setTextFormat(Qt::RichText);
    lblResumo->setText("Antes de converter, diagnostique os dados do desktop.");

    auto* botoes = new QHBoxLayout;
    botoes->addWidget(btnDiagnosticar);
    botoes->addWidget(btnAbrirDiagnostico);
    botoes->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(botoes);
    layout->addWidget(lblResumo);
}

void TPainelDiagnostico::Diagnosticar() {
    std::optional<TDiagnostico> diagnostico;
    std::filesystem::path pasta;
    TWait espera("Diagnosticando os dados do desktop");
    // The lambda runs under the overlay and fills the two locals captured by reference; they are
    // read only after Start returns. The start time is taken before diagnosing and handed to
    // GravarDiagnostico.
    const bool feito = espera.Start([&] {
        const auto inicio = std::chrono::system_clock::now();
        diagnostico = qor::Diagnosticar(FProvider, TaxasDaPasta(FPasta));
        pasta = GravarDiagnostico(*diagnostico, FPasta, inicio);
    });
    // A false from Start, or no diagnosis produced, leaves the previous summary, folder and button
    // as they were.
    if (!feito || !diagnostico) return;
    FPastaDiagnostico = pasta;
    lblResumo->setText(Resumir(*diagnostico, pasta));
    btnAbrirDiagnostico->show();
}

QString TPainelDiagnostico::Resumo() const { return lblResumo->text(); }

}  // namespace qor::gui
