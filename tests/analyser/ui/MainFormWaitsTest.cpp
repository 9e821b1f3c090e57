// The window while it waits for a database: a server that does not answer keeps the window
// responsive, Cancel, Escape and closing abandon the connect at once, and the commands that
// would wait are shown disabled meanwhile.

#include <QComboBox>
#include <QPushButton>

#include <chrono>

#include "MainFormFixture.h"
#include "analyser/ui/DbCfgView.h"
#include "support/SilentListener.h"

namespace {

using TClock = std::chrono::steady_clock;

double SecondsSince(TClock::time_point t) {
  return std::chrono::duration<double>(TClock::now() - t).count();
}

class WindowWaits : public WindowMainForm {
 protected:
  // Settings of kind typeID that point at the silent server, which gives up after 3 s.
  void SelectSilent(const std::string& typeID) {
    const std::string port = std::to_string(silent.Port());
    dir.Write("cfg/" + std::string(kAnalyserProgramName) + ".ini", "[DB]\nTypeID=" + typeID + "\n");
    if (typeID == "Ov3Firebird") {
      dir.Write("cfg/DbCfg.ini", "[FirebirdDb]\nServer=127.0.0.1/" + port +
                                     "\nDbFilename=/x.fdb\nConnectTimeout=3\n");
      target = "127.0.0.1/" + port;
    } else {
      dir.Write("cfg/DbCfg.ini", "[SqlServerDac]\nDataSource=127.0.0.1\nPort=" + port +
                                     "\nInitialCatalog=x\nUserName=u\nLoginTimeout=3\n");
      target = "127.0.0.1," + port;
    }
  }
  SilentListener silent;
  std::string target;
};

}  // namespace

TEST_F(WindowWaits, ASilentServerIsAbandonedByCancelEscapeOrClosing) {
  enum How { kCancel, kEscape, kClose };
  for (const char* kind : {"Ov3Firebird", "Ov3DbSqlServer"}) {
    for (How how : {kCancel, kEscape, kClose}) {
      SCOPED_TRACE(std::string(kind) + " " + std::to_string(how));
      SelectSilent(kind);
      auto form = NewForm();
      const int clientsBefore = silent.Accepted();
      // What the window shows while it waits, sampled by a timer that must keep running.
      int ticks = 0;
      std::string waitingStatus;
      bool cancelEnabled = false, loadEnabled = true, selectorEnabled = true;
      TClock::time_point connected{}, asked{};
      QTimer watch;
      QObject::connect(&watch, &QTimer::timeout, [&] {
        if (silent.Accepted() == clientsBefore || asked != TClock::time_point{}) return;
        // The server has the connection: the window waits for its answer, and goes on
        // processing events meanwhile.
        if (connected == TClock::time_point{}) connected = TClock::now();
        if (++ticks < 10) return;
        waitingStatus = Status(*form);
        cancelEnabled = form->CancelBtn->isEnabled();
        loadEnabled = form->LoadBtn->isEnabled();
        selectorEnabled = form->DbCfgFrame->isEnabled();
        asked = TClock::now();
        if (how == kCancel) QTest::mouseClick(form->CancelBtn, Qt::LeftButton);
        if (how == kEscape) QTest::keyClick(form->FromDateTimeEdit, Qt::Key_Escape);
        if (how == kClose) form->close();
      });
      watch.start(10);
      const TClock::time_point start = TClock::now();
      QTest::mouseClick(form->LoadBtn, Qt::LeftButton);
      const double answered = SecondsSince(asked);
      ASSERT_NE(asked, TClock::time_point{}) << "the server saw no connect";
      EXPECT_LT(answered, 0.5);
      EXPECT_LT(SecondsSince(start), 2.5);  // well before the 3 s the server is given
      EXPECT_LT(SecondsSince(connected), 1.0);
      EXPECT_EQ(waitingStatus, "Connecting to " + target + "...");
      EXPECT_TRUE(cancelEnabled);
      EXPECT_FALSE(loadEnabled);
      EXPECT_FALSE(selectorEnabled);
      EXPECT_EQ(form->Workspace()->Connection(), nullptr);
      EXPECT_FALSE(form->CancelBtn->isEnabled());
      EXPECT_TRUE(form->LoadBtn->isEnabled());
      EXPECT_TRUE(dialogs.texts.empty()) << dialogs.texts[0];
      if (how == kClose) {
        EXPECT_FALSE(form->isVisible());
      } else {
        EXPECT_EQ(Status(*form), SConnectCancelled);
      }
    }
  }
  // The abandoned connects end by their own timeout, and nothing of them reaches the user.
  EXPECT_TRUE(TDbWorker::WaitForAllThreads(std::chrono::seconds(15)));
  QApplication::processEvents();
  EXPECT_TRUE(dialogs.texts.empty());
}

TEST_F(WindowWaits, AFailedConnectShowsTheWholeMessage) {
  SelectFolder(dir /
               "missing folder whose name is long enough not to fit the status bar of a "
               "window of the designed size, so that it must be cut there");
  auto form = NewForm();
  QTest::mouseClick(form->LoadBtn, Qt::LeftButton);
  ASSERT_EQ(dialogs.texts.size(), 1u);
  const QString whole = QString::fromStdString(dialogs.texts[0]);
  EXPECT_EQ(form->StatusLabel->FullText(), whole);
  // Cut on screen, whole in the tool tip.
  EXPECT_NE(form->StatusLabel->text(), whole);
  EXPECT_EQ(form->StatusLabel->toolTip(), whole);
}
