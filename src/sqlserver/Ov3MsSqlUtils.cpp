/*
 * Answers schema questions through short-lived queries on a borrowed connection. ReadVersion uses
 * ColumnExists and TableExists to tell which layout the Settings table has, and then reads the
 * stored version.
 */
#include "sqlserver/Ov3MsSqlUtils.h"

#include "sqlserver/SqlServerDacDb.h"

void TOv3MsSqlUtils::ReadVersion(std::string& version) {
  version.clear();
  std::string sql;
  // ColumnExists connects first, so the later queries run on an open connection. A ScopeID column
  // marks the layout with null scope ids; a Settings table without it uses zero ids.
  if (ColumnExists("Settings", "ScopeID"))
    sql =
        "Select Value from Settings where ScopeID is null and SettingsGroupID is null and "
        "Name='CurrentVersion'";
  else if (TableExists("Settings"))
    sql =
        "Select Value from Settings where ModuleScopeID=0 and SectionID=0 and "
        "Name='CurrentVersion'";
  else
    return;
  auto q = connection_.NewQuery();
  q->SQL = sql;
  q->Open();
  // Only the first row is read; with no row, version stays empty.
  if (!q->Eof()) version = q->AsString(q->FieldIndex("Value"));
  q->Close();
}

bool TOv3MsSqlUtils::ColumnExists(const std::string& table, const std::string& column) {
  connection_.Connect();
  // The names travel as parameters, never pasted into the text.
  auto q = connection_.NewQuery();
  q->SQL =
      "SELECT TOP 1 1 FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME = :TableName AND "
      "COLUMN_NAME=:ColumnName";
  q->Prepare();
  q->SetText("TableName", table);
  q->SetText("ColumnName", column);
  q->Open();
  bool found = !q->Eof();
  q->Close();
  return found;
}

bool TOv3MsSqlUtils::TableExists(const std::string& table) {
  auto q = connection_.NewQuery();
  q->SQL = "SELECT TOP 1 1 FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME = :TableName";
  q->Prepare();
  q->SetText("TableName", table);
  q->Open();
  bool found = !q->Eof();
  q->Close();
  return found;
}
