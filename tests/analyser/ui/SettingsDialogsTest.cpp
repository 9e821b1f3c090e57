/*
 * Tests the settings edit dialog and the log-files connection frame. The fixture registers the
 * database kinds with the log-files frame class, and Register adds further kinds on demand from
 * two test frames: one that asks for at least 300 by 400, and one whose ControlsToSettings always
 * raises. Modal dialogs are driven by OnNextModal callbacks that inspect and close them while
 * Execute blocks. Message boxes are gathered in dialogs, and folder pickers are answered by shell.
 * Each test makes its own in-memory store.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <memory>

#include "WindowTestSupport.h"
#include "core/KrnError.h"
#include "kinds/DatabaseKinds.h"
#include "logfiles/OvLogFilesConnectionSettings.h"
#include "logfiles/ui/LogFilesConnectionCfgFrame.h"
#include "settings/KrnClasses.h"
#include "settings/ui/KrnObjectSettingsEditDlg.h"
#include "support/TempDir.h"

namespace {

// A tall frame, and one that refuses its controls.
class TTallFrame : public TLogFilesConnectionCfgFrame {
 public:
  // Only the minimum size changes, so the sizing test can check that the dialog grows to a frame
  // larger than it would otherwise be.
  explicit TTallFrame(TFrameOwner owner) : TLogFilesConnectionCfgFrame(owner) {
    setMinimumSize(300, 400);
  }
};

class TRefusingFrame : public TLogFilesConnectionCfgFrame {
 public:
  using TLogFilesConnectionCfgFrame::TLogFilesConnectionCfgFrame;
  // Every OK press fails with this text, so the test can check that the box shows it, the dialog
  // stays open and nothing is saved.
  void ControlsToSettings() override { RaiseError("The folder is missing"); }
};

class WindowSettingsDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only the frame class is given in the braced argument. The returned Factory is kept so the
    // frame tests can create that frame directly.
    logFiles =
        RegisterDatabaseKinds(registry, {{}, {}, FrameClassOf<TLogFilesConnectionCfgFrame>()})
            .Factory;
  }
  // A fresh empty store per call, so no test reads what another wrote.
  TIntf<ISettingsStorage> NewStore() { return KrnNewIntf<ISettingsStorage, TMemStorage>(); }
  // Each added kind reuses the log-files settings class and differs only in its frame class, so
  // what it stores is read back under the LogFiles section.
  TSettingsObjectFactory* Register(const char* id, TObjectSettingsFrameClass frame) {
    return registry.RegisterFactory(id, id, {}, SettingsClassOf<TOvLogFilesConnectionSettings>(),
                                    frame);
  }

  TSettingsObjectFactoryList registry{"Orvanta Database"};
  TSettingsObjectFactory* logFiles = nullptr;
  // Message boxes raised during a test are collected in dialogs.texts instead of waiting for a
  // user.
  CapturedDialogs dialogs;
  // Folder pickers consult shell: it returns answer, or nothing when cancel is set, and records
  // each caption, start folder and the last options.
  FakeShell shell;
};

// ---------------------------------------------------------------- edit dialog

TEST_F(WindowSettingsDialogs, EditDialogWithoutFrameShowsNothing) {
  TIntf<ISettingsStorage> store = NewStore();
  bool shown = false;
  // Every 5 ms the guard closes any modal widget and notes that one appeared, so a dialog shown by
  // mistake fails the test instead of hanging it.
  QTimer guard;
  QObject::connect(&guard, &QTimer::timeout, [&] {
    if (auto* w = QApplication::activeModalWidget()) {
      shown = true;
      w->close();
    }
  });
  guard.start(5);
  TObjectSettingsEditForm dlg(nullptr);
  // A null factory and the Ov3Firebird factory, which this fixture expects to have no frame, must
  // both return false without showing a dialog or creating a frame.
  EXPECT_FALSE(dlg.Execute(nullptr, *store));
  EXPECT_FALSE(dlg.Execute(registry.FindByTypeID("Ov3Firebird"), *store));
  EXPECT_FALSE(shown);
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(dlg.Frame(), nullptr);
}

TEST_F(WindowSettingsDialogs, EditDialogSizesItselfToTheFrame) {
  TSettingsObjectFactory* tall = Register("Tall", FrameClassOf<TTallFrame>());
  TIntf<ISettingsStorage> store = NewStore();
  TObjectSettingsEditForm dlg(nullptr);
  // The callback runs once the dialog is modal; its reject is what lets Execute return, here with
  // false.
  OnNextModal<TObjectSettingsEditForm>([](TObjectSettingsEditForm* d) {
    EXPECT_GE(d->Frame()->height(), 400);
    EXPECT_GE(d->Frame()->width(), 300);
    ExpectLaidOut(d);
    // The buttons stand at the top right, beside the frame.
    EXPECT_GT(d->OkBtn->x(), d->DbCfgPanel->geometry().right());
    EXPECT_LT(d->OkBtn->y(), d->CancelBtn->y());
    EXPECT_LT(d->OkBtn->y(), d->height() / 4);
    d->reject();
  });
  EXPECT_FALSE(dlg.Execute(tall, *store));
}

TEST_F(WindowSettingsDialogs, EditDialogOkFailureKeepsTheDialogOpen) {
  TSettingsObjectFactory* refusing = Register("Refusing", FrameClassOf<TRefusingFrame>());
  TIntf<ISettingsStorage> store = NewStore();
  TObjectSettingsEditForm dlg(nullptr);
  bool stillOpen = false;
  OnNextModal<TObjectSettingsEditForm>([&](TObjectSettingsEditForm* d) {
    QTest::mouseClick(d->OkBtn, Qt::LeftButton);
    // Sampled right after the click: the refused OK must leave the dialog visible, and reject then
    // ends Execute.
    stillOpen = d->isVisible();
    d->reject();
  });
  EXPECT_FALSE(dlg.Execute(refusing, *store));
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(dialogs.texts, std::vector<std::string>{"The folder is missing"});
  // The "(none)" default comes back only if LogFilesRoot was never written.
  EXPECT_EQ(store->ReadString("LogFiles", "LogFilesRoot", "(none)"), "(none)");
}

// ---------------------------------------------------------------- log-files frame

TEST_F(WindowSettingsDialogs, LogFilesFrameControlsAndSettings) {
  std::unique_ptr<TObjectSettingsFrameBase> base(logFiles->CreateFrame(nullptr));
  auto* frame = dynamic_cast<TLogFilesConnectionCfgFrame*>(base.get());
  ASSERT_NE(frame, nullptr);
  // Laying out at the frame's own size hint checks the layout it asks for, with no outer dialog
  // involved.
  frame->resize(frame->sizeHint());
  ExpectLaidOut(frame);
  EXPECT_EQ(frame->LogsFolderLabel->text(), "Log folder:");
  EXPECT_EQ(frame->LogsFolderLabel->buddy(), frame->LogsFolderEdit);
  EXPECT_EQ(frame->AutoRescanFilesCk->text(), "Auto rescan files");
  EXPECT_FALSE(frame->SelectDbPathBtn->icon().isNull());

  // An empty store: the design-time folder text goes, auto-rescan is on.
  TIntf<ISettingsStorage> store = NewStore();
  frame->LoadFromStorage(*store);
  EXPECT_EQ(frame->LogsFolderEdit->text(), "");
  EXPECT_TRUE(frame->AutoRescanFilesCk->isChecked());

  store->WriteString("LogFiles", "LogFilesRoot", "/srv/logs");
  store->WriteString("LogFiles", "CaptionLabel", "Front desk");
  store->WriteString("LogFiles", "FnFormat", "%CAPTION% [x]");
  store->WriteBool("LogFiles", "AutoRescanFiles", false);
  frame->LoadFromStorage(*store);
  EXPECT_EQ(frame->LogsFolderEdit->text(), "/srv/logs");
  EXPECT_FALSE(frame->AutoRescanFilesCk->isChecked());

  // The frame edits the folder and the flag; the other two keys keep what the store held.
  frame->LogsFolderEdit->setText("/srv/other");
  frame->AutoRescanFilesCk->setChecked(true);
  frame->SaveToStorage(*store);
  EXPECT_EQ(store->ReadString("LogFiles", "LogFilesRoot", ""), "/srv/other");
  EXPECT_TRUE(store->ReadBool("LogFiles", "AutoRescanFiles", false));
  EXPECT_EQ(store->ReadString("LogFiles", "CaptionLabel", ""), "Front desk");
  EXPECT_EQ(store->ReadString("LogFiles", "FnFormat", ""), "%CAPTION% [x]");
}

TEST_F(WindowSettingsDialogs, LogFilesFrameBrowsesForTheFolder) {
  TempDir dir;
  std::unique_ptr<TObjectSettingsFrameBase> base(logFiles->CreateFrame(nullptr));
  auto* frame = dynamic_cast<TLogFilesConnectionCfgFrame*>(base.get());
  ASSERT_NE(frame, nullptr);

  // The folder exists, so it must be offered as the picker's first start folder.
  frame->LogsFolderEdit->setText(QString::fromStdString(dir.str()));
  shell.answer = "/chosen/logs";
  QTest::mouseClick(frame->SelectDbPathBtn, Qt::LeftButton);
  EXPECT_EQ(frame->LogsFolderEdit->text(), "/chosen/logs");

  // A folder that does not exist is not offered as the start; cancelling keeps the text.
  shell.cancel = true;
  // "/chosen/logs" does not exist, so this start is empty; the cancelled pick leaves the text as
  // it was.
  QTest::mouseClick(frame->SelectDbPathBtn, Qt::LeftButton);
  EXPECT_EQ(frame->LogsFolderEdit->text(), "/chosen/logs");

  EXPECT_EQ(shell.captions,
            std::vector<std::string>({"Select logs directory", "Select logs directory"}));
  EXPECT_EQ(shell.starts, std::vector<std::string>({dir.str(), ""}));
  EXPECT_TRUE(shell.lastOptions.NewFolderButton);
  EXPECT_TRUE(shell.lastOptions.EditBox);
}

}  // namespace
