/*
 * Base of the editor frames. Each frame owns a test worker that delivers results back to the frame
 * itself, and builds the test button and its status label only when a kind asks for them. A
 * connection test saves the current controls into a fresh in-memory store and lets the kind's
 * factory build a separate object from that store. The worker then runs the test on that object.
 * Its callback clears the status line, replays the thread's reports in order and shows the
 * returned text. AbandonTest and the destructor both give up a pending test, so its outcome never
 * reaches the frame.
 */
#include "settings/ui/KrnObjectSettingsFrame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <exception>
#include <memory>

#include "core/KrnApp.h"
#include "core/KrnLang.h"
#include "settings/KrnMemStorage.h"
#include "settings/ui/KrnSettingsTestWorker.h"

namespace {

constexpr int kTestConnectionText = 1853;  // "Test connection"

}  // namespace

TObjectSettingsFrame::TObjectSettingsFrame(TFrameOwner owner)
    : QWidget(static_cast<QWidget*>(owner)),
      testWorker_(std::make_unique<TSettingsTestWorker>(this)) {
  resize(320, 240);
}

// The worker goes first, while this object still lives: a result on its way is dropped.
TObjectSettingsFrame::~TObjectSettingsFrame() {
  // Resetting first runs the worker's Abandon while the frame is still whole.
  testWorker_.reset();
}

bool TObjectSettingsFrame::Testing() const {
  return testWorker_->Running();
}

void TObjectSettingsFrame::AbandonTest() {
  testWorker_->Abandon();
  // The status is cleared at once, since an abandoned test's callback never runs to clear it.
  ShowTestStatus(false);
}

QHBoxLayout* TObjectSettingsFrame::NewTestConnection() {
  TestConnectionBtn = new QPushButton(QString::fromStdString(GetText(kTestConnectionText)), this);
  TestConnectionBtn->setObjectName("TestConnectionBtn");
  TestConnectionBtn->setAutoDefault(false);
  TestStatusLabel = new QLabel(this);
  TestStatusLabel->setObjectName("TestStatusLabel");
  auto* row = new QHBoxLayout;
  row->addWidget(TestConnectionBtn);
  row->addWidget(TestStatusLabel, 1);
  return row;
}

void TObjectSettingsFrame::ShowTestStatus(bool testing) {
  if (TestStatusLabel) TestStatusLabel->setText(testing ? STesting : "");
}

void TObjectSettingsFrame::TestEnteredSettings(const TConnectionTest& test) {
  // Any earlier test is given up before the store is even built, so only the newest press can
  // report.
  testWorker_->Abandon();
  try {
    TIntf<ISettingsStorage> store = KrnNewIntf<ISettingsStorage, TMemStorage>();
    SaveToStorage(*store);
    // Without an attached settings record there is no factory, so nothing starts and the status
    // line stays empty.
    if (!Settings()) return;
    // Made here, as it only reads the store; opened on the test's thread.
    std::unique_ptr<TObjectSettingsObject> object =
        Settings()->Factory()->CreateObjectFromStorage(*store);
    if (!object) return;
    ShowTestStatus(true);
    // The lambda captures this. It runs only if the worker, owned by this frame, has not given the
    // test up first.
    testWorker_->Start(std::move(object), test, [this](const TSettingsTestWorker::TOutcome& o) {
      ShowTestStatus(false);
      for (const TThreadReport& report : o.Reports) report.Show();
      if (!o.Text.empty())
        ShowMessageDialog(o.Text, o.Failed ? TMsgDlgType::mtError : TMsgDlgType::mtInformation);
    });
  } catch (const std::exception& e) {
    // A failure while saving or building the object leaves no test running, so the status is reset
    // here.
    ShowTestStatus(false);
    ShowMessageDialog(e.what(), TMsgDlgType::mtError);
  }
}
