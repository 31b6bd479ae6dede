#pragma once
// The wizard window: five pages that each name one Firebird database and open
// its connection, a page where the municipality is chosen and the conversion
// is started, followed and stopped, and a page with the run's outcome. It
// owns the connection provider, and it is the conversion's run log: every
// call the run makes from its worker thread is queued to the GUI thread, in
// order.
//
// Each page's connection is the one its fields show: a field changed after
// the page was accepted closes the connection, and the page is accepted
// again on the way forward. A database is accepted only when it holds what
// the conversion uses in it (run/database_kind.h).

#include <QElapsedTimer>
#include <QWidget>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>
#include <vector>

#include "data/provider_connection.h"
#include "run/database_kind.h"
#include "run/run_log.h"
#include "services/service.h"

class QComboBox;
class QFileDialog;
class QUrl;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTimer;

namespace qor {
class TConversionDriver;
}

namespace qor::gui {

class TPaginaResultado;
class TPainelDiagnostico;

class TViewPrincipal : public QWidget, public IRunLog {
    Q_OBJECT
    Q_CLASSINFO("Unit", "gui/view_principal")
public:
    // tbsResultado follows a run; the six before it are the wizard's steps.
    enum Page { tbsDesktop, tbsDesktopFoto, tbsWeb, tbsFileserver, tbsPapyrant, tbsConversao, tbsResultado };

    // FormCreate: title with the version, page 1, provider, file dialog and
    // each page's path, user and port as last accepted (the default paths
    // before any was).
    explicit TViewPrincipal(QWidget* parent = nullptr);
    // FormDestroy: waits for a run under way, then the provider goes.
    ~TViewPrincipal() override;

    TProviderConnection& Provider() { return *FProvider; }
    Page CurrentPage() const;

    // Gives back the chosen file, or nothing when the dialog was cancelled.
    using FilePicker = std::function<std::optional<QString>()>;
    // The picker the "..." buttons run (the shared file dialog by default).
    void SetFilePicker(FilePicker picker) { FFilePicker = std::move(picker); }
    // The services "Converter" runs (the program's run list by default).
    void SetServices(std::vector<TServiceFactory> AServices);
    // What the finished page's buttons and the manual link open (the desktop
    // shell by default).
    using UrlOpener = std::function<void(const QUrl&)>;
    void SetUrlOpener(UrlOpener opener);

    // The operator's actions.
    void btnProximoClick();
    void btnVoltarClick();
    void btnConverterClick();
    // "Continuar": resumes the run recorded last on the web database.
    void btnContinuarClick();
    void dblkpcbbMunicipioClick(int index);
    void llblManualLinkClick();
    // "..." on a database page.
    void btnLoadBaseClick(Page page);
    // "Interromper" during a run: asks, then stops the run as Ctrl-C does on
    // the command line.
    void btnInterromperClick();
    // "Nova conversão" on the finished page: every connection is closed, so
    // that restored or other databases are accepted anew, and page 1 shows.
    void btnNovaConversaoClick();
    // Fills the five pages (passwords included) and the municipality to
    // choose from the command line's configuration file; a file that cannot
    // be used is named in an error message.
    void LoadConfiguration(const QString& file);

    // IRunLog, callable from any thread.
    void Clear() override;
    std::size_t Append(const std::string& line) override;
    std::size_t LineCount() const override;
    void ReplaceLine(std::size_t index, const std::string& line) override;
    // The server's own text stays in the run's record: the log shows its explanation.
    void Detalhe(const std::string& line) override { (void)line; }
    std::string Title() const override;
    void SetTitle(const std::string& title) override;
    void DisableStartAndBack() override;
    void ShowMessage(const std::string& message) override;
    void Progress(const std::string& service, std::size_t done, std::size_t total) override;
    void SemResposta(std::chrono::seconds silence) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    struct DatabasePage {
        TDatabaseKind kind = TDatabaseKind::Desktop;
        const char* name = nullptr;  // the page's, where its connection is remembered
        db::Connection* connection = nullptr;
        QLineEdit* path = nullptr;
        QLineEdit* user = nullptr;
        QLineEdit* password = nullptr;
        QLineEdit* port = nullptr;
    };

    QWidget* BuildHeader();
    QWidget* BuildFooter();
    QWidget* BuildDatabasePage(Page page);
    QWidget* BuildConversionPage();
    std::optional<QString> RunFileDialog();
    void ShowPage(Page page);

    // The connection step: opens the page's connection and checks that the
    // database is of the page's kind; true when the connection is open.
    bool Connect(DatabasePage& page);
    // Closes the page's connection (the web's with its municipality list).
    void Disconnect(DatabasePage& page);
    // A field of the page changed: an accepted page is accepted again.
    void FieldChanged(DatabasePage& page);
    std::vector<TWebTarget> WebTargets();
    // Opens the municipality list; false (the web connection closed again)
    // when the web database has none.
    bool LoadMunicipios();
    void FillMunicipios();
    void ForgetMunicipios();
    // Chooses the configured municipality once the list holds it.
    void ChooseConfiguredMunicipio();

    // Starts a run, or resumes the one recorded last (ARetomar).
    void Iniciar(bool ARetomar);
    // On the last page: offers "Continuar" when the web database holds a
    // run that did not end, with what its record says of it.
    void OferecerRetomada();
    // Stops the run under way, repeating the stop until it has ended.
    void Interromper();
    // Called once the run has said its last: shows the finished page when
    // the run has ended.
    void RunEnded();

    // The run's status line: the service under way and its time, or the
    // run's time between services; the progress bar while the service
    // reports one.
    void StartStatus();
    void ServiceStarted(const QString& service);
    void ServiceEnded();
    void ShowStatus();
    void StopStatus();

    std::unique_ptr<TProviderConnection> FProvider;
    std::vector<TServiceFactory> FServices;
    std::unique_ptr<TConversionDriver> FDriver;
    QFileDialog* FFileDialog = nullptr;
    FilePicker FFilePicker;
    UrlOpener FUrlOpener;
    std::array<DatabasePage, tbsConversao> FPages;
    // The municipality the loaded configuration names: none, id_mun or the
    // name as the list shows it.
    std::variant<std::monostate, std::int64_t, std::string> FMunicipioConfigurado;

    QStackedWidget* pgcPrincipal = nullptr;
    QLabel* lblPasso = nullptr;
    QPushButton* btnVoltar = nullptr;
    QPushButton* btnProximo = nullptr;
    QPushButton* btnConverter = nullptr;
    QPushButton* btnInterromper = nullptr;
    QPushButton* btnContinuar = nullptr;
    QLabel* lblRetomada = nullptr;
    QComboBox* dblkpcbbMunicipio = nullptr;
    TPaginaResultado* FResultado = nullptr;
    TPainelDiagnostico* FDiagnostico = nullptr;
    QPlainTextEdit* mmoLog = nullptr;
    QLabel* lblAndamento = nullptr;
    QProgressBar* pbServico = nullptr;
    // Seconds the server has not answered the run; 0 while it answers.
    long long FSemResposta = 0;
    QTimer* FRelogio = nullptr;
    QElapsedTimer FInicioConversao;
    QElapsedTimer FInicioServico;
    QString FServico;               // empty between services
    std::size_t FLinhaServico = 0;  // the service's "Convertendo" line
    // From "Converter" until the finished page shows.
    bool FEmConversao = false;
    // Repeats the operator's stop: a cancel reaches only the statement
    // running when it is made.
    QTimer* FParada = nullptr;
    // The window closes once the run it is stopping has ended.
    bool FFecharAoTerminar = false;

    // What the run asks from its thread is answered from these mirrors; the
    // widgets themselves are only touched on the GUI thread.
    std::atomic<std::size_t> FLineCount{0};
    mutable std::mutex FTitleLock;
    std::string FTitle;
};

}  // namespace qor::gui
