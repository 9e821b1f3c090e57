#pragma once
// The program's cores, set up alike by ovlog and the window: the language manager with the
// program's families switched on, the application core, and the basic core with the registry
// of the database kinds, which the program registers (the analyser's logic links none).

#include <functional>
#include <memory>

#include "core/KrnApp.h"
#include "logmodel/FolderKind.h"
#include "logmodel/OrvantaBasicCore.h"

class TAnalyserHost {
 public:
  // Registers the program's kinds; returns the log-files kind among them.
  using TRegisterKinds = std::function<TFolderKind(TSettingsObjectFactoryList&)>;

  // log, when given, is the application core's log (ovlog --verbose).
  explicit TAnalyserHost(const TRegisterKinds& registerKinds, TIntf<IApplicationLog> log = {});
  ~TAnalyserHost();
  TAnalyserHost(const TAnalyserHost&) = delete;
  TAnalyserHost& operator=(const TAnalyserHost&) = delete;

  TSettingsObjectFactoryList& Registry() { return basicCore_->Factories(); }
  const TFolderKind& Folder() const { return folder_; }

 private:
  std::unique_ptr<TApplicationBaseCore> appCore_;
  std::unique_ptr<TOrvantaBasicCore> basicCore_;
  TFolderKind folder_;
};
