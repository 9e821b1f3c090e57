#include "firebird/Ov3FirebirdUtils.h"

#include <QVariant>

#include "firebird/FirebirdDbComponent.h"

void TOv3FirebirdUtils::ReadVersion(std::string& version) {
  version.clear();
  std::unique_ptr<QSqlQuery> q = connection_.NewQuery();
  if (!q->exec(
          QStringLiteral("Select \"SETTINGSVALUE\" from \"SETTING\" where \"SCOPEID\" is null  and "
                         "\"SETTINGSGROUPID\" is null and \"SETTINGSNAME\"='CurrentVersion'")))
    RaiseFbError(q->lastError());
  if (q->next())
    version = FbTextOf(q->value(QStringLiteral("SETTINGSVALUE")));
  else if (q->lastError().isValid())
    RaiseFbError(q->lastError());
}

std::vector<TOv3FirebirdUtils::TColumn> TOv3FirebirdUtils::NoneTextColumns(
    const std::string& relation) {
  std::unique_ptr<QSqlQuery> q = connection_.NewQuery();
  if (!q->prepare(QStringLiteral(
          "select trim(rf.RDB$FIELD_NAME), f.RDB$FIELD_LENGTH from RDB$RELATION_FIELDS rf join "
          "RDB$FIELDS f on f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE where rf.RDB$RELATION_NAME = ? "
          "and f.RDB$FIELD_TYPE in (14, 37) and f.RDB$CHARACTER_SET_ID = 0")))
    RaiseFbError(q->lastError());
  q->addBindValue(FbText(relation));
  if (!q->exec()) RaiseFbError(q->lastError());
  std::vector<TColumn> columns;
  while (q->next()) columns.push_back({FbTextOf(q->value(0)), q->value(1).toInt()});
  if (q->lastError().isValid()) RaiseFbError(q->lastError());
  return columns;
}
