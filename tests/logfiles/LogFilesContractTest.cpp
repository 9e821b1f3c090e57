// The contract of the database kinds (contract/LogKindContract.h) for a log-files folder.

#include "contract/LogKindContract.h"
#include "core/KrnDateUtils.h"
#include "core/KrnFormat.h"
#include "logfiles/OvLogFilesConnection.h"
#include "settings/KrnMemStorage.h"
#include "support/TempDir.h"

namespace {

// A connection on an empty folder of its own, one file per computer.
class LogFilesKind : public ::testing::Test {
 protected:
  static constexpr bool kAssignsLogID = false;
  static constexpr bool kKeepsClient = false;
  static constexpr bool kClinicZeroIsAny = false;
  static constexpr bool kInTimeOrder = false;
  static constexpr bool kKeepsMilliseconds = false;

  void SetUp() override {
    SetRegionalSettings(TFormatSettings::Iso());
    list.AddDependency("TKrnLangIntf", lang.get(), false);
    factory = RegisterLogFilesKind(list);
    TIntf<ISettingsStorage> store(KrnNew<TMemStorage>());
    store->WriteString("LogFiles", "LogFilesRoot", dir.str());
    store->WriteString("LogFiles", "FnFormat", "\\[%COMPUTERNAME%\\].log");
    connection.reset(
        CheckedCast<TOvLogFilesConnection>(factory->CreateObjectFromStorage(*store).release()));
    connection->Activate(true);
  }
  IV3DbLogConnection& Log() { return *connection; }
  // A log line holds whole seconds, and no number of its own, image version, patient link,
  // client or place.
  static TDbLogMessage Kept(TDbLogMessage m) {
    int y, mo, d, h, mi, s, ms;
    DecodeDate(m.TimeStamp, y, mo, d);
    DecodeTime(m.TimeStamp, h, mi, s, ms);
    m.TimeStamp = ComposeDateTime(EncodeDate(y, mo, d), EncodeTime(h, mi, s, 0));
    m.ImgVNum = 0;
    m.PatLink.clear();
    m.ClientName.clear();
    m.LocationName.clear();
    return m;
  }

  TempDir dir;
  std::unique_ptr<TFakeLang> lang = std::make_unique<TFakeLang>();
  TSettingsObjectFactoryList list{"test"};
  TSettingsObjectFactory* factory = nullptr;
  std::unique_ptr<TOvLogFilesConnection> connection;
};

}  // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(LogFilesContract, LogKindContract, LogFilesKind);
