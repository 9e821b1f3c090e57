// Newest beside Max messages, kept across a restart, and Load next in the status bar, driven
// from the keyboard.

#include <QCheckBox>
#include <QPushButton>

#include <algorithm>

#include "MainFormFixture.h"
#include "core/KrnFormat.h"

namespace {

class WindowNewest : public WindowMainForm {
 protected:
  // The first and the last text of the loaded messages by time, and their count.
  std::string Loaded(TLogAnalyserMainForm& f) {
    std::vector<const TDbLogMessage*> m;
    for (const auto& p : f.Workspace()->Messages()) m.push_back(p.get());
    if (m.empty()) return "none";
    std::sort(m.begin(), m.end(), [](auto a, auto b) { return a->TimeStamp < b->TimeStamp; });
    return m.front()->Text.str() + ".." + m.back()->Text.str() + " (" + std::to_string(m.size()) +
           ")";
  }
  // A mnemonic clicks its button a moment later: waits, bounded, until done says it has.
  template <class F>
  void Key(TLogAnalyserMainForm& f, Qt::Key key, F done) {
    QTest::keyClick(&f, key, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor(done, 2000)) << "Alt+" << char(key);
  }
  // Alt+N, until the loads started grow.
  void LoadNext(TLogAnalyserMainForm& f) {
    const int before = f.Workspace()->LoadsStarted();
    Key(f, Qt::Key_N,
        [&] { return f.Workspace()->LoadsStarted() > before && !f.Workspace()->Busy(); });
  }
};

}  // namespace

TEST_F(WindowNewest, NewestIsKeptAndLoadNextGoesBackThenOnFromTheEnd) {
  WriteMessages(30, false);
  SelectFolder(dir / "logs");
  {
    auto form = NewForm();
    EXPECT_FALSE(form->KeepNewestCheck->isChecked());
    EXPECT_FALSE(form->LoadNextBtn->isVisible());
    Key(*form, Qt::Key_T, [&] { return form->KeepNewestCheck->isChecked(); });
    ASSERT_TRUE(form->KeepNewestCheck->isChecked());
    form->MaxMessagesEdit->setText("10");
    QTest::mouseClick(form->LoadBtn, Qt::LeftButton);
    EXPECT_EQ(Loaded(*form), "n20..n29 (10)");
    EXPECT_EQ(Note(*form), Format(SLimitReachedNewest, {10}));
    ASSERT_TRUE(form->LoadNextBtn->isVisible());
    EXPECT_EQ(form->LoadNextBtn->text(), "Load &next 10");
    SavePicture(form.get(), "window-newest-load-next.png");
    SavePicture(form->QueryPanel, "query-panel-newest.png");

    // Further back: To is the second after the earliest message loaded.
    LoadNext(*form);
    EXPECT_EQ(Loaded(*form), "n10..n19 (10)");
    EXPECT_EQ(form->ToDateTimeEdit->text(), "2020-02-01 00:00:21");
    EXPECT_TRUE(form->FromDateTimeEdit->text().isEmpty());
    LoadNext(*form);
    EXPECT_EQ(Loaded(*form), "n0..n9 (10)");
    // The range held exactly ten: nothing was cut, nothing more is offered.
    EXPECT_FALSE(form->LoadNextBtn->isVisible());
    EXPECT_EQ(Note(*form), "");
  }
  auto form = NewForm();
  EXPECT_TRUE(form->KeepNewestCheck->isChecked());
  EXPECT_NE(dir.Read("cfg/" + std::string(kAnalyserProgramName) + ".ini").find("KeepNewest=1"),
            std::string::npos);
  // The earliest end goes on from the second of the latest message loaded.
  form->KeepNewestCheck->setChecked(false);
  form->ToDateTimeEdit->clear();
  form->MaxMessagesEdit->setText("10");
  QTest::mouseClick(form->LoadBtn, Qt::LeftButton);
  EXPECT_EQ(Loaded(*form), "n0..n9 (10)");
  EXPECT_EQ(Note(*form), Format(SLimitReached, {10}));
  LoadNext(*form);
  EXPECT_EQ(Loaded(*form), "n10..n19 (10)");
  EXPECT_EQ(form->FromDateTimeEdit->text(), "2020-02-01 00:00:09");
}
