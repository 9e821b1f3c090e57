/*
 * Tests where the reports ErrorReport, WarningReport, DiagnosticLine and ShowMessageDialog end up.
 * With no application core, or a core with no log, errors and warnings reach the dialog hook and
 * diagnostics are dropped. With a log on the core, every report goes to the log and no dialog is
 * shown. On a thread with a report sink, reports are kept as TThreadReport values and shown later
 * on the main thread. The fixture captures dialogs through the hook, and TearDown clears the core
 * and the hook, so no test leaves global state behind.
 */
#include "core/KrnApp.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "core/KrnCursor.h"
#include "core/KrnInterfacedObject.h"

namespace {

struct Entry {
  std::string text;
  int kind, category, level;
};

// A log that records each AddLogEntry call. QueryInterface answers only for IApplicationLog, and
// Flush and Clear do nothing.
class TRecordingLog : public TKrnInterfacedObject, public IApplicationLog {
 public:
  std::vector<Entry> entries;
  int32_t QueryInterface(const TGUID& iid, void** obj) override {
    return QueryInterfaceOf<IApplicationLog>(this, iid, obj);
  }
  int32_t AddLogEntry(const std::string& text, int32_t kind, int32_t category,
                      int32_t level) override {
    entries.push_back({text, kind, category, level});
    return 0;
  }
  void Flush() override {}
  void Clear() override {}
};

struct Dialog {
  std::string text;
  TMsgDlgType kind;
  uint32_t buttons;
};

class ReportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every dialog is recorded instead of shown, so the tests can count the dialogs and check
    // their text, kind and buttons.
    SetMessageDialogHook([this](const std::string& t, TMsgDlgType k, uint32_t b, int) {
      dialogs.push_back({t, k, b});
    });
  }
  void TearDown() override {
    SetApplicationCore(nullptr);
    SetMessageDialogHook(nullptr);
  }
  std::vector<Dialog> dialogs;
};

}  // namespace

TEST_F(ReportsTest, WithoutCoreErrorsAndWarningsShowDialogsAndDiagnosticsDrop) {
  ErrorReport("boom");
  WarningReport("careful");
  DiagnosticLine("Scanning log files", 1);
  ASSERT_EQ(dialogs.size(), 2u);
  EXPECT_EQ(dialogs[0].text, "boom");
  EXPECT_EQ(dialogs[0].kind, TMsgDlgType::mtError);
  EXPECT_EQ(dialogs[0].buttons, mbOK);
  EXPECT_EQ(dialogs[1].kind, TMsgDlgType::mtWarning);
}

TEST_F(ReportsTest, CoreWithoutLogStillShowsDialogs) {
  TApplicationBaseCore core(nullptr, false);
  SetApplicationCore(&core);
  ErrorReport("boom");
  // A warning raised through the core goes to the same hook, as the second dialog.
  core.ShowWarning("w");
  ASSERT_EQ(dialogs.size(), 2u);
  EXPECT_EQ(dialogs[1].kind, TMsgDlgType::mtWarning);
}

TEST_F(ReportsTest, AttachedLogReceivesEveryReportWithItsLevel) {
  TApplicationBaseCore core(nullptr, false);
  // The raw pointer is kept to read the entries, while core.ApplicationLog holds the interface.
  auto* log = KrnNew<TRecordingLog>();
  core.ApplicationLog = TIntf<IApplicationLog>(log);
  SetApplicationCore(&core);
  ErrorReport("e");
  WarningReport("w");
  DiagnosticLine("DbVersion: ", 1);
  DiagnosticLine("detail", 0);
  EXPECT_TRUE(dialogs.empty());
  ASSERT_EQ(log->entries.size(), 4u);
  // The levels traced: an error is logged with kind 0 and level 3, a warning with level 2, and
  // each DiagnosticLine with kind 1 and the level it was given. All four entries carry category 1.
  EXPECT_EQ(log->entries[0].kind, 0);
  EXPECT_EQ(log->entries[0].level, 3);
  EXPECT_EQ(log->entries[1].level, 2);
  EXPECT_EQ(log->entries[2].text, "DbVersion: ");
  EXPECT_EQ(log->entries[2].kind, 1);
  EXPECT_EQ(log->entries[2].level, 1);
  EXPECT_EQ(log->entries[3].level, 0);
  for (const auto& e : log->entries) EXPECT_EQ(e.category, 1);
}

TEST_F(ReportsTest, AThreadWithASinkKeepsItsReportsAndCursorsToItself) {
  std::vector<TThreadReport> kept;
  TCursor cursorOnThread = crDefault;
  std::thread worker([&] {
    SetThreadReportSink([&](TThreadReport r) { kept.push_back(std::move(r)); });
    // On the worker, which has a sink, there is no screen; the main thread still has one.
    EXPECT_TRUE(ThreadHasNoScreen());
    ErrorReport("e");
    WarningReport("w");
    DiagnosticLine("d", 2);
    ShowMessageDialog("box", TMsgDlgType::mtError);
    TIntf<IInterface> busy = BusyCursor();
    // A busy cursor taken on the worker does not change the screen cursor, which stays crDefault.
    cursorOnThread = ScreenCursor();
    SetThreadReportSink({});
  });
  worker.join();
  EXPECT_FALSE(ThreadHasNoScreen());
  EXPECT_EQ(cursorOnThread, crDefault);
  EXPECT_TRUE(dialogs.empty());
  ASSERT_EQ(kept.size(), 4u);
  EXPECT_EQ(kept[0].Kind, TThreadReport::trError);
  EXPECT_EQ(kept[1].Kind, TThreadReport::trWarning);
  EXPECT_EQ(kept[2].Kind, TThreadReport::trDiagnostic);
  EXPECT_EQ(kept[2].Level, 2);
  EXPECT_EQ(kept[3].Text, "box");
  // Shown later, on this thread, as they would have been.
  for (const TThreadReport& r : kept) r.Show();
  // Four reports were kept, but only three dialogs appear: the diagnostic shows none.
  ASSERT_EQ(dialogs.size(), 3u);
  EXPECT_EQ(dialogs[0].text, "e");
  EXPECT_EQ(dialogs[1].kind, TMsgDlgType::mtWarning);
  EXPECT_EQ(dialogs[2].text, "box");
}
