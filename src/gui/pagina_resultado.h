#pragma once
// The window's last page, shown when a run has ended: the outcome under the
// icon it deserves, the services done and the time taken, the
// reconciliation's verdict and report, where the run's record is (with
// buttons that open it), what to do next, and "Nova conversão".

#include <QWidget>
#include <filesystem>
#include <functional>

#include "run/conversion_driver.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QUrl;

namespace qor::gui {

class TPaginaResultado : public QWidget {
    Q_OBJECT
public:
    // How the run went, as the page's icon shows it.
    enum class Desfecho { Sucesso, Ressalva, Falha };

    using UrlOpener = std::function<void(const QUrl&)>;

    // AOpener opens the record's folder and files.
    explicit TPaginaResultado(UrlOpener AOpener, QWidget* parent = nullptr);

    // Shows the report of a run of AServicos services.
    void Mostrar(const TRunReport& AReport, std::size_t AServicos);
    Desfecho Resultado() const { return FDesfecho; }

signals:
    void NovaConversao();

private:
    void Abrir(const std::filesystem::path& APath);

    UrlOpener FAbrir;
    Desfecho FDesfecho = Desfecho::Sucesso;
    std::filesystem::path FRegistro;

    QLabel* lblIcone = nullptr;
    QLabel* lblTitulo = nullptr;
    QLabel* lblMensagem = nullptr;
    QLabel* lblServicos = nullptr;
    QLabel* lblConciliacao = nullptr;
    QPlainTextEdit* mmoConciliacao = nullptr;
    QLabel* lblRegistro = nullptr;
    QLabel* lblProximosPassos = nullptr;
    QPushButton* btnAbrirRegistro = nullptr;
    QPushButton* btnAbrirLog = nullptr;
    QPushButton* btnAbrirConciliacao = nullptr;
    // The next conversion's way in; a run that can be resumed will offer
    // its own beside it.
    QPushButton* btnNovaConversao = nullptr;
};

}  // namespace qor::gui
