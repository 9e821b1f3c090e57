/*
 * Implements the Firebird log connection: reading, writing and deleting log messages, checking the
 * database's schema version, and finding which log operations the login may do. Each public
 * operation opens its own transaction level. It commits when the work succeeds; on any failure it
 * rolls back and rethrows, except that SelectMessages hands its open level to the returned result
 * set. The log rights are looked up once and cached. TSchema caches the catalogue reads and the
 * insert helper, and is rebuilt when the component's generation changes. The file also registers
 * the connection kind with a settings factory list.
 */
#include "firebird/Ov3FirebirdConnection.h"

#include <cmath>
#include <set>

#include "core/KrnApp.h"
#include "core/KrnError.h"
#include "core/KrnFormat.h"
#include "firebird/FirebirdDbComponent.h"
#include "firebird/FirebirdDbDataset.h"
#include "firebird/FirebirdDbSettings.h"
#include "firebird/FirebirdLogInsert.h"
#include "firebird/FirebirdLogSelect.h"
#include "firebird/FirebirdStatement.h"
#include "firebird/Ov3FirebirdUtils.h"
#include "logmodel/OvDbVersion.h"

namespace {

// The empty date-time stands for an open end.
bool IsZeroTime(TDateTime t) {
  // Any value within 1e-12 of zero counts as unset, so 0.0 (and -0.0) mean an open bound in
  // DeleteMessages.
  return std::fabs(t) <= 1e-12;
}

// Ends the level after a failure; the failure is what the caller gets to see.
void RollbackAfterError(TFirebirdDbConnectionBase& connection) {
  // Errors from the rollback are swallowed so that the original exception, rethrown by the caller,
  // is the one that propagates.
  try {
    connection.Rollback();
  } catch (const std::exception&) {
  }
}

}  // namespace

// Generation ties the cache to one attachment; ViewTexts is filled on the first select, while
// Insert is created together with the cache.
struct TOv3FirebirdConnection::TSchema {
  int Generation = 0;
  bool ViewRead = false;
  std::vector<TOv3FirebirdUtils::TTextColumn> ViewTexts;
  std::unique_ptr<TFirebirdLogInsert> Insert;
};

TOv3FirebirdConnection::TOv3FirebirdConnection(TSettingsObjectDependencies* dependencies)
    : TFirebirdDbConnectionBase(dependencies) {}

TOv3FirebirdConnection::~TOv3FirebirdConnection() noexcept(false) = default;

int32_t TOv3FirebirdConnection::QueryInterface(const TGUID& iid, void** obj) {
  return QueryInterfaceOf<IV3DbLogConnection, IV3DbLogGroupInsert>(this, iid, obj);
}

TOv3FirebirdConnection::TSchema& TOv3FirebirdConnection::Schema() {
  TFirebirdDbComponent& c = Connection();
  // A fresh TSchema replaces the old one whenever the component reports a different generation, so
  // cached columns and the insert helper never outlive the attachment they were built on.
  if (!schema_ || schema_->Generation != c.Generation()) {
    schema_ = std::make_unique<TSchema>();
    schema_->Generation = c.Generation();
    schema_->Insert = std::make_unique<TFirebirdLogInsert>(c);
  }
  return *schema_;
}

void TOv3FirebirdConnection::SettingsChanged() {
  TFirebirdDbConnectionBase::SettingsChanged();
  TFirebirdDbComponent& c = Connection();
  // Runs after the base has copied the settings, so these defaults only fill in what the settings
  // left empty.
  if (c.Username.empty()) c.Username = FirebirdDefaultUser;
  if (c.Password.empty())
    if (TFirebirdDbSettings* s = FbSettings()) c.Password = s->DefaultPassword;
}

void TOv3FirebirdConnection::GetDbVersion(std::string& version) {
  // The same pattern is used by every operation here: start a level, do the work, commit; on
  // failure roll back that level and rethrow.
  StartReadTransaction();
  try {
    TOv3FirebirdUtils(Connection()).ReadVersion(version);
    Commit();
  } catch (...) {
    RollbackAfterError(*this);
    throw;
  }
}

void TOv3FirebirdConnection::CheckDbVersion(std::string& version) {
  // Cleared first so the caller gets no stale text when reading fails. GetDbVersion opens a nested
  // level inside this one.
  version.clear();
  StartReadTransaction();
  try {
    GetDbVersion(version);
    CheckDbVersionText(version, FirebirdRequiredDbVersion);
    Commit();
  } catch (...) {
    RollbackAfterError(*this);
    throw;
  }
}

const TLogRights& TOv3FirebirdConnection::LogRights() {
  // rightsKnown_ is set only after FindLogRights succeeds, so a failed lookup is tried again on
  // the next call.
  if (!rightsKnown_) FindLogRights();
  return rights_;
}

void TOv3FirebirdConnection::FindLogRights() {
  static const std::vector<TLogRightNeed> needs = {
      {TLogOperation::Read, "SELECT", "V_SELECTLOGMESSAGES"},
      {TLogOperation::Read, "SELECT", "SETTING"},
      {TLogOperation::Write, "EXECUTE", "P_INSERTLOGMESSAGE"},
      {TLogOperation::Delete, "DELETE", "LOGMESSAGE"}};
  // The grants to the user, to PUBLIC and to the role in use ("*": an administrator, the
  // database's owner, holds them all).
  static const char* const statement =
      "SELECT TRIM(p.RDB$RELATION_NAME), TRIM(p.RDB$PRIVILEGE) FROM RDB$USER_PRIVILEGES p "
      "WHERE p.RDB$USER IN (CURRENT_USER, 'PUBLIC', CURRENT_ROLE) AND p.RDB$USER_TYPE IN (8, 13) "
      "AND p.RDB$RELATION_NAME IN ('V_SELECTLOGMESSAGES', 'SETTING', 'P_INSERTLOGMESSAGE', "
      "'LOGMESSAGE') UNION ALL SELECT '*', '*' FROM MON$DATABASE "
      "WHERE CURRENT_USER IN ('SYSDBA', MON$OWNER) OR CURRENT_ROLE = 'RDB$ADMIN'";
  std::set<std::string> held;
  StartReadTransaction();
  try {
    held = TOv3FirebirdUtils(Connection()).Privileges(statement);
    Commit();
  } catch (...) {
    RollbackAfterError(*this);
    throw;
  }
  // Example: the need {Write, "EXECUTE", "P_INSERTLOGMESSAGE"} maps to letter 'X' and is met when
  // held contains "P_INSERTLOGMESSAGE X" or the administrator row "* *".
  rights_ = LogRightsOf(needs, [&](const TLogRightNeed& need) {
    // Firebird's privilege letters: S(elect), X (execute), D(elete).
    const char letter = need.Permission[0] == 'E' ? 'X' : need.Permission[0];
    return held.count("* *") > 0 || held.count(need.Object + std::string(" ") + letter) > 0;
  });
  rightsKnown_ = true;
}

TIntf<IV3DbDataSet> TOv3FirebirdConnection::SelectMessages(const TDbSelectFilters* filters,
                                                           int32_t maxCount, TSelectEnd end) {
  StartReadTransaction();
  std::unique_ptr<TFbStatement> statement;
  std::unique_ptr<TFbCursor> cursor;
  try {
    TSchema& schema = Schema();
    // The view's text columns are read from the catalogue only once per schema cache and are then
    // reused by every later select.
    if (!schema.ViewRead) {
      schema.ViewTexts = TOv3FirebirdUtils(Connection()).TextColumns(FirebirdLogView);
      schema.ViewRead = true;
    }
    const TFirebirdLogSelect select = FirebirdLogSelect(filters, maxCount, schema.ViewTexts, end);
    statement = Connection().NewStatement(select.Sql);
    cursor = statement->Open(Connection().ReadTransaction(), select.Params);
  } catch (...) {
    // The cursor is released before its statement because a statement must outlive its cursors.
    cursor.reset();
    statement.reset();
    RollbackAfterError(*this);
    throw;
  }
  // From here the result set owns the level: releasing it, also after a failure, commits.
  auto* ds = KrnNew<TV3DbFbLogMessages>(true, std::move(statement), std::move(cursor), this);
  TIntf<IV3DbDataSet> result(ds);
  // Open runs only after result holds the data set, so if Open throws, releasing result ends the
  // level as the comment above describes.
  ds->Open();
  return result;
}

void TOv3FirebirdConnection::InsertMessage(const TDbLogMessage& m) {
  try {
    // A failure to start the level is reported and recorded as an unstored message instead of
    // being thrown, so logging never raises from here.
    StartTransaction();
  } catch (const std::exception& e) {
    const std::string text = std::string("Error starting transaction for logging: ") + e.what();
    DiagnosticLine(text, 1);
    MessageNotStored(text);
    return;
  }
  try {
    LogRights().Require(TLogOperation::Write);
    Schema().Insert->Insert(m);
    Commit();
  } catch (...) {
    RollbackAfterError(*this);
    throw;
  }
}

std::vector<IV3DbLogGroupInsert::TRefusal> TOv3FirebirdConnection::InsertMessages(
    const std::vector<const TDbLogMessage*>& messages) {
  // Rights are checked before the write level starts, so a refused login leaves no level open;
  // LogRights may itself run a read level the first time it is called.
  LogRights().Require(TLogOperation::Write);
  StartTransaction();
  try {
    std::vector<TRefusal> refused = Schema().Insert->InsertGroups(messages);
    Commit();
    return refused;
  } catch (...) {
    RollbackAfterError(*this);
    throw;
  }
}

void TOv3FirebirdConnection::DeleteMessages(TDateTime startTime, TDateTime endTime) {
  LogRights().Require(TLogOperation::Delete);
  StartTransaction();
  try {
    // Example: start set and end 0 gives Delete from "LOGMESSAGE" where TimeOfMessage>=? with one
    // parameter; both set adds " and TimeOfMessage<?"; both 0 deletes every row.
    bool start = !IsZeroTime(startTime), end = !IsZeroTime(endTime);
    std::string statement = "Delete from \"LOGMESSAGE\"";
    TFbParams params;
    if (start || end) statement += " where";
    if (start) {
      statement += " TimeOfMessage>=?";
      params.AddTime(startTime);
    }
    if (start && end) statement += " and";
    if (end) {
      statement += " TimeOfMessage<?";
      params.AddTime(endTime);
    }
    try {
      // Errors from the delete itself go to RaiseWriteError; whatever that throws reaches the
      // outer handler, which rolls back.
      Connection().NewStatement(statement)->Execute(Connection().WriteTransaction(), params);
    } catch (const std::exception& e) {
      Connection().RaiseWriteError(e);
    }
    Commit();
  } catch (...) {
    RollbackAfterError(*this);
    throw;
  }
}

TSettingsObjectFactory* RegisterFirebirdKind(TSettingsObjectFactoryList& list,
                                             const TObjectSettingsFrameClass& frameClass) {
  // The caption includes the required schema version, so it changes with
  // FirebirdRequiredDbVersion.
  return list.RegisterFactory(
      Ov3FirebirdTypeID, Format("Firebird (DB version %s)", {FirebirdRequiredDbVersion}),
      ObjectClassOf<TOv3FirebirdConnection>(), SettingsClassOf<TFirebirdDbSettings>(), frameClass);
}
