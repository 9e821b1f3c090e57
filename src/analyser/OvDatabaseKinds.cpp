#include "analyser/OvDatabaseKinds.h"

#include "core/KrnError.h"
#include "core/KrnFormat.h"
#include "logfiles/OvLogFilesConnection.h"
#include "logmodel/OvDbConnection.h"
#include "sqlserver/Ov3MsSqlDacConnection.h"

namespace {

// A stand-in for the Firebird kind until its connection is built in.
class TUnavailableSettings : public TObjectSettings {
 public:
  using TObjectSettings::TObjectSettings;
  void LoadFromStorage(ISettingsStorage&) override {}
  void SaveToStorage(ISettingsStorage&) override {}
};

class TUnavailableConnection : public TOvDbConnection {
 public:
  using TOvDbConnection::TOvDbConnection;
  bool IsConnected() override { return false; }
  void SetActive(bool active) override {
    if (active) RaiseError("This database kind is not available in this build");
  }
  void CheckDbVersion(std::string& version) override { version.clear(); }
  bool UsesPatientLink() override { return false; }
};

}  // namespace

TSettingsObjectFactory* RegisterDatabaseKinds(TSettingsObjectFactoryList& list,
                                              const TDatabaseKindFrames& frames) {
  RegisterSqlServerKind(list, frames.SqlServer);
  list.RegisterFactory("Ov3Firebird", Format("Firebird (DB version %s)", {"1.1"}),
                       ObjectClassOf<TUnavailableConnection>(),
                       SettingsClassOf<TUnavailableSettings>(), frames.Firebird);
  return RegisterLogFilesKind(list, frames.LogFiles);
}
