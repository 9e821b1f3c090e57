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
