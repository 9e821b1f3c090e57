#pragma once
// The window program's answers to the core's platform interfaces: message boxes for the
// reports and the application's override cursor for the busy cursor; and Qt's own texts
// (the buttons of message boxes, the file dialogs) in the user's language.

#include <memory>
#include <string>

#include "core/KrnApp.h"

class QLocale;
class QMessageBox;
class QWidget;

// Installs both; call once a QApplication exists.
void InstallQtPlatform();
// Returns to the core's built-in message lines and remembered cursor.
void UninstallQtPlatform();

// The message box a report shows: icon and title by kind, the text, an OK button.
std::unique_ptr<QMessageBox> NewMessageBox(const std::string& text, TMsgDlgType kind,
                                           QWidget* parent);

// Loads Qt's translations for locale from where Qt keeps them (Debian: qt6-translations-l10n)
// into the application in place of those loaded before; false when there are none for that
// language (Qt's English texts show then).
bool InstallQtTranslations(const QLocale& locale);
