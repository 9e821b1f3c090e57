#include "sqlserver/Ov3MsSqlDacConnection.h"

#include <cmath>

#include "core/KrnError.h"
#include "core/KrnFormat.h"
#include "core/KrnText.h"
#include "logmodel/OvDbVersion.h"
#include "sqlserver/Ov3MsSqlLogMessagesDataSet.h"
#include "sqlserver/Ov3MsSqlUtils.h"
#include "sqlserver/SqlServerDacDb.h"
#include "sqlserver/SqlServerLogInsert.h"
#include "sqlserver/SqlServerSettings.h"

namespace {

// A time bound of (nearly) zero is an open end.
bool IsSet(TDateTime t) {
  return std::fabs(t) > 1e-12;
}

}  // namespace

TOv3MsSqlDacConnection::TOv3MsSqlDacConnection(TSettingsObjectDependencies* dependencies)
    : TOvSqlServerDacConnectionBase(dependencies) {}

TOv3MsSqlDacConnection::~TOv3MsSqlDacConnection() noexcept(false) = default;

int32_t TOv3MsSqlDacConnection::QueryInterface(const TGUID& iid, void** obj) {
  return QueryInterfaceOf<IV3DbLogConnection, IV3DbLogGroupInsert>(this, iid, obj);
}

void TOv3MsSqlDacConnection::SetActive(bool active) {
  if (active == IsConnected()) return;
  TOvSqlServerDacConnectionBase::SetActive(active);
  if (active) CheckPermissions();
}

void TOv3MsSqlDacConnection::CheckPermissions() {
  FindLogRights();
  if (!rights_.MissingRead.empty()) {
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
      const int field = q->FieldIndex("R" + std::to_string(&need - needs.data()));
      return !q->Eof() && !q->IsNull(field) && q->AsInteger(field) == 1;
    });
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
    CheckDbVersionText(version, SqlServerRequiredDbVersion);
    Commit();
  } catch (...) {
    RollbackAfterError();
    throw;
  }
}

TIntf<IV3DbDataSet> TOv3MsSqlDacConnection::SelectMessages(const TDbSelectFilters* filters,
                                                           int32_t maxCount) {
  StartTransaction();
  std::unique_ptr<TSqlServerQuery> q;
  try {
    q = NewQuery();
    std::string where;
    auto add = [&where](const std::string& clause) {
      where += (where.empty() ? " where " : " and ") + clause;
    };
    // The values of the last filter of each class; the clauses of every occurrence.
    const TCreatedDateTimeFilter* time = nullptr;
    const TPatientSelectFilter* patient = nullptr;
    const TImageSelectFilter* image = nullptr;
    const TImageSelectFilter* imagePatient = nullptr;  // the last one that names a patient
    const TComputerNameFilter* computer = nullptr;
    const TClientNameFilter* client = nullptr;
    const TUserNameFilter* user = nullptr;
    const TLogFunctionIDFilter* function = nullptr;
    bool from = false, to = false, clinic = false;
    for (int i = 0; filters && i < filters->Count(); ++i) {
      TDbSelectFilter* f = filters->Items(i);
      if (auto* t = dynamic_cast<TCreatedDateTimeFilter*>(f)) {
        bool hasFrom = IsSet(t->FromDateTime), hasTo = IsSet(t->ToDateTime);
        if (hasFrom && hasTo)
          add("TimeOfMessage>=:FromDt and TimeOfMessage<:ToDt");
        else if (hasTo)
          add("TimeOfMessage<:ToDt");
        else if (hasFrom)
          add("TimeOfMessage>=:FromDt");
        from = from || hasFrom;
        to = to || hasTo;
        time = t;
      } else if (auto* p = dynamic_cast<TPatientSelectFilter*>(f)) {
        if (p->ClinicID != 0) {
          add("ClinicID=:ClinicID");
          clinic = true;
        }
        add("PatientID=:PatientID");
        patient = p;
      } else if (auto* im = dynamic_cast<TImageSelectFilter*>(f)) {
        // An image of any patient unless the filter names its patient as well.
        add("ImageID=:ImageID");
        if (!im->PatientID.empty()) {
          add("PatientID=:ImagePatientID");
          imagePatient = im;
        }
        image = im;
      } else if (auto* c = dynamic_cast<TComputerNameFilter*>(f)) {
        add("ComputerName=:ComputerName");
        computer = c;
      } else if (auto* cl = dynamic_cast<TClientNameFilter*>(f)) {
        add("ClientName=:ClientName");
        client = cl;
      } else if (auto* u = dynamic_cast<TUserNameFilter*>(f)) {
        add("UserName=:UserName");
        user = u;
      } else if (auto* fn = dynamic_cast<TLogFunctionIDFilter*>(f)) {
        add("FunctionID=:FunctionID");
        function = fn;
      }
    }
    q->SQL = Format("select TOP %d * from SelectLogMessages", {maxCount}) + where +
             " Order by TimeOfMessage Asc";
    q->Prepare();
    if (to) q->SetDateTime("ToDt", time->ToDateTime);
    if (from) q->SetDateTime("FromDt", time->FromDateTime);
    if (patient) {
      if (clinic) q->SetInteger("ClinicID", patient->ClinicID);
      // Writers store the compact form; a caller may hold the expanded one.
      q->SetText("PatientID", CompactID(patient->PatientID));
    }
    if (image) q->SetText("ImageID", CompactID(image->ImageID));
    if (imagePatient) q->SetText("ImagePatientID", CompactID(imagePatient->PatientID));
    if (computer) q->SetText("ComputerName", computer->ComputerName);
    if (client) q->SetText("ClientName", client->ClientName);
    if (user) q->SetText("UserName", user->UserName);
    if (function) q->SetInteger("FunctionID", function->FunctionID);
    q->Open();
  } catch (...) {
    q.reset();
    RollbackAfterError();
    throw;
  }
  return KrnNewIntf<IV3DbDataSet, TOv3MsSqlLogMessagesDataSet>(true, std::move(q), this);
}

void TOv3MsSqlDacConnection::InsertMessage(const TDbLogMessage& m) {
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
    bool hasStart = IsSet(startTime), hasEnd = IsSet(endTime);
    std::string sql = "Delete from LogMessages";
    if (hasStart || hasEnd) sql += " where";
    if (hasStart) sql += " TimeOfMessage>=:StartTm";
    if (hasStart && hasEnd) sql += " and";
    // The range is half-open, as in every selection: the end itself is kept.
    if (hasEnd) sql += " TimeOfMessage<:EndTm";
    q->SQL = sql;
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
  return q->Eof() ? 0 : q->AsInteger(q->FieldIndex(column));
}

}  // namespace

TSqlServerTestResult TestConnection(TOv3MsSqlDacConnection& connection) {
  TSqlServerTestResult result;
  result.Rights = LogRightsText(connection.LogRights());
  result.Counted = MayCount(connection);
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
  auto* s = dynamic_cast<TSqlServerSettings*>(connection.Settings());
  q->SetText("DbName", s ? s->InitialCatalog : std::string());
  q->Open();
  if (!q->Eof()) {
    std::string path = q->AsString(q->FieldIndex("TblPath"));
    size_t cut = path.find_last_of("\\/");
    result.DataFolder = cut == std::string::npos ? std::string() : path.substr(0, cut);
  }
  q->Close();
  return result;
}
