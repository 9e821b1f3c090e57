#pragma once
// The three database kinds of the analyser, registered in the order the selector lists them.

#include "settings/KrnObjectSettings.h"

struct TDatabaseKindFrames {
  TObjectSettingsFrameClass SqlServer;
  TObjectSettingsFrameClass Firebird;
  TObjectSettingsFrameClass LogFiles;
};

// Registers "Ov3DbSqlServer", "Ov3Firebird" and "OvLogFiles"; returns the log-files factory.
TSettingsObjectFactory* RegisterDatabaseKinds(TSettingsObjectFactoryList& list,
                                              const TDatabaseKindFrames& frames = {});
