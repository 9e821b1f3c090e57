// The window's Load of a whole folder, as a user starts it: a new main window (offscreen), the
// Load button, the list painted; then a second Load in the same window. Prints the seconds of
// each, the longest time the status went without a new count, and how long a Cancel clicked
// in the middle of a third load took to be answered.
//
//   bench_window DIR      (a folder made by gen_logs.py; compare with bench/bench_window.sh)

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "analyser/connect/DbWorker.h"
#include "analyser/ui/ElidedLabel.h"
#include "analyser/ui/LogAnalyserMain.h"
#include "analyser/ui/LogMessagesView.h"
#include "core/KrnDateUtils.h"
#include "core/KrnLang.h"
#include "settings/ui/KrnQtPlatform.h"

namespace fs = std::filesystem;

namespace {

struct TLoadFigures {
  double seconds = 0;
  double longestStatusGap = 0;
  int rows = 0;
  std::string status;
};

// Clicks Load and waits until the load has ended and the list is painted.
TLoadFigures TimedLoad(TLogAnalyserMainForm& form) {
  TLoadFigures f;
  QElapsedTimer clock;
  QString lastStatus;
  qint64 lastChange = 0;
  // Samples the status text while the load runs, as a user watching it would.
  QTimer sampler;
  sampler.setInterval(10);
  QObject::connect(&sampler, &QTimer::timeout, [&] {
    const QString s = form.StatusLabel->FullText();
    if (s == lastStatus) return;
    const qint64 now = clock.elapsed();
    if (std::getenv("OVBENCH_TRACE")) std::fprintf(stderr, "%6lld %s\n", now, qPrintable(s));
    f.longestStatusGap = std::max(f.longestStatusGap, (now - lastChange) / 1000.0);
    lastChange = now;
    lastStatus = s;
  });
  clock.start();
  sampler.start();
  form.LoadBtn->click();
  while (form.CancelBtn->isEnabled()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  form.LogMessagesTreeview->viewport()->repaint();
  f.seconds = clock.nsecsElapsed() / 1e9;
  sampler.stop();
  f.rows = form.LogMessagesTreeview->model()->rowCount();
  f.status = form.StatusLabel->FullText().toStdString();
  return f;
}

// Clicks Load, then Cancel after delayMs; returns the seconds from the Cancel click until the
// window answered (the load ended).
double CancelAnswer(TLogAnalyserMainForm& form, int delayMs) {
  QElapsedTimer clock;
  double answered = -1;
  QTimer::singleShot(delayMs, [&] {
    clock.start();
    form.CancelBtn->click();
  });
  form.LoadBtn->click();
  while (form.CancelBtn->isEnabled()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  answered = clock.nsecsElapsed() / 1e9;
  return answered;
}

void Print(const char* what, const TLoadFigures& f) {
  std::printf("%-12s %7.3f s  rows %d  longest status gap %.3f s  (%s)\n", what, f.seconds, f.rows,
              f.longestStatusGap, f.status.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_window DIR\n");
    return 2;
  }
  const std::string folder = fs::absolute(argv[1]).string();
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  SetRegionalSettings(TFormatSettings::Iso());
  KrnLangManager();
  InstallQtPlatform();

  const fs::path cfg = fs::temp_directory_path() / ("bench_window." + std::to_string(getpid()));
  fs::create_directories(cfg);
  std::ofstream(cfg / (std::string(kAnalyserProgramName) + ".ini")) << "[DB]\nTypeID=OvLogFiles\n";
  std::ofstream(cfg / "DbCfg.ini") << "[LogFiles]\nLogFilesRoot=" << folder << "\n";
  {
    TLogAnalyserMainForm form(TAnalyserFiles::InFolder(cfg.string(), kAnalyserProgramName));
    form.FromDateTimeEdit->clear();
    form.MaxMessagesEdit->setText("100000000");
    form.show();
    QApplication::processEvents();
    Print("first load", TimedLoad(form));
    Print("second load", TimedLoad(form));
    std::printf("%-12s %7.4f s after the click\n", "cancel", CancelAnswer(form, 300));
  }
  UninstallQtPlatform();
  fs::remove_all(cfg);
  TDbWorker::WaitForAllThreads(std::chrono::seconds(30));
  return 0;
}
