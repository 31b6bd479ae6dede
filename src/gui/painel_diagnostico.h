#pragma once
// The diagnosis on the municipality page, before "Converter": a button that
// diagnoses the desktop data the pages opened, its summary with the
// estimated time, and the diagnosis's folder one click away.

#include <QWidget>
#include <filesystem>
#include <functional>

#include "data/provider_connection.h"

class QLabel;
class QPushButton;
class QUrl;

namespace qor::gui {

class TPainelDiagnostico : public QWidget {
    Q_OBJECT
public:
    using UrlOpener = std::function<void(const QUrl&)>;

    // The diagnosis reads AProvider's desktop and photos connections and
    // leaves its folder under APasta.
    TPainelDiagnostico(TProviderConnection& AProvider, std::filesystem::path APasta, UrlOpener AOpener,
                       QWidget* parent = nullptr);

    // "Diagnosticar": diagnoses under the wait overlay and shows the summary.
    void Diagnosticar();
    QString Resumo() const;
    const std::filesystem::path& Pasta() const { return FPastaDiagnostico; }

private:
    TProviderConnection& FProvider;
    std::filesystem::path FPasta;
    UrlOpener FAbrir;
    std::filesystem::path FPastaDiagnostico;  // of the last diagnosis; empty before one

    QPushButton* btnDiagnosticar = nullptr;
    QLabel* lblResumo = nullptr;
    QPushButton* btnAbrirDiagnostico = nullptr;
};

}  // namespace qor::gui
