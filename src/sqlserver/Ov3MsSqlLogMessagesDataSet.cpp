/*
 * Reads log messages out of an open SQL Server statement row by row, and ends the transaction
 * level the result set was given. The base result set steps the statement with Eof and Next and
 * hands each row to ReadRecord. The log-message subclass binds the column positions once, when it
 * is built, and copies each row into a TDbLogMessage. Destroying a result set closes and frees its
 * statement before committing, so a result set that owns a level keeps its connection's
 * transaction open for as long as it lives.
 */
#include "sqlserver/Ov3MsSqlLogMessagesDataSet.h"

#include <exception>

#include "core/KrnApp.h"
#include "core/KrnError.h"
#include "sqlserver/OvSqlServerDacConnectionBase.h"

TSqlServerDacDbDataSet::TSqlServerDacDbDataSet(bool ownsTransaction,
                                               std::unique_ptr<TSqlServerQuery> query,
                                               TOvSqlServerDacConnectionBase* connection)
    : OwnsTransaction(ownsTransaction), Query(std::move(query)), DbConnection(connection) {}

TSqlServerDacDbDataSet::~TSqlServerDacDbDataSet() noexcept(false) {
  // The statement goes first: the commit needs the connection free of pending rows.
  // Releasing a result set cannot raise (the last reference may go in a destructor): a failed
  // end of its transaction level is reported instead, unless another error is on its way.
  try {
    // If Close or Commit fails, control goes to the catch, and the steps after the failing one do
    // not run.
    if (Query) Query->Close();
    Query.reset();
    if (OwnsTransaction && DbConnection) DbConnection->Commit();
  } catch (const std::exception& e) {
    if (std::uncaught_exceptions() == 0) ErrorReport(e.what());
  }
}

int32_t TSqlServerDacDbDataSet::QueryInterface(const TGUID& iid, void** obj) {
  return QueryInterfaceOf<IV3DbDataSet>(this, iid, obj);
}

// FieldIndex resolves each column name once here, so Read does no name lookups per row.
TOvLogDataMsSqlFields::TOvLogDataMsSqlFields(const TSqlServerQuery& q)
    : logID_(q.FieldIndex("LogID")),
      functionID_(q.FieldIndex("FunctionID")),
      clinicID_(q.FieldIndex("ClinicID")),
      patientID_(q.FieldIndex("PatientID")),
      imageID_(q.FieldIndex("ImageID")),
      computerName_(q.FieldIndex("ComputerName")),
      userName_(q.FieldIndex("UserName")),
      clientName_(q.FieldIndex("ClientName")),
      linkUser_(q.FieldIndex("LinkUser")),
      locationName_(q.FieldIndex("LocationName")),
      version_(q.FieldIndex("Version")),
      message_(q.FieldIndex("Message")),
      parameters_(q.FieldIndex("Parameters")),
      logSource_(q.FieldIndex("LogSource")),
      procID_(q.FieldIndex("ProcID")),
      errorText_(q.FieldIndex("ErrorText")),
      timeOfMessage_(q.FieldIndex("TimeOfMessage")),
      logResult_(q.FieldIndex("LogResult")) {}

void TOvLogDataMsSqlFields::Read(const TSqlServerQuery& q, TDbLogMessage& m) const {
  m.LogID = q.AsInteger(logID_);
  m.FunctionID = q.AsInteger(functionID_);
  m.ClinicID = q.AsInteger(clinicID_);
  m.PatID = q.AsString(patientID_);
  m.ImgID = q.AsString(imageID_);
  m.ComputerName = q.AsString(computerName_);
  m.UserName = q.AsString(userName_);
  m.ClientName = q.AsString(clientName_);
  m.LinkUser = q.AsString(linkUser_);
  m.LocationName = q.AsString(locationName_);
  m.Version = q.AsString(version_);
  m.Text = q.AsString(message_);
  m.Parameters = q.AsString(parameters_);
  m.Source = q.AsInteger(logSource_);
  // ProcID is read as a signed integer and reinterpreted as unsigned, so a stored -1 becomes
  // 4294967295.
  m.ProcID = static_cast<uint32_t>(q.AsInteger(procID_));
  m.ErrorText = q.AsString(errorText_);
  m.TimeStamp = q.AsDateTime(timeOfMessage_);
  // LogResult has three values: a NULL column becomes lrNone, and otherwise the bit chooses lrTrue
  // or lrFalse.
  if (q.IsNull(logResult_))
    m.LogResult = TDbLogMessage::lrNone;
  else
    m.LogResult = q.AsBoolean(logResult_) ? TDbLogMessage::lrTrue : TDbLogMessage::lrFalse;
}

// Fields is built from *Query after the base has taken ownership of the query, because base
// classes are initialised before members. A query that lacks one of the columns makes construction
// fail here.
TOv3MsSqlLogMessagesDataSet::TOv3MsSqlLogMessagesDataSet(bool ownsTransaction,
                                                         std::unique_ptr<TSqlServerQuery> query,
                                                         TOvSqlServerDacConnectionBase* connection)
    : TSqlServerDacDbDataSet(ownsTransaction, std::move(query), connection),
      Fields(std::make_unique<TOvLogDataMsSqlFields>(*Query)) {}

void TOv3MsSqlLogMessagesDataSet::ReadRecord(TObject* target) {
  auto* m = CheckedCast<TDbLogMessage>(target);
  // CheckedCast yields null for any other type, and that raises rather than reading into the wrong
  // object.
  if (!m) RaiseInvalidCast();
  Fields->Read(*Query, *m);
}
