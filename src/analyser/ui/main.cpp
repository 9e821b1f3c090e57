// The window program: regional settings and the language manager first, then the main
// window, which sets up the cores and the database kinds.

#include <unistd.h>
#include <QApplication>
#include <QLocale>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "analyser/LogAnalyserWorkspace.h"
#include "analyser/ui/LogAnalyserMain.h"
#include "core/KrnDateUtils.h"
#include "core/KrnLang.h"
#include "logmodel/OrvantaBasicCore.h"
#include "settings/ui/KrnQtPlatform.h"
#include "settings/ui/KrnSettingsTestWorker.h"

#ifndef OV_VERSION_TEXT
#define OV_VERSION_TEXT "0.0.0.0"
#endif

namespace {

constexpr const char* kHelp =
    "usage: orvanta-log-analyser [--help] [--version] [Qt options]\n"
    "\n"
    "Opens the Orvanta Log Analyser window: choose and configure the database (a log-files\n"
    "folder, SQL Server or Firebird), load the messages of a time range, filter, sort and\n"
    "export them. The settings live in the user's configuration folder\n"
    "($XDG_CONFIG_HOME/orvanta-log-analyser, by default ~/.config/orvanta-log-analyser), or\n"
    "next to the program when it runs from a writable build or portable folder.\n"
    "\n"
    "  --help       show this text and exit\n"
    "  --version    show the version and exit\n"
    "\n"
    "The same logic without a screen: ovlog --help. Manual: man orvanta-log-analyser.\n";

// How long the end of the program waits for database workers that are still closing.
constexpr std::chrono::seconds kWorkerGrace(2);

// Answers --help and --version before Qt looks for a display; -1 when the window should open.
int AnswerInfoOptions(int argc, char* argv[]) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kHelp, stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("orvanta-log-analyser %s\n", OV_VERSION_TEXT);
      return 0;
    }
  }
  return -1;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (int rc = AnswerInfoOptions(argc, argv); rc >= 0) return rc;
  QApplication app(argc, argv);
  QApplication::setApplicationName(kAnalyserProgramName);
  QApplication::setApplicationVersion(OV_VERSION_TEXT);
  QApplication::setDesktopFileName("com.orvanta.LogAnalyser");
  SetRegionalSettings(TFormatSettings::FromSystemLocale());
  KrnLangManager();
  InstallQtPlatform();
  InstallQtTranslations(QLocale());
  int rc;
  {
    TLogAnalyserMainForm form(TAnalyserFiles::ForExecutable(ProgramFilePath()));
    form.show();
    rc = QApplication::exec();
  }
  UninstallQtPlatform();
  // The settings are saved. A connect abandoned in a client library (a load's or a settings
  // test's) may hold its thread until the kind's timeout: the program does not wait for it,
  // nor tear the library down under it.
  if (!TDbWorker::WaitForAllThreads(kWorkerGrace) ||
      !TSettingsTestWorker::WaitForAllThreads(kWorkerGrace)) {
    std::fflush(nullptr);
    _exit(rc);
  }
  return rc;
}
