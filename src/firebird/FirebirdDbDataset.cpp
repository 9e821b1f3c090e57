/*
 * Reads result rows from a cursor of a statement and fills log message records from them.
 * TFirebirdDbDataset keeps the statement and cursor, and tracks whether it is on a row. When it
 * owns the transaction, it ends its connection's transaction level with Commit when destroyed.
 * TV3DbFbLogMessages resolves its twenty columns by name in Open before moving to the first row.
 * ReadRecord then converts the current row into a TDbLogMessage.
 */
#include "firebird/FirebirdDbDataset.h"

#include <exception>

#include "core/KrnApp.h"
#include "core/KrnError.h"
#include "core/KrnFormat.h"
#include "firebird/FirebirdDbConnectionBase.h"
#include "firebird/FirebirdStatement.h"

TFirebirdDbDataset::TFirebirdDbDataset(bool ownsTransaction,
                                       std::unique_ptr<TFbStatement> statement,
                                       std::unique_ptr<TFbCursor> cursor,
                                       TFirebirdDbConnectionBase* connection)
    : OwnsTransaction(ownsTransaction),
      statement_(std::move(statement)),
      cursor_(std::move(cursor)),
      dbConnection_(connection) {}

TFirebirdDbDataset::~TFirebirdDbDataset() noexcept(false) {
  // The cursor and its statement go before their transaction ends.
  cursor_.reset();
  statement_.reset();
  // A result set that does not own the transaction, or that has no connection, only lets its
  // cursor and statement go.
  if (!OwnsTransaction || !dbConnection_) return;
  // Releasing a result set cannot raise (the last reference may go in a destructor): a failed
  // end of its transaction level is reported instead, unless another error is on its way.
  try {
    dbConnection_->Commit();
  } catch (const std::exception& e) {
    // The failed commit is reported only when no other exception is unwinding; a raise from this
    // destructor during unwinding would end the program.
    if (std::uncaught_exceptions() == 0) ErrorReport(e.what());
  }
}

int32_t TFirebirdDbDataset::QueryInterface(const TGUID& iid, void** obj) {
  return QueryInterfaceOf<IV3DbDataSet>(this, iid, obj);
}

void TFirebirdDbDataset::Next() {
  // onRow_ turns false when the cursor gives no further row, which Eof then reports.
  onRow_ = cursor_->Next();
}

namespace {

constexpr const char* kLogColumns[] = {
    "LOGID",      "FUNCTIONID", "CLINICID",     "PATIENTID",     "PATIENTLINK",
    "IMAGEID",    "IMGVNUM",    "LOGMESSAGE",   "LOGPARAMETERS", "LOGRESULT",
    "ERRORTEXT",  "OVVERSION",  "LOGSOURCE",    "USERNAME",      "COMPUTERNAME",
    "CLIENTNAME", "LINKUSER",   "LOCATIONNAME", "TIMEOFMESSAGE", "PROCID"};

}  // namespace

void TV3DbFbLogMessages::Open() {
  TFbCursor& c = Cursor();
  for (int i = 0; i < cColumnCount; ++i) {
    columns_[i] = c.IndexOf(kLogColumns[i]);
    // A missing main column fails the open, while missing short or long companions give -1 and
    // leave the column read in full.
    if (columns_[i] < 0) RaiseError(Format("Field '%s' not found", {kLogColumns[i]}));
    short_[i] = c.IndexOf(std::string(FbShortColumnPrefix) + kLogColumns[i]);
    long_[i] = c.IndexOf(std::string(FbLongColumnPrefix) + kLogColumns[i]);
  }
  // The first row is read only after every index is bound, because ReadRecord relies on them.
  First();
}

std::string TV3DbFbLogMessages::Text(TColumn column) {
  TFbCursor& c = Cursor();
  // The full column is read when a companion is missing or the long flag is nonzero. Example: a
  // row with LONG$LOGMESSAGE 0 takes SHORT$LOGMESSAGE, so the blob is never opened.
  if (short_[column] < 0 || long_[column] < 0 || c.AsInteger(long_[column]) != 0)
    return c.AsText(columns_[column]);
  return c.AsText(short_[column]);
}

void TV3DbFbLogMessages::ReadRecord(TObject* target) {
  auto* m = CheckedCast<TDbLogMessage>(target);
  if (!m) RaiseInvalidCast();
  TFbCursor& c = Cursor();
  auto integer = [&](TColumn k) { return static_cast<int32_t>(c.AsInteger(columns_[k])); };
  // A NULL identifier (no patient, no image) reads empty, as the other kinds give it.
  auto id = [&](TColumn k) {
    return c.IsNull(columns_[k]) ? std::string() : std::to_string(c.AsInteger(columns_[k]));
  };

  m->LogID = integer(cLogID);
  m->FunctionID = integer(cFunctionID);
  m->ClinicID = integer(cClinicID);
  m->PatID = id(cPatientID);
  m->PatLink = Text(cPatientLink);
  m->ImgID = id(cImageID);
  m->ImgVNum = integer(cImgVNum);
  m->Text = Text(cLogMessage);
  m->Parameters = Text(cLogParameters);
  // NULL gives lrNone, 1 gives lrTrue, and any other value gives lrFalse.
  m->LogResult = c.IsNull(columns_[cLogResult]) ? TDbLogMessage::lrNone
                 : integer(cLogResult) == 1     ? TDbLogMessage::lrTrue
                                                : TDbLogMessage::lrFalse;
  m->ErrorText = Text(cErrorText);
  m->Version = Text(cOvVersion);
  m->Source = integer(cLogSource);
  m->UserName = Text(cUserName);
  m->ComputerName = Text(cComputerName);
  m->ClientName = Text(cClientName);
  m->LinkUser = Text(cLinkUser);
  m->LocationName = Text(cLocationName);
  m->TimeStamp = c.AsDateTime(columns_[cTimeOfMessage]);
  // Unsigned 32 bits, whether the column is BIGINT or INTEGER.
  m->ProcID = static_cast<uint32_t>(c.AsInteger(columns_[cProcID]));
}
