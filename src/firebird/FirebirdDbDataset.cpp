#include "firebird/FirebirdDbDataset.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <exception>

#include "core/KrnApp.h"
#include "core/KrnError.h"
#include "core/KrnFormat.h"
#include "firebird/FirebirdDbComponent.h"
#include "firebird/FirebirdDbConnectionBase.h"

TFirebirdDbDataset::TFirebirdDbDataset(bool ownsTransaction, std::unique_ptr<QSqlQuery> query,
                                       TFirebirdDbConnectionBase* connection)
    : OwnsTransaction(ownsTransaction), query_(std::move(query)), dbConnection_(connection) {}

TFirebirdDbDataset::~TFirebirdDbDataset() noexcept(false) {
  // The query goes before its transaction ends.
  query_.reset();
  if (!OwnsTransaction || !dbConnection_) return;
  // Releasing a result set cannot raise (the last reference may go in a destructor): a failed
  // end of its transaction level is reported instead, unless another error is on its way.
  try {
    dbConnection_->Commit();
  } catch (const std::exception& e) {
    if (std::uncaught_exceptions() == 0) ErrorReport(e.what());
  }
}

int32_t TFirebirdDbDataset::QueryInterface(const TGUID& iid, void** obj) {
  return QueryInterfaceOf<IV3DbDataSet>(this, iid, obj);
}

void TFirebirdDbDataset::Next() {
  onRow_ = query_->next();
  if (!onRow_ && query_->lastError().isValid()) RaiseFbError(query_->lastError());
}

namespace {

constexpr const char* kLogColumns[] = {
    "LOGID",      "FUNCTIONID", "CLINICID",     "PATIENTID",     "PATIENTLINK",
    "IMAGEID",    "IMGVNUM",    "LOGMESSAGE",   "LOGPARAMETERS", "LOGRESULT",
    "ERRORTEXT",  "OVVERSION",  "LOGSOURCE",    "USERNAME",      "COMPUTERNAME",
    "CLIENTNAME", "LINKUSER",   "LOCATIONNAME", "TIMEOFMESSAGE", "PROCID"};

// A NULL identifier reads as "0".
std::string IDText(const QVariant& v) {
  return std::to_string(v.isNull() ? 0 : v.toLongLong());
}

}  // namespace

TV3DbFbLogMessages::TV3DbFbLogMessages(bool ownsTransaction, std::unique_ptr<QSqlQuery> query,
                                       TFirebirdDbConnectionBase* connection)
    : TFirebirdDbDataset(ownsTransaction, std::move(query), connection) {}

void TV3DbFbLogMessages::Open() {
  QSqlRecord record = Query().record();
  for (int i = 0; i < cColumnCount; ++i) {
    columns_[i] = record.indexOf(QString::fromLatin1(kLogColumns[i]));
    if (columns_[i] < 0) RaiseError(Format("Field '%s' not found", {kLogColumns[i]}));
    int raw = record.indexOf(QString::fromLatin1(FbRawColumnPrefix) + kLogColumns[i]);
    raw_[i] = raw >= 0;
    if (raw_[i]) columns_[i] = raw;
  }
  First();
}

void TV3DbFbLogMessages::ReadRecord(TObject* target) {
  auto* m = CheckedCast<TDbLogMessage>(target);
  if (!m) RaiseInvalidCast();
  QSqlQuery& q = Query();
  auto value = [&](TColumn c) { return q.value(columns_[c]); };
  auto integer = [&](TColumn c) { return value(c).toInt(); };
  auto text = [&](TColumn c) { return raw_[c] ? FbBytesTextOf(value(c)) : FbTextOf(value(c)); };

  m->LogID = integer(cLogID);
  m->FunctionID = integer(cFunctionID);
  m->ClinicID = integer(cClinicID);
  m->PatID = IDText(value(cPatientID));
  m->PatLink = text(cPatientLink);
  m->ImgID = IDText(value(cImageID));
  m->ImgVNum = integer(cImgVNum);
  m->Text = text(cLogMessage);
  m->Parameters = text(cLogParameters);
  QVariant result = value(cLogResult);
  m->LogResult = result.isNull()       ? TDbLogMessage::lrNone
                 : result.toInt() == 1 ? TDbLogMessage::lrTrue
                                       : TDbLogMessage::lrFalse;
  m->ErrorText = text(cErrorText);
  m->Version = text(cOvVersion);
  m->Source = integer(cLogSource);
  m->UserName = text(cUserName);
  m->ComputerName = text(cComputerName);
  m->ClientName = text(cClientName);
  m->LinkUser = text(cLinkUser);
  m->LocationName = text(cLocationName);
  m->TimeStamp = FbToDateTime(value(cTimeOfMessage).toDateTime());
  // Unsigned 32 bits, whether the column is BIGINT or INTEGER.
  m->ProcID = static_cast<uint32_t>(value(cProcID).toLongLong());
}
