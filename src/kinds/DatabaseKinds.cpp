/*
 * Registers the SQL Server, Firebird and log-files kinds, in that order, with their frame classes,
 * and returns the folder kind made from the log-files registration.
 */
#include "kinds/DatabaseKinds.h"

#include "firebird/Ov3FirebirdConnection.h"
#include "logfiles/OvLogFilesConnection.h"
#include "sqlserver/Ov3MsSqlDacConnection.h"

TFolderKind RegisterDatabaseKinds(TSettingsObjectFactoryList& list,
                                  const TDatabaseKindFrames& frames) {
  RegisterSqlServerKind(list, frames.SqlServer);
  RegisterFirebirdKind(list, frames.Firebird);
  return LogFilesFolderKind(RegisterLogFilesKind(list, frames.LogFiles));
}
