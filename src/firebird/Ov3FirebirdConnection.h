#pragma once
// The database kind "Firebird": the suite's Firebird database, schema version "1.1". Log
// messages are read from "V_SELECTLOGMESSAGES", written through "P_INSERTLOGMESSAGE" and
// deleted from "LOGMESSAGE"; each operation needs only its own rights.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "firebird/FirebirdDbConnectionBase.h"
#include "logmodel/LogRights.h"
#include "logmodel/V3DbLogConnection.h"
#include "logmodel/V3DbLogGroupInsert.h"

class TSettingsObjectFactory;
class TSettingsObjectFactoryList;
class TFirebirdLogInsert;

class TOv3FirebirdConnection : public TFirebirdDbConnectionBase,
                               public IV3DbLogConnection,
                               public IV3DbLogGroupInsert {
 public:
  explicit TOv3FirebirdConnection(TSettingsObjectDependencies* dependencies);
  ~TOv3FirebirdConnection() noexcept(false) override;

  int32_t QueryInterface(const TGUID& iid, void** obj) override;

  // The base's steps, then the default login: user "Orvanta" when none is set, the default
  // password of the settings when no password is set.
  void SettingsChanged() override;
  // Reads the stored version and fails when this program cannot work with it.
  void CheckDbVersion(std::string& version) override;
  // The stored version, empty when there is none; in a transaction level of its own.
  void GetDbVersion(std::string& version);
  // Patients are identified by their patient link.
  bool UsesPatientLink() override { return true; }

  void InsertMessage(const TDbLogMessage& message) override;
  TIntf<IV3DbDataSet> SelectMessages(const TDbSelectFilters* filters, int32_t maxCount,
                                     TSelectEnd end = TSelectEnd::Earliest) override;
  // Deletes the messages in [startTime, endTime); a bound of 0 is open.
  void DeleteMessages(TDateTime startTime, TDateTime endTime) override;
  // Many messages per round trip, in a level of their own inside the caller's.
  std::vector<TRefusal> InsertMessages(const std::vector<const TDbLogMessage*>& messages) override;

  // What the login may do with the log, found at its first need on this connection: writing
  // and deleting raise when the login may not do them.
  const TLogRights& LogRights();

 private:
  void FindLogRights();
  // What the kind reads of the database's catalogue, once per attachment.
  struct TSchema;
  TSchema& Schema();

  std::unique_ptr<TSchema> schema_;
  TLogRights rights_;
  bool rightsKnown_ = false;
};

inline constexpr const char* Ov3FirebirdTypeID = "Ov3Firebird";
inline constexpr const char* FirebirdRequiredDbVersion = "1.1";
inline constexpr const char* FirebirdDefaultUser = "Orvanta";

// Registers the kind under "Ov3Firebird" with the caption "Firebird (DB version 1.1)";
// frameClass may be empty (the command line has no frames).
TSettingsObjectFactory* RegisterFirebirdKind(TSettingsObjectFactoryList& list,
                                             const TObjectSettingsFrameClass& frameClass = {});
