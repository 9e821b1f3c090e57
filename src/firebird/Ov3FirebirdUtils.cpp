/*
 * Runs catalogue and settings queries on a Firebird component and turns their rows into plain
 * values. Every query goes through ForEachRow, which prepares the SQL, opens a cursor in the
 * component's read transaction and passes each row to a callback. The callers therefore need an
 * open transaction level.
 */
#include "firebird/Ov3FirebirdUtils.h"

#include "firebird/FirebirdDbComponent.h"
#include "firebird/FirebirdStatement.h"

namespace {

// Runs a query in the level's read transaction; each row goes to take.
template <class Take>
void ForEachRow(TFirebirdDbComponent& connection, const char* sql, const TFbParams& params,
                Take take) {
  // q is declared before rows, so rows is destroyed first, and the statement outlives its cursor
  // as required.
  std::unique_ptr<TFbStatement> q = connection.NewStatement(sql);
  std::unique_ptr<TFbCursor> rows = q->Open(connection.ReadTransaction(), params);
  while (rows->Next()) take(*rows);
}

}  // namespace

void TOv3FirebirdUtils::ReadVersion(std::string& version) {
  version.clear();
  bool found = false;
  ForEachRow(connection_,
             "Select \"SETTINGSVALUE\" from \"SETTING\" where \"SCOPEID\" is null  and "
             "\"SETTINGSGROUPID\" is null and \"SETTINGSNAME\"='CurrentVersion'",
             {}, [&](TFbCursor& row) {
               // Only the first matching row is used; later rows are ignored, and with no rows
               // version stays empty.
               if (!found) version = row.AsText(0);
               found = true;
             });
}

std::vector<TOv3FirebirdUtils::TTextColumn> TOv3FirebirdUtils::TextColumns(
    const std::string& relation) {
  TFbParams params;
  params.AddText(relation);
  std::vector<TTextColumn> columns;
  ForEachRow(connection_,
             "select trim(rf.RDB$FIELD_NAME), f.RDB$FIELD_TYPE, "
             "trim(coalesce(cs.RDB$CHARACTER_SET_NAME, 'NONE')) from RDB$RELATION_FIELDS rf "
             "join RDB$FIELDS f on f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE left join "
             "RDB$CHARACTER_SETS cs on cs.RDB$CHARACTER_SET_ID = f.RDB$CHARACTER_SET_ID where "
             "rf.RDB$RELATION_NAME = ? and (f.RDB$FIELD_TYPE in (14, 37) or "
             "(f.RDB$FIELD_TYPE = 261 and f.RDB$FIELD_SUB_TYPE = 1)) order by "
             "rf.RDB$FIELD_POSITION",
             params, [&](TFbCursor& row) {
               // Blob is true only for rows whose field type is 261; the other accepted types are
               // CHAR and VARCHAR columns. Rows come in column position order.
               columns.push_back({row.AsText(0), row.AsInteger(1) == 261, row.AsText(2)});
             });
  return columns;
}

std::set<std::string> TOv3FirebirdUtils::Privileges(const char* sql) {
  std::set<std::string> held;
  // Each row is joined as "NAME P", for example "V_SELECTLOGMESSAGES S", which is the form
  // FindLogRights looks up; duplicate grants collapse into one entry.
  ForEachRow(connection_, sql, {},
             [&](TFbCursor& row) { held.insert(row.AsText(0) + " " + row.AsText(1)); });
  return held;
}

std::map<unsigned, TOv3FirebirdUtils::TCharSet> TOv3FirebirdUtils::CharacterSets() {
  std::map<unsigned, TCharSet> sets;
  ForEachRow(connection_,
             "select RDB$CHARACTER_SET_ID, trim(RDB$CHARACTER_SET_NAME), "
             "coalesce(RDB$BYTES_PER_CHARACTER, 1) from RDB$CHARACTER_SETS",
             {}, [&](TFbCursor& row) {
               // A null byte count reads as 1 through the coalesce, and a repeated id would
               // overwrite the earlier entry.
               sets[static_cast<unsigned>(row.AsInteger(0))] = {row.AsText(1),
                                                                static_cast<int>(row.AsInteger(2))};
             });
  return sets;
}
