#pragma once
// Helpers of the widget tests: modal dialogs answered from the event loop, captured reports,
// and a shell host that answers folder and file dialogs.

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "core/KrnApp.h"
#include "core/KrnCursor.h"
#include "settings/ui/KrnObjectSettingsFrame.h"
#include "settings/ui/KrnShellDialogs.h"

// Presses the frame's Test connection and waits (events processed) until its result came;
// false when the test still runs after timeout.
inline bool RunConnectionTest(TObjectSettingsFrame& frame,
                              std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
  QTest::mouseClick(frame.TestConnectionBtn, Qt::LeftButton);
  return QTest::qWaitFor([&] { return !frame.Testing(); }, static_cast<int>(timeout.count()));
}

// Runs handler on the next widget of class D that find returns visible (handler closes it).
template <class D>
void OnNextShown(std::function<QWidget*()> find, std::function<void(D*)> handler) {
  auto* poll = new QTimer;
  poll->setInterval(5);
  QObject::connect(poll, &QTimer::timeout, [poll, find, handler] {
    auto* w = qobject_cast<D*>(find());
    if (!w || !w->isVisible()) return;
    poll->stop();
    poll->deleteLater();
    handler(w);
  });
  poll->start();
}

// Runs handler on the next modal dialog once it is shown (handler closes it).
template <class D = QDialog>
void OnNextModal(std::function<void(D*)> handler) {
  OnNextShown<D>([] { return QApplication::activeModalWidget(); }, std::move(handler));
}

// Every named widget of top (the ones this program names, not Qt's inner ones) that shows: it
// lies inside its parent, does not overlap a named sibling, and a label or button is wide
// enough for its whole text, an edit for its placeholder.
inline void ExpectLaidOut(QWidget* top) {
  top->ensurePolished();
  if (top->layout()) top->layout()->activate();
  QApplication::processEvents();
  auto named = [top](QWidget* w) {
    const QString n = w->objectName();
    return !n.isEmpty() && !n.startsWith("qt_") && w->isVisibleTo(top);
  };
  const QList<QWidget*> all = top->findChildren<QWidget*>();
  for (QWidget* w : all) {
    if (!named(w)) continue;
    const std::string name = w->objectName().toStdString();
    QWidget* parent = w->parentWidget();
    EXPECT_TRUE(parent->rect().contains(w->geometry())) << name << " outside its parent";
    for (QWidget* other : all) {
      if (other == w || other->parentWidget() != parent || !named(other)) continue;
      EXPECT_FALSE(w->geometry().intersects(other->geometry()))
          << name << " overlaps " << other->objectName().toStdString();
    }
    auto textWidth = [w](QString text) {
      return w->fontMetrics().horizontalAdvance(text.remove('&'));
    };
    if (auto* label = qobject_cast<QLabel*>(w); label && !label->wordWrap()) {
      EXPECT_GE(label->contentsRect().width(), textWidth(label->text())) << name << " cut off";
    }
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
      EXPECT_GE(button->width(), textWidth(button->text())) << name << " cut off";
    }
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
      EXPECT_GE(edit->width(), textWidth(edit->placeholderText())) << name << " hint cut off";
    }
  }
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
  // Answered as OpenFile is.
  bool SaveFile(QWidget* parent, const std::string& caption, const std::string& filter,
                std::string& fileName) override {
    return OpenFile(parent, caption, filter, fileName);
  }
  bool OpenFolder(const std::string& folder) override {
    opened.push_back(folder);
    return !noFileBrowser;
  }

  std::string answer;
  bool cancel = false;
  bool noFileBrowser = false;
  TSelectFolderOptions lastOptions;
  std::vector<std::string> captions, starts, filters, opened;
};
