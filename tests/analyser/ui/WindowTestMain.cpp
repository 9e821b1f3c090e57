// The widget tests run on the offscreen platform in English with ISO date forms.

#include <gtest/gtest.h>

#include <QApplication>

#include "analyser/connect/DbWorker.h"
#include "core/KrnDateUtils.h"
#include "core/KrnLang.h"
#include "settings/ui/KrnSettingsTestWorker.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  SetRegionalSettings(TFormatSettings::Iso());
  TKrnLangImpl& lang = KrnLangManager();
  lang.SetLanguageID(0x0409);
  lang.AddResourceName("glob");
  lang.AddResourceName("remotexray");
  lang.SetActive(true);
  const int rc = RUN_ALL_TESTS();
  // Database workers and settings tests still closing end before the program does.
  if (!TDbWorker::WaitForAllThreads(std::chrono::seconds(30)) ||
      !TSettingsTestWorker::WaitForAllThreads(std::chrono::seconds(30)))
    return 1;
  return rc;
}
