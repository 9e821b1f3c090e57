/*
 * SQL Server connection for the log. When it becomes active it reads the login's permissions on
 * the log objects in one query, and it disconnects and raises if any read right is missing.
 * Inserts and deletes check those cached rights before they touch the database. A selection turns
 * a filter plan into where clauses and matching parameter bindings, then hands the open query,
 * inside its still-open transaction, to a data set. Deletion builds a half-open time range.
 * Version reading and checking, the kind's caption and registration, and a connection test that
 * counts clinical rows and finds the data folder complete the file.
 */
#include "sqlserver/Ov3MsSqlDacConnection.h"

#include "core/KrnError.h"
#include "core/KrnFormat.h"
#include "core/KrnText.h"
#include "logmodel/LogSelectPlan.h"
#include "logmodel/OvDbVersion.h"
#include "sqlserver/Ov3MsSqlLogMessagesDataSet.h"
#include "sqlserver/Ov3MsSqlUtils.h"
#include "sqlserver/SqlServerDacDb.h"
#include "sqlserver/SqlServerLogInsert.h"
#include "sqlserver/SqlServerSettings.h"

namespace {

// A term's comparison; a parameter that two clauses name takes one value.
const char* ClauseOf(TLogSelectTerm term) {
  // Parameter names here must match those BindTerm sets. TimeRange reuses FromDt and ToDt, so
  // TimeFrom and TimeTo bind the same names.
  switch (term) {
    case TLogSelectTerm::TimeRange:
      return "TimeOfMessage>=:FromDt and TimeOfMessage<:ToDt";
    case TLogSelectTerm::TimeFrom:
      return "TimeOfMessage>=:FromDt";
    case TLogSelectTerm::TimeTo:
      return "TimeOfMessage<:ToDt";
    case TLogSelectTerm::ClinicID:
      return "ClinicID=:ClinicID";
    case TLogSelectTerm::PatientID:
      return "PatientID=:PatientID";
    case TLogSelectTerm::ImageID:
      return "ImageID=:ImageID";
    case TLogSelectTerm::ImagePatientID:
      // ImagePatientID compares the same PatientID column but binds a name of its own, so both
      // patient terms can sit in one statement with different values.
      return "PatientID=:ImagePatientID";
    case TLogSelectTerm::ComputerName:
      return "ComputerName=:ComputerName";
    case TLogSelectTerm::ClientName:
      return "ClientName=:ClientName";
    case TLogSelectTerm::UserName:
      return "UserName=:UserName";
    case TLogSelectTerm::FunctionID:
      return "FunctionID=:FunctionID";
  }
  // Reached only for a term value that none of the cases above lists.
  RaiseUnknownSelectTerm(term);
}

// Writers store identifiers in the compact form; a caller may hold the expanded one.
void BindTerm(TSqlServerQuery& q, TLogSelectTerm term, const TLogSelectPlan& plan) {
  // Each case reads only the part of the plan that belongs to its term, so the plan must fill that
  // part for every term it lists.
  switch (term) {
    case TLogSelectTerm::TimeRange:
      q.SetDateTime("FromDt", plan.Time->FromDateTime);
      return q.SetDateTime("ToDt", plan.Time->ToDateTime);
    case TLogSelectTerm::TimeFrom:
      return q.SetDateTime("FromDt", plan.Time->FromDateTime);
    case TLogSelectTerm::TimeTo:
      return q.SetDateTime("ToDt", plan.Time->ToDateTime);
    case TLogSelectTerm::ClinicID:
      return q.SetInteger("ClinicID", plan.Patient->ClinicID);
    case TLogSelectTerm::PatientID:
      return q.SetText("PatientID", CompactID(plan.Patient->PatientID));
    case TLogSelectTerm::ImageID:
      return q.SetText("ImageID", CompactID(plan.Image->ImageID));
    case TLogSelectTerm::ImagePatientID:
      return q.SetText("ImagePatientID", CompactID(plan.ImagePatient->PatientID));
    case TLogSelectTerm::ComputerName:
      return q.SetText("ComputerName", plan.Computer->ComputerName);
    case TLogSelectTerm::ClientName:
      return q.SetText("ClientName", plan.Client->ClientName);
    case TLogSelectTerm::UserName:
      return q.SetText("UserName", plan.User->UserName);
    case TLogSelectTerm::FunctionID:
      return q.SetInteger("FunctionID", plan.Function->FunctionID);
  }
}

}  // namespace

TOv3MsSqlDacConnection::TOv3MsSqlDacConnection(TSettingsObjectDependencies* dependencies)
    : TOvSqlServerDacConnectionBase(dependencies) {}

TOv3MsSqlDacConnection::~TOv3MsSqlDacConnection() noexcept(false) = default;

int32_t TOv3MsSqlDacConnection::QueryInterface(const TGUID& iid, void** obj) {
  return QueryInterfaceOf<IV3DbLogConnection, IV3DbLogGroupInsert>(this, iid, obj);
}

void TOv3MsSqlDacConnection::SetActive(bool active) {
  // A request for the current state does nothing, so the permission check runs only on a real
  // change to connected.
  if (active == IsConnected()) return;
  TOvSqlServerDacConnectionBase::SetActive(active);
  if (active) CheckPermissions();
}

void TOv3MsSqlDacConnection::CheckPermissions() {
  FindLogRights();
  if (!rights_.MissingRead.empty()) {
    // The connection is dropped before raising, so a login without read rights is never left
    // connected.
    Activate(false);
    RaiseError(SSqlServerConnectError + std::string(SMissingPermissions) + rights_.MissingRead);
  }
}

void TOv3MsSqlDacConnection::FindLogRights() {
  static const std::vector<TLogRightNeed> needs = {
      {TLogOperation::Read, "SELECT", "SelectLogMessages"},
      {TLogOperation::Read, "SELECT", "Settings"},
      {TLogOperation::Write, "EXECUTE", "InsertLogMessage"},
      {TLogOperation::Delete, "DELETE", "LogMessages"}};
  // One round trip for every operation; the names resolve in the login's default schema, as
  // the statements' names do.
  std::string sql;
  // Builds one SELECT with one column per need, named R0, R1 and so on in table order. The first
  // need is prefixed with SELECT and each later one with a comma.
  for (size_t i = 0; i < needs.size(); ++i)
    sql += Format(
        "%sHAS_PERMS_BY_NAME('%s','OBJECT','%s') AS R%d",
        {i == 0 ? "SELECT " : ",", needs[i].Object, needs[i].Permission, static_cast<int>(i)});
  StartTransaction("GetPermissions");
  try {
    auto q = NewQuery();
    q->SQL = sql;
    q->Open();
    // NULL, an object the login cannot see or that is not there, counts as missing.
    rights_ = LogRightsOf(needs, [&](const TLogRightNeed& need) {
      // The column is found from the need's position in the table by pointer difference. This
      // requires LogRightsOf to pass references into needs itself.
      const int field = q->FieldIndex("R" + std::to_string(&need - needs.data()));
      // With no row at all, every need counts as missing.
      return !q->Eof() && !q->IsNull(field) && q->AsInteger(field) == 1;
    });
    // The query is released before Commit. Any failure rolls the transaction back and rethrows the
    // original error.
    q.reset();
    Commit();
  } catch (...) {
    RollbackAfterError();
    throw;
  }
}

void TOv3MsSqlDacConnection::GetDbVersion(std::string& version) {
  version.clear();
  StartTransaction("GetDbVersion");
  try {
    // Reading is left to the utility class, which works on the same Db inside this named
    // transaction.
    TOv3MsSqlUtils(*Db).ReadVersion(version);
    Commit();
  } catch (...) {
    RollbackAfterError();
    throw;
  }
}

void TOv3MsSqlDacConnection::CheckDbVersion(std::string& version) {
  version.clear();
  StartTransaction("CheckDbVersion");
  try {
    GetDbVersion(version);
    // Whatever this raises rolls the transaction back and reaches the caller; version still holds
    // the text that was read.
    CheckDbVersionText(version, SqlServerRequiredDbVersion);
    Commit();
  } catch (...) {
    RollbackAfterError();
    throw;
  }
}

namespace {

// The newest end is chosen from the time index read backwards; the rows still come oldest first.
// LogID decides between equal times, so that the same rows are chosen every time.
std::string SelectStatement(int32_t maxCount, const std::string& where, TSelectEnd end) {
  // maxCount goes into TOP through Format: for example, 100 gives "select TOP 100 * from
  // SelectLogMessages" followed by the where text.
  const std::string top = Format("select TOP %d * from SelectLogMessages", {maxCount}) + where;
  // For the earliest end the first maxCount rows in ascending time are already the answer, so no
  // inner query is needed.
  if (end == TSelectEnd::Earliest) return top + " Order by TimeOfMessage Asc";
  return "select * from (" + top +
         " Order by TimeOfMessage Desc, LogID Desc) as Newest Order by TimeOfMessage Asc, LogID "
         "Asc";
}

}  // namespace

TIntf<IV3DbDataSet> TOv3MsSqlDacConnection::SelectMessages(const TDbSelectFilters* filters,
                                                           int32_t maxCount, TSelectEnd end) {
  // There is no Commit on success: the transaction stays open for the returned data set, which
  // receives the query and this connection.
  StartTransaction();
  std::unique_ptr<TSqlServerQuery> q;
  try {
    q = NewQuery();
    const TLogSelectPlan plan = LogSelectPlan(filters);
    std::string where;
    for (TLogSelectTerm term : plan.Terms)
      where += (where.empty() ? " where " : " and ") + std::string(ClauseOf(term));
    q->SQL = SelectStatement(maxCount, where, end);
    // Prepared after the text is final, so the named parameters exist when BindTerm sets them.
    q->Prepare();
    for (TLogSelectTerm term : plan.Terms) BindTerm(*q, term, plan);
    q->Open();
  } catch (...) {
    // The query is released before the rollback, as in the other methods here.
    q.reset();
    RollbackAfterError();
    throw;
  }
  return KrnNewIntf<IV3DbDataSet, TOv3MsSqlLogMessagesDataSet>(true, std::move(q), this);
}

void TOv3MsSqlDacConnection::InsertMessage(const TDbLogMessage& m) {
  // Checked against the rights read on activation, before any statement is sent.
  rights_.Require(TLogOperation::Write);
  TSqlServerLogInsert(*Db).Insert(m);
}

std::vector<IV3DbLogGroupInsert::TRefusal> TOv3MsSqlDacConnection::InsertMessages(
    const std::vector<const TDbLogMessage*>& messages) {
  rights_.Require(TLogOperation::Write);
  return TSqlServerLogInsert(*Db).InsertGroup(messages);
}

void TOv3MsSqlDacConnection::DeleteMessages(TDateTime startTime, TDateTime endTime) {
  rights_.Require(TLogOperation::Delete);
  StartTransaction();
  try {
    auto q = NewQuery();
    // A time that IsTimeBound rejects leaves that side open. With neither side bound, the
    // statement deletes every row.
    bool hasStart = IsTimeBound(startTime), hasEnd = IsTimeBound(endTime);
    std::string sql = "Delete from LogMessages";
    if (hasStart || hasEnd) sql += " where";
    if (hasStart) sql += " TimeOfMessage>=:StartTm";
    if (hasStart && hasEnd) sql += " and";
    // The range is half-open, as in every selection: the end itself is kept.
    if (hasEnd) sql += " TimeOfMessage<:EndTm";
    q->SQL = sql;
    // Only a statement with parameters is prepared and bound. For example, a start alone gives
    // "Delete from LogMessages where TimeOfMessage>=:StartTm".
    if (hasStart || hasEnd) {
      q->Prepare();
      if (hasStart) q->SetDateTime("StartTm", startTime);
      if (hasEnd) q->SetDateTime("EndTm", endTime);
    }
    q->Execute();
    q.reset();
    Commit();
  } catch (...) {
    RollbackAfterError();
    throw;
  }
}

std::string SqlServerKindCaption() {
  return Format("MsSQL (DB version %s)", {SqlServerRequiredDbVersion});
}

TSettingsObjectFactory* RegisterSqlServerKind(TSettingsObjectFactoryList& list,
                                              const TObjectSettingsFrameClass& frameClass) {
  // Ties the connection and settings classes to the SQL Server type id with the caller's frame
  // class, and returns the factory that the list makes.
  return list.RegisterFactory(Ov3DbSqlServerTypeID, SqlServerKindCaption(),
                              ObjectClassOf<TOv3MsSqlDacConnection>(),
                              SettingsClassOf<TOv3MsSqlDacSettings>(), frameClass);
}

namespace {

// Whether the login may read both clinical tables that the test counts; a log viewer's login
// need not.
bool MayCount(TOv3MsSqlDacConnection& connection) {
  auto q = connection.NewQuery();
  q->SQL =
      "SELECT HAS_PERMS_BY_NAME('Patients','OBJECT','SELECT') AS Pat,"
      "HAS_PERMS_BY_NAME('ImageInfo','OBJECT','SELECT') AS Img";
  q->Open();
  // A missing row, a NULL, or any value other than 1 in either column makes the answer false, so
  // both tables must be readable.
  bool may = !q->Eof();
  for (const char* column : {"Pat", "Img"}) {
    const int field = q->FieldIndex(column);
    may = may && !q->IsNull(field) && q->AsInteger(field) == 1;
  }
  return may;
}

int32_t CountOf(TOv3MsSqlDacConnection& connection, const char* sql, const char* column) {
  auto q = connection.NewQuery();
  q->SQL = sql;
  q->Open();
  // No row counts as zero.
  return q->Eof() ? 0 : q->AsInteger(q->FieldIndex(column));
}

}  // namespace

TSqlServerTestResult TestConnection(TOv3MsSqlDacConnection& connection) {
  TSqlServerTestResult result;
  // The rights text describes what the activation check found, not a fresh query.
  result.Rights = LogRightsText(connection.LogRights());
  result.Counted = MayCount(connection);
  // When the login may not read both tables, the counts keep their default values and Counted
  // tells the caller so.
  if (result.Counted) {
    result.Patients =
        CountOf(connection, "Select Count(PatientID) as PatCnt from Patients", "PatCnt");
    result.Images = CountOf(connection, "Select Count(ImageID) as ImgCnt from ImageInfo", "ImgCnt");
  }
  // The database name travels as a parameter.
  auto q = connection.NewQuery();
  q->SQL =
      "Select f.physical_name as TblPath from sys.databases as d \r\n"
      "left join sys.master_files as f on f.database_id=d.database_id \r\n"
      "where d.name=:DbName and f.type=0";
  q->Prepare();
  // Settings of another class bind an empty name, so no row is found and DataFolder stays empty.
  auto* s = dynamic_cast<TSqlServerSettings*>(connection.Settings());
  q->SetText("DbName", s ? s->InitialCatalog : std::string());
  q->Open();
  if (!q->Eof()) {
    std::string path = q->AsString(q->FieldIndex("TblPath"));
    // Cuts at the last slash of either kind: for example, C:\Data\Log.mdf gives C:\Data, and a
    // path with no slash gives an empty folder.
    size_t cut = path.find_last_of("\\/");
    result.DataFolder = cut == std::string::npos ? std::string() : path.substr(0, cut);
  }
  // Only the first row returned is read.
  q->Close();
  return result;
}
