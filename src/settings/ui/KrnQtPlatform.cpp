#include "settings/ui/KrnQtPlatform.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>

#include "core/KrnApp.h"
#include "core/KrnCursor.h"

namespace {

// The busy cursor as the application's override cursor, set and restored in pairs.
class TQtCursorHost : public ICursorHost {
 public:
  TCursor GetCursor() override { return cursor_; }
  void SetCursor(TCursor cursor) override {
    if (cursor == cursor_) return;
    if (cursor_ != crDefault) QGuiApplication::restoreOverrideCursor();
    if (cursor == crHourGlass) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    cursor_ = cursor;
  }

 private:
  TCursor cursor_ = crDefault;
};

TQtCursorHost gCursorHost;

void ShowMessageBox(const std::string& text, TMsgDlgType kind, uint32_t, int) {
  // A box over the busy cursor would show the hourglass; the user must be able to click OK.
  const bool busy = gCursorHost.GetCursor() != crDefault;
  if (busy) QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
  NewMessageBox(text, kind, QApplication::activeWindow())->exec();
  if (busy) QGuiApplication::restoreOverrideCursor();
}

}  // namespace

std::unique_ptr<QMessageBox> NewMessageBox(const std::string& text, TMsgDlgType kind,
                                           QWidget* parent) {
  QMessageBox::Icon icon = QMessageBox::Information;
  QString title = "Information";
  switch (kind) {
    case TMsgDlgType::mtError:
      icon = QMessageBox::Critical;
      title = "Error";
      break;
    case TMsgDlgType::mtWarning:
      icon = QMessageBox::Warning;
      title = "Warning";
      break;
    case TMsgDlgType::mtConfirmation:
      icon = QMessageBox::Question;
      title = "Confirm";
      break;
    case TMsgDlgType::mtInformation:
      break;
  }
  auto box = std::make_unique<QMessageBox>(icon, title, QString::fromStdString(text),
                                           QMessageBox::Ok, parent);
  // Long texts (a server's whole answer) can be selected and copied.
  box->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return box;
}

bool InstallQtTranslations(const QLocale& locale) {
  // One language at a time: the one loaded before goes first.
  static std::unique_ptr<QTranslator> installed;
  if (installed) QCoreApplication::removeTranslator(installed.get());
  installed = std::make_unique<QTranslator>();
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  if (!installed->load(locale, "qtbase", "_", folder)) {
    installed.reset();
    return false;
  }
  QCoreApplication::installTranslator(installed.get());
  return true;
}

void InstallQtPlatform() {
  SetMessageDialogHook(ShowMessageBox);
  SetCursorHost(&gCursorHost);
}

void UninstallQtPlatform() {
  SetMessageDialogHook(nullptr);
  SetCursorHost(nullptr);
}
