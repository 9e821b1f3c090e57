/*
 * Keeps one global pointer to the basic core, set and read through SetBasicCore and BasicCore. The
 * core registers the language manager as a dependency for the connection factories and records the
 * program folder. It tears down in steps through SetTargetState, which the destructor drives to 0.
 */
#include "logmodel/OrvantaBasicCore.h"

#include <filesystem>

#include "core/KrnApp.h"
#include "logmodel/OvDbConnection.h"
#include "platform/Os.h"

namespace {
TOrvantaBasicCore* gBasicCore = nullptr;
}

TOrvantaBasicCore* BasicCore() {
  return gBasicCore;
}
void SetBasicCore(TOrvantaBasicCore* core) {
  gBasicCore = core;
}

std::string ProgramFilePath() {
  return Os::ProgramFileName();
}

std::string ProgramFileFolder() {
  return Os::TextOf(Os::PathOf(ProgramFilePath()).parent_path());
}

TOrvantaBasicCore::TOrvantaBasicCore(TKrnLangIntf* langManager, TIntf<IInterface> hostService)
    : HostService(std::move(hostService)),
      LangManager(langManager),
      factories_(std::make_unique<TSettingsObjectFactoryList>("Orvanta Database")) {
  // Connection constructors look up "TKrnLangIntf" among their dependencies and raise without it.
  factories_->AddDependency("TKrnLangIntf", langManager, false);
  ProgramFolder = ProgramFileFolder();
}

TOrvantaBasicCore::~TOrvantaBasicCore() {
  // Runs every teardown step: deactivating, deleting the connection and dropping AuxObject.
  SetTargetState(0);
}

void TOrvantaBasicCore::SetTargetState(uint8_t s) {
  TargetState = s;
  // The loop only descends, so raising the target changes nothing. From State 3, a target of 1
  // closes and deletes the connection and keeps AuxObject.
  while (State > TargetState) {
    switch (State) {
      case 3:
        try {
          if (Connection) Connection->Activate(false);
        } catch (const std::exception& e) {
          ErrorReport(std::string("Error disconnecting database: ") + e.what());
        }
        break;
      case 2:
        try {
          delete Connection;
        } catch (const std::exception& e) {
          ErrorReport(std::string("Error deactivating database: ") + e.what());
        }
        // Cleared even when deletion raised, so Connection never points at a deleted object.
        Connection = nullptr;
        break;
      case 1:
        AuxObject.reset();
        break;
      default:
        break;
    }
    --State;
  }
}
