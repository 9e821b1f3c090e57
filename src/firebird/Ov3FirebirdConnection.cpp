#include "firebird/Ov3FirebirdConnection.h"

#include <QVariant>
#include <cmath>
#include <set>
#include <typeinfo>

#include "core/KrnApp.h"
#include "core/KrnError.h"
#include "core/KrnFormat.h"
#include "core/KrnUtils.h"
#include "firebird/FirebirdDbComponent.h"
#include "firebird/FirebirdDbDataset.h"
#include "firebird/FirebirdDbSettings.h"
#include "firebird/Ov3FirebirdUtils.h"
#include "logmodel/OvDbVersion.h"

namespace {

// The empty date-time stands for an open end.
bool IsZeroTime(TDateTime t) {
  return std::fabs(t) <= 1e-12;
}

int StrToInt(std::string_view text) {
  int value = 0;
  if (!TryStrToInt(text, value)) RaiseError(Format(SInvalidInteger, {text}));
  return value;
}

QVariant NullInteger() {
  return QVariant(QMetaType::fromType<int>());
}

void Prepare(QSqlQuery& q, const std::string& statement) {
  if (!q.prepare(FbText(statement))) RaiseFbError(q.lastError());
}

void Execute(QSqlQuery& q) {
  if (!q.exec()) RaiseFbError(q.lastError());
}

// The last filter of each class, whose values the parameters take.
struct TLastFilters {
  const TCreatedDateTimeFilter* Time = nullptr;
  const TPatientSelectFilter* Patient = nullptr;
  const TImageSelectFilter* Image = nullptr;
  const TImageSelectFilter* ImagePatient = nullptr;  // the last image filter naming a patient
  const TComputerNameFilter* Computer = nullptr;
  const TClientNameFilter* Client = nullptr;
  const TUserNameFilter* User = nullptr;
  const TLogFunctionIDFilter* Function = nullptr;
  bool FromDt = false, ToDt = false, ClinicID = false;
};

// A name between double quotes: its own double quotes doubled.
std::string QuotedName(const std::string& name) {
  std::string r;
  for (char c : name) {
    if (c == '"') r += '"';
    r += c;
  }
  return r;
}

void AddClause(std::string& where, const char* clause) {
  where += where.empty() ? " where " : " and ";
  where += clause;
}

std::string WhereText(const TDbSelectFilters* filters, TLastFilters& last) {
  std::string where;
  if (!filters) return where;
  for (int i = 0; i < filters->Count(); ++i) {
    const TDbSelectFilter* f = filters->Items(i);
    const std::type_info& t = typeid(*f);
    if (t == typeid(TCreatedDateTimeFilter)) {
      last.Time = static_cast<const TCreatedDateTimeFilter*>(f);
      bool from = !IsZeroTime(last.Time->FromDateTime), to = !IsZeroTime(last.Time->ToDateTime);
      if (from && to)
        AddClause(where, "\"TIMEOFMESSAGE\">=:FromDt and TimeOfMessage<:ToDt");
      else if (from)
        AddClause(where, "\"TIMEOFMESSAGE\">=:FromDt");
      else if (to)
        AddClause(where, "\"TIMEOFMESSAGE\"<:ToDt");
      last.FromDt = last.FromDt || from;
      last.ToDt = last.ToDt || to;
    } else if (t == typeid(TPatientSelectFilter)) {
      last.Patient = static_cast<const TPatientSelectFilter*>(f);
      if (last.Patient->ClinicID != 0) {
        AddClause(where, "\"CLINICID\"=:ClinicID");
        last.ClinicID = true;
      }
      AddClause(where, "\"PATIENTID\"=:PatientID");
    } else if (t == typeid(TImageSelectFilter)) {
      // An image of any patient unless the filter names its patient as well.
      last.Image = static_cast<const TImageSelectFilter*>(f);
      AddClause(where, "\"IMAGEID\"=:ImageID");
      if (!last.Image->PatientID.empty()) {
        AddClause(where, "\"PATIENTID\"=:ImagePatientID");
        last.ImagePatient = last.Image;
      }
    } else if (t == typeid(TComputerNameFilter)) {
      last.Computer = static_cast<const TComputerNameFilter*>(f);
      AddClause(where, "\"COMPUTERNAME\"=:ComputerName");
    } else if (t == typeid(TClientNameFilter)) {
      last.Client = static_cast<const TClientNameFilter*>(f);
      AddClause(where, "\"CLIENTNAME\"=:ClientName");
    } else if (t == typeid(TUserNameFilter)) {
      last.User = static_cast<const TUserNameFilter*>(f);
      AddClause(where, "\"USERNAME\"=:UserName");
    } else if (t == typeid(TLogFunctionIDFilter)) {
      last.Function = static_cast<const TLogFunctionIDFilter*>(f);
      AddClause(where, "\"FUNCTIONID\"=:FunctionID");
    }
  }
  return where;
}

void BindFilters(QSqlQuery& q, const TLastFilters& last) {
  if (last.ToDt) q.bindValue(QStringLiteral(":ToDt"), FbDateTime(last.Time->ToDateTime));
  if (last.FromDt) q.bindValue(QStringLiteral(":FromDt"), FbDateTime(last.Time->FromDateTime));
  if (last.Patient) {
    if (last.ClinicID) q.bindValue(QStringLiteral(":ClinicID"), last.Patient->ClinicID);
    q.bindValue(QStringLiteral(":PatientID"), StrToInt(CompactID(last.Patient->PatientID)));
  }
  if (last.Image) q.bindValue(QStringLiteral(":ImageID"), StrToInt(CompactID(last.Image->ImageID)));
  if (last.ImagePatient)
    q.bindValue(QStringLiteral(":ImagePatientID"),
                StrToInt(CompactID(last.ImagePatient->PatientID)));
  if (last.Computer)
    q.bindValue(QStringLiteral(":ComputerName"), FbText(last.Computer->ComputerName));
  if (last.Client) q.bindValue(QStringLiteral(":ClientName"), FbText(last.Client->ClientName));
  if (last.User) q.bindValue(QStringLiteral(":UserName"), FbText(last.User->UserName));
  if (last.Function) q.bindValue(QStringLiteral(":FunctionID"), last.Function->FunctionID);
}

// Every column of the view; beside each text column held in character set NONE, its bytes
// under the raw name, handed over unchanged as ISO 8859-1 characters (read as the driver reads
// texts, as UTF-8, every byte that is not would be lost).
std::string SelectList(TFirebirdDbComponent& connection) {
  const char* view = "V_SELECTLOGMESSAGES";
  std::vector<TOv3FirebirdUtils::TColumn> raw = TOv3FirebirdUtils(connection).NoneTextColumns(view);
  if (raw.empty()) return "*";
  std::string list = Format("\"%s\".*", {view});
  for (const auto& c : raw)
    list += Format(", CAST(\"%s\" AS VARCHAR(%d) CHARACTER SET ISO8859_1) AS \"%s%s\"",
                   {QuotedName(c.Name), c.Length, FbRawColumnPrefix, QuotedName(c.Name)});
  return list;
}

}  // namespace

int32_t TOv3FirebirdConnection::QueryInterface(const TGUID& iid, void** obj) {
  return QueryInterfaceOf<IV3DbLogConnection>(this, iid, obj);
}

void TOv3FirebirdConnection::SettingsChanged() {
  TFirebirdDbConnectionBase::SettingsChanged();
  TFirebirdDbComponent& c = Connection();
  if (c.Username.empty()) c.Username = FirebirdDefaultUser;
  if (c.Password.empty())
    if (TFirebirdDbSettings* s = FbSettings()) c.Password = s->DefaultPassword;
}

// Ends the level after a failure; the failure is what the caller gets to see.
static void RollbackAfterError(TFirebirdDbConnectionBase& connection) {
  try {
    connection.Rollback();
  } catch (const std::exception&) {
  }
}

void TOv3FirebirdConnection::GetDbVersion(std::string& version) {
  StartTransaction();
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
  StartTransaction();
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
  StartTransaction();
  try {
    std::unique_ptr<QSqlQuery> q = Connection().NewQuery();
    Prepare(*q, statement);
    Execute(*q);
    while (q->next())
      held.insert(q->value(0).toString().toStdString() + " " +
                  q->value(1).toString().toStdString());
    q.reset();
    Commit();
  } catch (...) {
    RollbackAfterError(*this);
    throw;
  }
  rights_ = LogRightsOf(needs, [&](const TLogRightNeed& need) {
    // Firebird's privilege letters: S(elect), X (execute), D(elete).
    const char letter = need.Permission[0] == 'E' ? 'X' : need.Permission[0];
    return held.count("* *") > 0 || held.count(need.Object + std::string(" ") + letter) > 0;
  });
  rightsKnown_ = true;
}

TIntf<IV3DbDataSet> TOv3FirebirdConnection::SelectMessages(const TDbSelectFilters* filters,
                                                           int32_t maxCount) {
  StartTransaction();
  std::unique_ptr<QSqlQuery> q;
  try {
    q = Connection().NewQuery();
    TLastFilters last;
    std::string where = WhereText(filters, last);
    Prepare(*q, Format("select first %d", {maxCount}) + " " + SelectList(Connection()) +
                    " from \"V_SELECTLOGMESSAGES\"" + where + " Order by \"TIMEOFMESSAGE\" Asc");
    BindFilters(*q, last);
    Execute(*q);
  } catch (...) {
    q.reset();
    RollbackAfterError(*this);
    throw;
  }
  // From here the result set owns the level: releasing it, also after a failure, commits.
  auto* ds = KrnNew<TV3DbFbLogMessages>(true, std::move(q), this);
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
    LogRights().Require(TLogOperation::Write);
    // Prepared once per transaction: the messages of a bulk write's batch send only their values.
    QSqlQuery& q = Connection().PreparedQuery(
        "EXECUTE PROCEDURE \"P_INSERTLOGMESSAGE\" :FunctionID,:ClinicID,:PatientID,"
        ":PatientLinkID,:ImageID,:IMAGEVNUM,:LogSource,:OVVersion,:LocationName,"
        ":ComputerName,:UserName,:ClientName,:LinkUser,:ProcID,:LogMessage,:LogParameters,"
        ":LogResult,:ErrorText,:TimeOfMessage");
    q.bindValue(QStringLiteral(":FunctionID"), m.FunctionID);
    q.bindValue(QStringLiteral(":ClinicID"), m.ClinicID);
    q.bindValue(QStringLiteral(":PatientID"),
                m.PatID.empty() ? NullInteger() : QVariant(StrToInt(m.PatID.view())));
    q.bindValue(QStringLiteral(":PatientLinkID"), FbText(m.PatLink));
    q.bindValue(QStringLiteral(":ImageID"),
                m.ImgID.empty() ? NullInteger() : QVariant(StrToInt(m.ImgID.view())));
    q.bindValue(QStringLiteral(":IMAGEVNUM"), m.ImgVNum == 0 ? NullInteger() : QVariant(m.ImgVNum));
    q.bindValue(QStringLiteral(":LogSource"), m.Source);
    q.bindValue(QStringLiteral(":OVVersion"), FbText(m.Version));
    q.bindValue(QStringLiteral(":LocationName"), FbText(m.LocationName));
    q.bindValue(QStringLiteral(":ComputerName"), FbText(m.ComputerName));
    q.bindValue(QStringLiteral(":UserName"), FbText(m.UserName));
    q.bindValue(QStringLiteral(":ClientName"), FbText(m.ClientName));
    q.bindValue(QStringLiteral(":LinkUser"), FbText(m.LinkUser));
    q.bindValue(QStringLiteral(":ProcID"), static_cast<qlonglong>(m.ProcID));
    q.bindValue(QStringLiteral(":LogMessage"), FbText(m.Text));
    q.bindValue(QStringLiteral(":LogParameters"), FbText(m.Parameters));
    q.bindValue(QStringLiteral(":LogResult"), m.LogResult == TDbLogMessage::lrFalse ? QVariant(0)
                                              : m.LogResult == TDbLogMessage::lrTrue
                                                  ? QVariant(1)
                                                  : NullInteger());
    q.bindValue(QStringLiteral(":ErrorText"), FbText(m.ErrorText));
    q.bindValue(QStringLiteral(":TimeOfMessage"), FbDateTime(m.TimeStamp));
    Execute(q);
    Commit();
  } catch (...) {
    RollbackAfterError(*this);
    throw;
  }
}

void TOv3FirebirdConnection::DeleteMessages(TDateTime startTime, TDateTime endTime) {
  LogRights().Require(TLogOperation::Delete);
  StartTransaction();
  std::unique_ptr<QSqlQuery> q;
  try {
    q = Connection().NewQuery();
    bool start = !IsZeroTime(startTime), end = !IsZeroTime(endTime);
    std::string statement = "Delete from \"LOGMESSAGE\"";
    if (start || end) statement += " where";
    if (start) statement += " TimeOfMessage>=:StartTm";
    if (start && end) statement += " and";
    if (end) statement += " TimeOfMessage<:EndTm";
    Prepare(*q, statement);
    if (start) q->bindValue(QStringLiteral(":StartTm"), FbDateTime(startTime));
    if (end) q->bindValue(QStringLiteral(":EndTm"), FbDateTime(endTime));
    Execute(*q);
    q.reset();
    Commit();
  } catch (...) {
    q.reset();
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
