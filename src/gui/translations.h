#pragma once
// Qt's own texts (the file dialog's "Examinar", "Abrir" and "Todos os
// arquivos", the question boxes' "Sim" and "Não") in Brazilian Portuguese,
// from the translations Qt ships (Debian's qt6-translations-l10n; beside the
// program, in "translations", where Qt is deployed with it).

class QCoreApplication;

namespace qor::gui {

// Installs them into the application; false when they were not found, and
// Qt's texts stay in English.
bool InstallQtTranslations(QCoreApplication& app);

}  // namespace qor::gui
