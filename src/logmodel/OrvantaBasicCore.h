#pragma once
// The program-wide object that owns the registry of database kinds ("Orvanta Database")
// with the language manager registered in it as "TKrnLangIntf".

#include <cstdint>
#include <memory>
#include <string>

#include "core/KrnIntf.h"
#include "core/KrnLangIntf.h"
#include "settings/KrnObjectSettings.h"

class TOvDbConnection;

class TOrvantaBasicCore {
 public:
  TOrvantaBasicCore(TKrnLangIntf* langManager, TIntf<IInterface> hostService);
  ~TOrvantaBasicCore();
  TOrvantaBasicCore(const TOrvantaBasicCore&) = delete;
  TOrvantaBasicCore& operator=(const TOrvantaBasicCore&) = delete;

  // Steps the teardown down to state s (3 connected, 2 connection object, 1 auxiliary
  // object, 0 nothing held); failures are reported and never stop it.
  void SetTargetState(uint8_t s);

  TSettingsObjectFactoryList& Factories() { return *factories_; }

  std::string ProgramFolder;
  uint8_t State = 0;
  uint8_t TargetState = 0;
  TIntf<IInterface> HostService;
  TOvDbConnection* Connection = nullptr;
  std::unique_ptr<TObject> AuxObject;
  TKrnLangIntf* LangManager;

 private:
  std::unique_ptr<TSettingsObjectFactoryList> factories_;
};

// The global basic core; absent until the program creates one.
TOrvantaBasicCore* BasicCore();
void SetBasicCore(TOrvantaBasicCore* core);

// Folder of the running program file, without a trailing delimiter.
std::string ProgramFileFolder();
// Full path of the running program file.
std::string ProgramFilePath();
