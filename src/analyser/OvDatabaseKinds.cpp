/*
 * Registers the SQL Server, Firebird and log-files kinds in that fixed order, and turns a
 * connection's settings into the text a status names as the connect target, by testing the
 * settings against each kind's settings class in turn.
 */
#include "analyser/OvDatabaseKinds.h"

#include "firebird/FirebirdDbSettings.h"
#include "firebird/Ov3FirebirdConnection.h"
#include "logfiles/OvLogFilesConnection.h"
#include "logfiles/OvLogFilesConnectionSettings.h"
#include "sqlserver/Ov3MsSqlDacConnection.h"
#include "sqlserver/SqlServerSettings.h"

TSettingsObjectFactory* RegisterDatabaseKinds(TSettingsObjectFactoryList& list,
                                              const TDatabaseKindFrames& frames) {
  RegisterSqlServerKind(list, frames.SqlServer);
  RegisterFirebirdKind(list, frames.Firebird);
  return RegisterLogFilesKind(list, frames.LogFiles);
}

std::string ConnectTargetText(const TObjectSettings* settings) {
  // An empty Server makes the database file name the target.
  if (auto* fb = dynamic_cast<const TFirebirdDbSettings*>(settings))
    return fb->Server.empty() ? fb->DbFilename : fb->Server;
  if (auto* sql = dynamic_cast<const TSqlServerSettings*>(settings)) {
    // An instance is found through the SQL Server Browser, not a port; a port may be given.
    if (sql->DataSource.find_first_of("\\,") != std::string::npos) return sql->DataSource;
    // A bare host gets the port appended: DataSource "db01" with Port 1433 gives "db01,1433".
    return sql->DataSource + "," + std::to_string(sql->Port);
  }
  if (auto* files = dynamic_cast<const TOvLogFilesConnectionSettings*>(settings))
    return files->LogFilesRoot;
  return "the database";
}
