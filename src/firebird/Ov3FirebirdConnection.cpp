#include "firebird/Ov3FirebirdConnection.h"

#include <cmath>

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
  return std::fabs(t) <= 1e-12;
}

// Ends the level after a failure; the failure is what the caller gets to see.
void RollbackAfterError(TFirebirdDbConnectionBase& connection) {
  try {
    connection.Rollback();
  } catch (const std::exception&) {
  }
}

}  // namespace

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
  if (c.Username.empty()) c.Username = FirebirdDefaultUser;
  if (c.Password.empty())
    if (TFirebirdDbSettings* s = FbSettings()) c.Password = s->DefaultPassword;
}

void TOv3FirebirdConnection::GetDbVersion(std::string& version) {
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

TIntf<IV3DbDataSet> TOv3FirebirdConnection::SelectMessages(const TDbSelectFilters* filters,
                                                           int32_t maxCount) {
  StartReadTransaction();
  std::unique_ptr<TFbStatement> statement;
  std::unique_ptr<TFbCursor> cursor;
  try {
    TSchema& schema = Schema();
    if (!schema.ViewRead) {
      schema.ViewTexts = TOv3FirebirdUtils(Connection()).TextColumns(FirebirdLogView);
      schema.ViewRead = true;
    }
    const TFirebirdLogSelect select = FirebirdLogSelect(filters, maxCount, schema.ViewTexts);
    statement = Connection().NewStatement(select.Sql);
    cursor = statement->Open(Connection().ReadTransaction(), select.Params);
  } catch (...) {
    cursor.reset();
    statement.reset();
    RollbackAfterError(*this);
    throw;
  }
  // From here the result set owns the level: releasing it, also after a failure, commits.
  auto* ds = KrnNew<TV3DbFbLogMessages>(true, std::move(statement), std::move(cursor), this);
  TIntf<IV3DbDataSet> result(ds);
  ds->Open();
  return result;
}

void TOv3FirebirdConnection::InsertMessage(const TDbLogMessage& m) {
  try {
    StartTransaction();
  } catch (const std::exception& e) {
    const std::string text = std::string("Error starting transaction for logging: ") + e.what();
    DiagnosticLine(text, 1);
    MessageNotStored(text);
    return;
  }
  try {
    Schema().Insert->Insert(m);
    Commit();
  } catch (...) {
    RollbackAfterError(*this);
    throw;
  }
}

std::vector<IV3DbLogGroupInsert::TRefusal> TOv3FirebirdConnection::InsertMessages(
    const std::vector<const TDbLogMessage*>& messages) {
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
  StartTransaction();
  try {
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
  return list.RegisterFactory(
      Ov3FirebirdTypeID, Format("Firebird (DB version %s)", {FirebirdRequiredDbVersion}),
      ObjectClassOf<TOv3FirebirdConnection>(), SettingsClassOf<TFirebirdDbSettings>(), frameClass);
}
