#include "analyser/OvDatabaseKinds.h"

#include "firebird/Ov3FirebirdConnection.h"
#include "logfiles/OvLogFilesConnection.h"
#include "sqlserver/Ov3MsSqlDacConnection.h"

TSettingsObjectFactory* RegisterDatabaseKinds(TSettingsObjectFactoryList& list,
                                              const TDatabaseKindFrames& frames) {
  RegisterSqlServerKind(list, frames.SqlServer);
  RegisterFirebirdKind(list, frames.Firebird);
  return RegisterLogFilesKind(list, frames.LogFiles);
}
