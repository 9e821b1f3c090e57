#pragma once
// Helpers of the widget tests: modal dialogs answered from the event loop, captured reports,
// and a shell host that answers folder and file dialogs.

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

#include "core/KrnApp.h"
#include "core/KrnCursor.h"
#include "settings/ui/KrnShellDialogs.h"

// Runs handler on the next modal dialog once it is shown (handler closes it).
template <class D = QDialog>
void OnNextModal(std::function<void(D*)> handler) {
  auto* poll = new QTimer;
  poll->setInterval(5);
  QObject::connect(poll, &QTimer::timeout, [poll, handler] {
    auto* dlg = qobject_cast<D*>(QApplication::activeModalWidget());
    if (!dlg || !dlg->isVisible()) return;
    poll->stop();
    poll->deleteLater();
    handler(dlg);
  });
  poll->start();
}

// Collects every report that would have gone to a message box.
class CapturedDialogs {
 public:
  CapturedDialogs() {
    SetMessageDialogHook([this](const std::string& t, TMsgDlgType kind, uint32_t, int) {
      texts.push_back(t);
      kinds.push_back(kind);
      cursors.push_back(ScreenCursor());
    });
  }
  ~CapturedDialogs() { SetMessageDialogHook(nullptr); }
  std::vector<std::string> texts;
  std::vector<TMsgDlgType> kinds;
  // The screen cursor while each box was up.
  std::vector<TCursor> cursors;
};

// Answers folder and file dialogs with a set answer and remembers what it was asked.
class FakeShell : public IShellHost {
 public:
  FakeShell() { SetShellHost(this); }
  ~FakeShell() override { SetShellHost(nullptr); }
  bool SelectFolder(QWidget*, const std::string& caption, const std::string& start,
                    const TSelectFolderOptions& options, std::string& folder) override {
    captions.push_back(caption);
    starts.push_back(start);
    lastOptions = options;
    if (cancel) return false;
    folder = answer;
    return true;
  }
  bool OpenFile(QWidget*, const std::string& caption, const std::string& filter,
                std::string& fileName) override {
    captions.push_back(caption);
    starts.push_back(fileName);
    filters.push_back(filter);
    if (cancel) return false;
    fileName = answer;
    return true;
  }
  void OpenFolder(const std::string& folder) override { opened.push_back(folder); }

  std::string answer;
  bool cancel = false;
  TSelectFolderOptions lastOptions;
  std::vector<std::string> captions, starts, filters, opened;
};
