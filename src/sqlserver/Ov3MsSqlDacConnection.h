#pragma once
// The database kind "MsSQL": the imaging suite's SQL Server database of schema version 6.0,
// opened with a permission and a version check, serving the log interface.

#include <cstdint>
#include <string>
#include <vector>

#include "logmodel/LogRights.h"
#include "logmodel/V3DbLogConnection.h"
#include "logmodel/V3DbLogGroupInsert.h"
#include "sqlserver/OvSqlServerDacConnectionBase.h"

class TSettingsObjectFactory;
class TSettingsObjectFactoryList;

class TOv3MsSqlDacConnection : public TOvSqlServerDacConnectionBase,
                               public IV3DbLogConnection,
                               public IV3DbLogGroupInsert {
 public:
  explicit TOv3MsSqlDacConnection(TSettingsObjectDependencies* dependencies);
  ~TOv3MsSqlDacConnection() noexcept(false) override;

  int32_t QueryInterface(const TGUID& iid, void** obj) override;

  // Connecting also finds the login's rights on the log, and closes again when it may not
  // read it; writing and deleting raise then when the login may not do them.
  void SetActive(bool active) override;
  void CheckDbVersion(std::string& version) override;
  bool UsesPatientLink() override { return false; }
  // The stored version, empty when there is none.
  void GetDbVersion(std::string& version);

  // Through a statement the connection keeps prepared; no transaction of its own.
  void InsertMessage(const TDbLogMessage& message) override;
  // Many messages per request, in the connection's current transaction.
  std::vector<TRefusal> InsertMessages(const std::vector<const TDbLogMessage*>& messages) override;
  TIntf<IV3DbDataSet> SelectMessages(const TDbSelectFilters* filters, int32_t maxCount,
                                     TSelectEnd end = TSelectEnd::Earliest) override;
  // Deletes the messages in [startTime, endTime); a bound of 0 is open.
  void DeleteMessages(TDateTime startTime, TDateTime endTime) override;

  // What the login may do with the log, found when connecting.
  const TLogRights& LogRights() const { return rights_; }

 private:
  void CheckPermissions();
  void FindLogRights();

  TLogRights rights_;
};

inline constexpr const char* Ov3DbSqlServerTypeID = "Ov3DbSqlServer";
inline constexpr const char* SqlServerRequiredDbVersion = "6.0";

// "MsSQL (DB version 6.0)".
std::string SqlServerKindCaption();

// Registers the kind; frameClass may be empty (the command line has no frames).
TSettingsObjectFactory* RegisterSqlServerKind(TSettingsObjectFactoryList& list,
                                              const TObjectSettingsFrameClass& frameClass = {});

// What the connection test of the settings frame reports.
struct TSqlServerTestResult {
  // False when the login may not read the clinical tables (a log viewer's login).
  bool Counted = false;
  int32_t Patients = 0;
  int32_t Images = 0;
  std::string DataFolder;
  // Which operations on the log the login may do (LogRightsText).
  std::string Rights;
};

inline constexpr const char* STestedWithoutCounts =
    "The database connection tested successfully. This login may not count patients and images.";

// Runs the counts (where the login may) and the data-file query of the connection test on an
// activated connection.
TSqlServerTestResult TestConnection(TOv3MsSqlDacConnection& connection);
