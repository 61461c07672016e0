// Qt's own texts (the buttons of message boxes, the file dialog) in the program's language,
// Japanese, whatever the system's language: every caption and message of the program is
// Japanese, and an "OK/Cancel" under a Japanese question reads as a foreign program.
#pragma once

class QCoreApplication;

namespace rv {

// Installs Qt's Japanese translations (Debian package qt6-translations-l10n) into the
// application; false when they are not installed (Qt's English texts stay).
bool installQtTranslations(QCoreApplication& app);

}  // namespace rv
