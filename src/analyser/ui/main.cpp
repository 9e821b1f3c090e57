// The window program: regional settings and the language manager first, then the main
// window, which sets up the cores and the database kinds.

#include <QApplication>

#include "analyser/LogAnalyserWorkspace.h"
#include "analyser/ui/LogAnalyserMain.h"
#include "core/KrnDateUtils.h"
#include "core/KrnLang.h"
#include "logmodel/OrvantaBasicCore.h"
#include "settings/ui/KrnQtPlatform.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(kAnalyserProgramName);
  SetRegionalSettings(TFormatSettings::FromSystemLocale());
  KrnLangManager();
  InstallQtPlatform();
  int rc;
  {
    TLogAnalyserMainForm form(TAnalyserFiles::ForExecutable(ProgramFilePath()));
    form.show();
    rc = QApplication::exec();
  }
  UninstallQtPlatform();
  return rc;
}
