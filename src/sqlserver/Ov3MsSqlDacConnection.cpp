#include "sqlserver/Ov3MsSqlDacConnection.h"

#include <cmath>

#include "core/KrnError.h"
#include "core/KrnFormat.h"
#include "core/KrnText.h"
#include "logmodel/OvDbVersion.h"
#include "sqlserver/Ov3MsSqlLogMessagesDataSet.h"
#include "sqlserver/Ov3MsSqlUtils.h"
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
  std::vector<std::string> held;
  GetPermissions("", "Database", held);
  std::string missing;
  auto append = [&missing](const std::string& item) {
    if (!missing.empty()) missing += ",";
    missing += item;
  };
  for (const char* required : {"Select", "Update", "Insert", "Delete"}) {
    bool found = false;
    for (const auto& h : held) found = found || SameText(h, required);
    if (!found) append(required);
  }
  std::vector<std::string> procedures;
  GetMissingExecutePermissions(procedures);
  for (const auto& p : procedures) append("EXECUTE ON " + p);
  if (!missing.empty()) {
    Activate(false);
    RaiseError("Missing database permissions: " + missing);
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
  TSqlServerLogInsert(*Db).Insert(m);
}

std::vector<IV3DbLogGroupInsert::TRefusal> TOv3MsSqlDacConnection::InsertMessages(
    const std::vector<const TDbLogMessage*>& messages) {
  return TSqlServerLogInsert(*Db).InsertGroup(messages);
}

void TOv3MsSqlDacConnection::DeleteMessages(TDateTime startTime, TDateTime endTime) {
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

TSqlServerTestResult TestConnection(TOv3MsSqlDacConnection& connection) {
  TSqlServerTestResult result;
  auto q = connection.NewQuery();
  q->SQL = "Select Count(PatientID) as PatCnt from Patients";
  q->Open();
  if (!q->Eof()) result.Patients = q->AsInteger(q->FieldIndex("PatCnt"));
  q->Close();
  q = connection.NewQuery();
  q->SQL = "Select Count(ImageID) as ImgCnt from ImageInfo";
  q->Open();
  if (!q->Eof()) result.Images = q->AsInteger(q->FieldIndex("ImgCnt"));
  q->Close();
  // The database name travels as a parameter.
  q = connection.NewQuery();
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
