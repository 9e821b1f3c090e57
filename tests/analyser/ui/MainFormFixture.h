#pragma once
// The main window on a temporary settings folder and log folder, for the widget tests of the
// window.

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <memory>
#include <string>

#include "WindowTestSupport.h"
#include "analyser/connect/DbWorker.h"
#include "analyser/ui/ElidedLabel.h"
#include "analyser/ui/LogAnalyserMain.h"
#include "analyser/ui/LogMessagesView.h"
#include "core/KrnDateUtils.h"
#include "core/KrnFormat.h"
#include "support/RunProcess.h"
#include "support/TempDir.h"

inline QStringList Captions(const TLogMessageList& list) {
  QStringList r;
  for (int i = 0; i < list.ColumnCount(); ++i) r << QString::fromStdString(list.ColumnCaption(i));
  return r;
}

// Where the tests' pictures go.
inline const std::filesystem::path kShots(OV_WINDOW_SHOTS);

inline void SavePicture(QWidget* w, const std::string& name) {
  QApplication::processEvents();
  const QImage image = w->grab().toImage();
  ASSERT_FALSE(image.isNull());
  ASSERT_TRUE(image.save(QString::fromStdString((kShots / name).string()))) << name;
}

inline QPoint SectionCentre(QHeaderView* header, int logical) {
  return {header->sectionViewportPosition(logical) + header->sectionSize(logical) / 2,
          header->height() / 2};
}

class WindowMainForm : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir.path() / "cfg");
    std::filesystem::create_directories(dir.path() / "logs");
    files = TAnalyserFiles::InFolder(dir / "cfg", kAnalyserProgramName);
  }

  // Settings that select the log-files kind on folder.
  void SelectFolder(const std::string& folder) {
    dir.Write("cfg/" + std::string(kAnalyserProgramName) + ".ini", "[DB]\nTypeID=OvLogFiles\n");
    dir.Write("cfg/DbCfg.ini", "[LogFiles]\nLogFilesRoot=" + folder + "\n");
  }
  // n messages a second apart from 2020-02-01; every third one (when asked) has no function,
  // text or error. Users alternate Smith/jones, computers WS0..WS2 backwards.
  void WriteMessages(int n, bool withEmpty, const std::string& name = "[WS07] 2020-02.log") {
    std::string content = "Log file created: 2020-02-01\r\n";
    for (int i = 0; i < n; ++i) {
      std::string ts = FormatDateTime("yyyy-mm-dd hh:nn:ss", EncodeDate(2020, 2, 1) + i / 86400.0);
      if (withEmpty && i % 3 == 2)
        content += "TS=" + ts + "\tVS=6.5\r\n";
      else
        content += "TS=" + ts + "\tCN=WS0" + std::to_string(2 - i % 3) +
                   "\tUN=" + (i % 2 ? "Smith" : "jones") + "\tPI=" + std::to_string(1000 + i) +
                   "\tOP=APPSTART\tTX=n" + std::to_string(i) + "\r\n";
    }
    dir.Write("logs/" + name, content);
  }
  // A folder of four computers over two months up to now, as gen_logs.py writes it, in the
  // pictures' folder (under the picture root: its "logs").
  std::string DemoFolder() {
    const char* pictures = PictureRoot();
    const std::filesystem::path demo =
        pictures ? std::filesystem::path(pictures) / "logs" : kShots / "demo-logs";
    std::filesystem::remove_all(demo);
    std::filesystem::create_directories(demo);
    int y, m, d;
    DecodeDate(IncMonth(Now(), -1), y, m, d);
    ProcessResult gen =
        RunProcess({"/usr/bin/env", "python3", OV_GEN_LOGS, "--out", demo.string(), "--computers",
                    "4", "--months", "2", "--lines", "3000", "--start", Format("%.4d-%.2d", {y, m}),
                    "--legacy", "0.05", "--cp1252", "0.05"});
    EXPECT_EQ(gen.status, 0) << gen.err;
    return demo.string();
  }
  // A shown main window with an open time range.
  std::unique_ptr<TLogAnalyserMainForm> NewForm() {
    auto form = std::make_unique<TLogAnalyserMainForm>(files);
    form->FromDateTimeEdit->clear();
    form->show();
    // Escape is a shortcut of the active window.
    QApplication::setActiveWindow(form.get());
    EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
    return form;
  }
  // A shown window that loaded the logs folder.
  std::unique_ptr<TLogAnalyserMainForm> Loaded() {
    SelectFolder(dir / "logs");
    auto form = NewForm();
    QTest::mouseClick(form->LoadBtn, Qt::LeftButton);
    EXPECT_TRUE(dialogs.texts.empty()) << dialogs.texts.front();
    return form;
  }
  TLogMessageList& List(TLogAnalyserMainForm& f) { return f.Workspace()->List(); }

  // The rows the list shows now.
  int Rows(TLogAnalyserMainForm& f) { return f.LogMessagesTreeview->model()->rowCount(); }
  std::string Status(TLogAnalyserMainForm& f) { return f.StatusLabel->FullText().toStdString(); }
  std::string Note(TLogAnalyserMainForm& f) { return f.NoteLabel->FullText().toStdString(); }

  void TearDown() override {
    // Workers left behind (an abandoned connect) end by the kinds' timeouts.
    EXPECT_TRUE(TDbWorker::WaitForAllThreads(std::chrono::seconds(20)));
  }

  TempDir dir;
  TAnalyserFiles files;
  CapturedDialogs dialogs;
  FakeShell shell;
};
