#pragma once
// The three database kinds of the analyser, registered in the order the selector lists them.

#include <string>

#include "settings/KrnObjectSettings.h"

struct TDatabaseKindFrames {
  TObjectSettingsFrameClass SqlServer;
  TObjectSettingsFrameClass Firebird;
  TObjectSettingsFrameClass LogFiles;
};

// Registers "Ov3DbSqlServer", "Ov3Firebird" and "OvLogFiles"; returns the log-files factory.
TSettingsObjectFactory* RegisterDatabaseKinds(TSettingsObjectFactoryList& list,
                                              const TDatabaseKindFrames& frames = {});

// What a connect with these settings waits for, for the status: the server (and port) or the
// folder. Settings of another kind, or none, give "the database".
std::string ConnectTargetText(const TObjectSettings* settings);
