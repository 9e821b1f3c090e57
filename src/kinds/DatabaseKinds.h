#pragma once
// The three database kinds of the programs, registered in the order the selector lists them.
// The programs link them here; the analyser's logic knows none of them.

#include "logmodel/FolderKind.h"
#include "settings/KrnObjectSettings.h"

struct TDatabaseKindFrames {
  TObjectSettingsFrameClass SqlServer;
  TObjectSettingsFrameClass Firebird;
  TObjectSettingsFrameClass LogFiles;
};

// Registers "Ov3DbSqlServer", "Ov3Firebird" and "OvLogFiles"; returns the log-files kind.
TFolderKind RegisterDatabaseKinds(TSettingsObjectFactoryList& list,
                                  const TDatabaseKindFrames& frames = {});
