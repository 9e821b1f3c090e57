/*
 * Checks the base database connection through kinds whose open and version check are scripted. It
 * covers activation checking and logging the version, closing after a failed check, interface
 * lookup, resolving dependencies at construction, the basic core's registry and teardown, and the
 * Abstract Error from operations a kind leaves out. The fixture registers a fake language as
 * TKrnLangIntf and installs an application core whose log records lines. TearDown removes the core
 * so that later tests see none.
 */
#include "logmodel/OvDbConnection.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/KrnApp.h"
#include "core/KrnError.h"
#include "logmodel/OrvantaBasicCore.h"
#include "logmodel/V3DbLogConnection.h"
#include "support/TestDoubles.h"

namespace {

// A kind whose open and version check can be scripted.
class TFakeConnection : public TOvDbConnection, public IV3DbLogConnection {
 public:
  using TOvDbConnection::TOvDbConnection;
  // Answers only for IV3DbLogConnection, so lookups of other interfaces fail.
  int32_t QueryInterface(const TGUID& iid, void** obj) override {
    return QueryInterfaceOf<IV3DbLogConnection>(this, iid, obj);
  }
  bool IsConnected() override { return open; }
  void SetActive(bool on) override { open = on; }
  // Counts each check. It throws versionError when that is set, and otherwise reports version
  // "6.0".
  void CheckDbVersion(std::string& version) override {
    ++versionChecks;
    if (!versionError.empty()) throw EKrnError(versionError);
    version = "6.0";
  }
  bool UsesPatientLink() override { return false; }
  void InsertMessage(const TDbLogMessage&) override {}
  TIntf<IV3DbDataSet> SelectMessages(const TDbSelectFilters*, int32_t, TSelectEnd) override {
    return {};
  }
  void DeleteMessages(TDateTime, TDateTime) override {}

  // What IsConnected reports, set only through SetActive.
  bool open = false;
  int versionChecks = 0;
  // Empty means the version check succeeds.
  std::string versionError;
};

class OvDbConnection : public ::testing::Test {
 protected:
  void SetUp() override {
    // Connections read TKrnLangIntf from these dependencies when constructed, so each test can
    // build one with &deps.
    deps.Add("TKrnLangIntf", lang.get(), false);
    // A direct pointer is kept for reading the recorded lines, while the core gets the same object
    // as its application log.
    log = KrnNew<TRecordingLog>();
    core.ApplicationLog = TIntf<IApplicationLog>(log);
    SetApplicationCore(&core);
  }
  void TearDown() override { SetApplicationCore(nullptr); }
  // TObject members would make the fixture's destructor throwing; hold them by pointer.
  std::unique_ptr<TFakeLang> lang = std::make_unique<TFakeLang>();
  TSettingsObjectDependencies deps;
  TApplicationBaseCore core{nullptr, false};
  TRecordingLog* log = nullptr;
};

}  // namespace

// Connections are not reference counted, so unique_ptr owns each one.
TEST_F(OvDbConnection, ActivateChecksTheVersionAndLogsIt) {
  std::unique_ptr<TFakeConnection> c(KrnNew<TFakeConnection>(&deps));
  EXPECT_EQ(c->Lang, lang.get());
  EXPECT_TRUE(c->CheckVersionOnActivate);
  EXPECT_FALSE(c->RefCounted());
  c->Activate(true);
  EXPECT_TRUE(c->IsConnected());
  // Activating logs "DbVersion: " followed by the version the check returned.
  EXPECT_EQ(log->lines, std::vector<std::string>{"DbVersion: 6.0"});
  c->Activate(false);
  EXPECT_FALSE(c->IsConnected());
  EXPECT_EQ(c->versionChecks, 1);  // closing never checks
}

TEST_F(OvDbConnection, FailedVersionCheckClosesAgain) {
  std::unique_ptr<TFakeConnection> c(KrnNew<TFakeConnection>(&deps));
  c->versionError = "Please update the database";
  try {
    // A failed check leaves the connection closed, and its error passes out unchanged.
    c->Activate(true);
    FAIL();
  } catch (const EKrnError& e) {
    EXPECT_STREQ(e.what(), "Please update the database");
  }
  EXPECT_FALSE(c->IsConnected());
}

TEST_F(OvDbConnection, InterfacesSummaryAndDependencies) {
  std::unique_ptr<TFakeConnection> c(KrnNew<TFakeConnection>(&deps));
  EXPECT_TRUE(c->GetInterface<IV3DbLogConnection>());
  // p starts non-null so the test can see that a failed lookup clears it.
  void* p = reinterpret_cast<void*>(1);
  EXPECT_FALSE(c->GetInterface(IApplicationLog::IID, &p));
  EXPECT_EQ(p, nullptr);
  // summary starts non-empty to show that GetSummary replaces the text; the base gives an empty
  // one.
  std::string summary = "x";
  c->GetSummary(summary);
  EXPECT_EQ(summary, "");

  // Construction resolves TKrnLangIntf and throws when it is missing, or when it is registered
  // with an object that is not a language.
  TSettingsObjectDependencies empty;
  try {
    std::unique_ptr<TFakeConnection> bad(KrnNew<TFakeConnection>(&empty));
    FAIL();
  } catch (const EKrnError& e) {
    EXPECT_STREQ(e.what(), "Settings object dependency 'TKrnLangIntf' not defined");
  }
  TSettingsObjectDependencies wrong;
  TDbLogMessage notALanguage;
  wrong.Add("TKrnLangIntf", &notALanguage, false);
  EXPECT_THROW(std::unique_ptr<TFakeConnection>(KrnNew<TFakeConnection>(&wrong)), EKrnError);
}

TEST_F(OvDbConnection, BasicCoreOwnsTheRegistryOfKinds) {
  {
    TOrvantaBasicCore basic(lang.get(), {});
    EXPECT_EQ(basic.Factories().Name(), "Orvanta Database");
    EXPECT_EQ(basic.Factories().Dependencies()->Count(), 1);
    // The language is registered as the single dependency, and a lookup by the lowercase name
    // still finds it.
    EXPECT_EQ(basic.Factories().Dependencies()->Find("tkrnlangintf", true), lang.get());
    EXPECT_FALSE(basic.ProgramFolder.empty());
    EXPECT_EQ(basic.State, 0);
  }
  EXPECT_TRUE(log->lines.empty());  // nothing held, nothing reported
}

TEST_F(OvDbConnection, BasicCoreTeardownReportsAndGoesOn) {
  // Without an application log, teardown errors go to the message dialog, which the hook collects.
  core.ApplicationLog = nullptr;
  std::vector<std::string> errors;
  SetMessageDialogHook(
      [&](const std::string& t, TMsgDlgType, uint32_t, int) { errors.push_back(t); });
  struct TFailingClose : TFakeConnection {
    using TFakeConnection::TFakeConnection;
    void SetActive(bool on) override {
      if (!on) throw EKrnError("lost");
      open = on;
    }
  };
  {
    TOrvantaBasicCore basic(lang.get(), {});
    // The core is given a connection whose close throws and a nonzero State. Destroying it must
    // report the error with the "Error disconnecting database: " prefix and finish without
    // throwing.
    basic.Connection = KrnNew<TFailingClose>(&deps);
    basic.State = 3;
  }
  // Cleared so that no later dialog calls into a hook capturing this test's locals.
  SetMessageDialogHook(nullptr);
  EXPECT_EQ(errors, std::vector<std::string>{"Error disconnecting database: lost"});
}

TEST_F(OvDbConnection, OperationsAKindLeavesOutFailWithTheAbstractError) {
  // A kind that supplies nothing of its own.
  struct TBareConnection : TOvDbConnection {
    using TOvDbConnection::TOvDbConnection;
  };
  std::unique_ptr<TBareConnection> c(KrnNew<TBareConnection>(&deps));
  std::string version;
  // Each mandatory operation throws "Abstract Error" when a kind does not override it, Activate
  // included.
  EXPECT_EQ(ErrorOf([&] { c->IsConnected(); }), "Abstract Error");
  EXPECT_EQ(ErrorOf([&] { c->Activate(true); }), "Abstract Error");
  EXPECT_EQ(ErrorOf([&] { c->CheckDbVersion(version); }), "Abstract Error");
  EXPECT_EQ(ErrorOf([&] { c->UsesPatientLink(); }), "Abstract Error");
  EXPECT_FALSE(c->InTransaction());  // the optional ones have their base behaviour
  EXPECT_NO_THROW(c->StartTransaction("x"));
}
