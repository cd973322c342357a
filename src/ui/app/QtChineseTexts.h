#pragma once

// Qt's own texts (message-box buttons, the printer and file dialogs) in
// Chinese, from the translations the set-up script installs.

class QCoreApplication;
class QTranslator;

// Installs Qt's Chinese translation on the application, which owns it; null
// when the translation file is not installed.
QTranslator *installQtChineseTexts(QCoreApplication &app);
