#include "settings/ui/KrnQtPlatform.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>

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
  // A box over the busy cursor would show the hourglass; the user must be able to click OK.
  const bool busy = gCursorHost.GetCursor() != crDefault;
  if (busy) QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
  QMessageBox box(icon, title, QString::fromStdString(text), QMessageBox::Ok,
                  QApplication::activeWindow());
  box.exec();
  if (busy) QGuiApplication::restoreOverrideCursor();
}

}  // namespace

void InstallQtPlatform() {
  SetMessageDialogHook(ShowMessageBox);
  SetCursorHost(&gCursorHost);
}

void UninstallQtPlatform() {
  SetMessageDialogHook(nullptr);
  SetCursorHost(nullptr);
}
