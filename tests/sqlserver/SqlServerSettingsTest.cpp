/*
 * Tests the SQL Server settings kind: its defaults and summary, loading and saving through an
 * in-memory storage, migration of a clear password to the enciphered key, building and quoting the
 * FreeTDS connection string, the encryption and time-limit keys, and how the authentication mode
 * is inferred. Before each test, the fixture registers the kind in a factory list that already
 * holds a fake language object, and each record comes from that factory. Round trips save with one
 * record and load into a fresh one, so only stored values carry over.
 */
#include <gtest/gtest.h>

#include "core/KrnCipher.h"
#include "settings/KrnMemStorage.h"
#include "sqlserver/Ov3MsSqlDacConnection.h"
#include "sqlserver/SqlServerDacDb.h"
#include "sqlserver/SqlServerSettings.h"
#include "sqlserver/SqlServerTestSupport.h"

namespace {

class SqlServerSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    list.AddDependency("TKrnLangIntf", lang.get(), false);
    factory = RegisterSqlServerKind(list);
  }
  // Returns null if the factory's record is not a TSqlServerSettings; KindAndDefaults checks for
  // that.
  std::unique_ptr<TSqlServerSettings> NewRecord() {
    return std::unique_ptr<TSqlServerSettings>(
        dynamic_cast<TSqlServerSettings*>(factory->CreateSettings().release()));
  }
  // Declared before the list, so it is destroyed after it and outlives the list's pointer to it.
  std::unique_ptr<TFakeLang> lang = std::make_unique<TFakeLang>();
  TSettingsObjectFactoryList list{"test"};
  TSettingsObjectFactory* factory = nullptr;
};

}  // namespace

TEST_F(SqlServerSettings, KindAndDefaults) {
  EXPECT_EQ(factory->TypeID(), "Ov3DbSqlServer");
  EXPECT_EQ(factory->Caption(), "MsSQL (DB version 6.0)");
  auto rec = NewRecord();
  ASSERT_TRUE(rec);
  EXPECT_TRUE(dynamic_cast<TOv3MsSqlDacSettings*>(rec.get()));
  EXPECT_EQ(rec->Section, "SqlServerDac");
  EXPECT_EQ(rec->Port, 1433);
  EXPECT_TRUE(rec->UseIntegratedSecurity);
  EXPECT_EQ(rec->DataSource, "");
  EXPECT_EQ(rec->Password, "");
  EXPECT_EQ(rec->CipherKey, SqlServerDefaultCipherKey);
  EXPECT_EQ(std::string(SqlServerDefaultCipherKey).size(), 38u);
  // The summary stays empty until both DataSource and InitialCatalog are set, then reads "source,
  // catalog".
  EXPECT_EQ(rec->GetSummary(), "");
  rec->DataSource = "db01\\IMAGING";
  EXPECT_EQ(rec->GetSummary(), "");
  rec->InitialCatalog = "Imaging";
  EXPECT_EQ(rec->GetSummary(), "db01\\IMAGING, Imaging");
  rec->DataSource.clear();
  EXPECT_EQ(rec->GetSummary(), "");
}

TEST_F(SqlServerSettings, ClearPasswordIsMigratedToTheEncipheredKey) {
  TIntf<ISettingsStorage> store(KrnNew<TMemStorage>());
  store->WriteString("SqlServerDac", "DataSource", "db01");
  store->WriteString("SqlServerDac", "InitialCatalog", "Imaging");
  store->WriteInteger("SqlServerDac", "Port", 1500);
  store->WriteString("SqlServerDac", "UserName", "reader");
  // Holds ";" and "}" so the round trip shows the password is stored without connection-string
  // quoting.
  store->WriteString("SqlServerDac", "Password", "clear;}pw");
  store->WriteBool("SqlServerDac", "UseIntegratedSecurity", false);
  auto rec = NewRecord();
  rec->LoadFromStorage(*store);
  EXPECT_EQ(rec->Password, "clear;}pw");
  EXPECT_EQ(rec->Port, 1500);
  EXPECT_EQ(rec->UserName, "reader");
  EXPECT_FALSE(rec->UseIntegratedSecurity);

  // Saving drops the clear Password key and writes PasswordEnc under the default key, and the
  // clear text does not appear inside it.
  rec->SaveToStorage(*store);
  EXPECT_FALSE(store->ValueExists("SqlServerDac", "Password"));
  std::string enc = store->ReadString("SqlServerDac", "PasswordEnc", "");
  EXPECT_EQ(DecryptPassword(enc, SqlServerDefaultCipherKey), "clear;}pw");
  EXPECT_EQ(enc.find("clear"), std::string::npos);
  // The built-in key text is never written.
  EXPECT_FALSE(store->ValueExists("SqlServerDac", "CipherKey"));

  // A clear one written by hand after the save is the newer: it wins, as for Firebird.
  store->WriteString("SqlServerDac", "Password", "other");
  auto back = NewRecord();
  back->LoadFromStorage(*store);
  EXPECT_EQ(back->Password, "other");
  EXPECT_EQ(back->DataSource, "db01");
}

TEST_F(SqlServerSettings, OwnKeyTextAndMissingPasswords) {
  TIntf<ISettingsStorage> store(KrnNew<TMemStorage>());
  auto rec = NewRecord();
  rec->LoadFromStorage(*store);
  EXPECT_EQ(rec->Password, "");
  // A key text set by hand in the file is used and never written by the program.
  store->WriteString("SqlServerDac", "CipherKey", "{00000000-0000-0000-0000-000000000001}");
  rec->LoadFromStorage(*store);
  EXPECT_EQ(rec->CipherKey, "{00000000-0000-0000-0000-000000000001}");
  rec->Password = "pw";
  TIntf<ISettingsStorage> saved(KrnNew<TMemStorage>());
  rec->SaveToStorage(*saved);
  EXPECT_FALSE(saved->ValueExists("SqlServerDac", "CipherKey"));
  rec->SaveToStorage(*store);
  auto back = NewRecord();
  back->LoadFromStorage(*store);
  EXPECT_EQ(back->Password, "pw");
  // A value that is not one of ours leaves the password empty instead of failing the load.
  store->WriteString("SqlServerDac", "PasswordEnc", "bm90IG91cnM=");
  back->LoadFromStorage(*store);
  EXPECT_EQ(back->Password, "");
}

TEST(SqlServerConnectionString, PortAndProtocolAreAlwaysGiven) {
  TSettingsObjectFactoryList list{"test"};
  TFakeLang lang;
  list.AddDependency("TKrnLangIntf", &lang, false);
  auto* factory = RegisterSqlServerKind(list);
  auto owned = factory->CreateSettings();
  auto& s = dynamic_cast<TSqlServerSettings&>(*owned);
  s.InitialCatalog = "Imaging";
  s.UserName = "reader";
  s.Password = "pw";
  s.UseIntegratedSecurity = false;
  struct Case {
    const char* dataSource;
    int port;
    const char* expected;
  } cases[] = {
      // The default port goes out too: FreeTDS has no default of its own.
      {"db01", 1433, ";SERVER=db01;PORT=1433;DATABASE="},
      {"db01\\IMAGING", 1500, ";SERVER=db01\\IMAGING;PORT=1500;DATABASE="},
  };
  for (const auto& c : cases) {
    s.DataSource = c.dataSource;
    s.Port = c.port;
    std::string text = SqlServerConnectionString(s, ResolveSqlServerTarget(s));
    EXPECT_NE(text.find(c.expected), std::string::npos) << text;
    // rfind at position 0 tests for a prefix: the driver comes first.
    EXPECT_EQ(text.rfind("DRIVER=FreeTDS;", 0), 0u) << text;
    // Defaults appear here: Encryption=request, and QueryTimeout 60 becomes Timeout=60.
    EXPECT_NE(text.find(";TDS_Version=7.4;ClientCharset=UTF-8;APP=Orvanta Log Analyser;"
                        "Encryption=request;Timeout=60;"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("Trusted_Connection"), std::string::npos) << text;
  }
  s.DataSource = "db01";
  s.Port = 1433;
  s.Password = "a;b}c";
  s.Encryption = "Require";
  // With QueryTimeout 0, no Timeout key is written; the expected text ends at Encryption, which is
  // lowercased from "Require".
  s.QueryTimeout = 0;
  // A third argument replaces FreeTDS as the driver; PWD={a;b}c} shows the FreeTDS quoting, which
  // does not double "}".
  EXPECT_EQ(SqlServerConnectionString(s, ResolveSqlServerTarget(s), "/usr/lib/odbc/libtdsodbc.so"),
            "DRIVER=/usr/lib/odbc/libtdsodbc.so;SERVER=db01;PORT=1433;DATABASE=Imaging;UID=reader;"
            "PWD={a;b}c};TDS_Version=7.4;ClientCharset=UTF-8;APP=Orvanta Log Analyser;"
            "Encryption=require;");
  // Shown texts never carry the password; integrated security still hands over the login.
  s.UseIntegratedSecurity = true;
  // The fourth argument gives the shown form, with PWD=***, while integrated security still sends
  // UID and PWD and adds Trusted_Connection=Yes.
  std::string text =
      SqlServerConnectionString(s, ResolveSqlServerTarget(s), SqlServerOdbcDriver, true);
  EXPECT_EQ(text.find("a;b}c"), std::string::npos);
  EXPECT_NE(text.find("UID=reader;PWD=***;Trusted_Connection=Yes;"), std::string::npos) << text;
  // "x};y" cannot be quoted, since "};" would end the braced value. The error names the "};"
  // sequence and never the password.
  s.Password = "x};y";
  auto make = [&] { SqlServerConnectionString(s, ResolveSqlServerTarget(s)); };
  EXPECT_NE(ErrorOf(make).find("\"};\""), std::string::npos);
  EXPECT_EQ(ErrorOf(make).find("x};y"), std::string::npos);
}

// Values with ";" or "}", a leading "{" or a leading space get braces. Only the ODBC form doubles
// "}": "a}b" becomes "{a}b}" for FreeTDS and "{a}}b}" for ODBC. An empty value stays empty.
TEST(SqlServerConnectionString, ValueQuoting) {
  struct Case {
    const char* value;
    const char* freeTds;
    const char* odbc;
  } cases[] = {
      {"plain", "plain", "plain"}, {"", "", ""},           {"a;b", "{a;b}", "{a;b}"},
      {"a}b", "{a}b}", "{a}}b}"},  {"{x", "{{x}", "{{x}"}, {" lead", "{ lead}", "{ lead}"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OdbcConnectionValue(c.value), c.freeTds) << c.value;
    EXPECT_EQ(OdbcConnectionValue(c.value, true), c.odbc) << c.value;
  }
}

TEST_F(SqlServerSettings, EncryptionAndTimeLimitKeys) {
  TIntf<ISettingsStorage> store(KrnNew<TMemStorage>());
  auto rec = NewRecord();
  // Loading an empty storage yields the defaults of every key.
  rec->LoadFromStorage(*store);
  // Defaults that reach a stock server: encryption when offered, its certificate unchecked.
  EXPECT_EQ(rec->Encryption, "request");
  EXPECT_TRUE(rec->TrustServerCertificate);
  EXPECT_EQ(rec->CAFile, "");
  EXPECT_EQ(rec->LoginTimeout, 15);
  EXPECT_EQ(rec->QueryTimeout, 60);

  rec->Encryption = "require";
  rec->TrustServerCertificate = false;
  rec->CAFile = "/etc/ssl/clinic-ca.pem";
  rec->LoginTimeout = 5;
  rec->QueryTimeout = 0;
  rec->SaveToStorage(*store);
  std::vector<std::string> lines;
  store->ReadSectionValues("SqlServerDac", lines);
  // The five keys are the last five lines, in this order; this needs at least five lines in the
  // section.
  EXPECT_EQ(std::vector<std::string>(lines.end() - 5, lines.end()),
            (std::vector<std::string>{"Encryption=require", "TrustServerCertificate=0",
                                      "CAFile=/etc/ssl/clinic-ca.pem", "LoginTimeout=5",
                                      "QueryTimeout=0"}));
  auto back = NewRecord();
  back->LoadFromStorage(*store);
  EXPECT_EQ(back->Encryption, "require");
  EXPECT_FALSE(back->TrustServerCertificate);
  EXPECT_EQ(back->CAFile, "/etc/ssl/clinic-ca.pem");
  EXPECT_EQ(back->LoginTimeout, 5);
  EXPECT_EQ(back->QueryTimeout, 0);
}

// With no UseIntegratedSecurity key, a UserName means a SQL login: ("reader", none) gives false
// and (none, none) gives true. An explicit key decides even against a UserName.
TEST_F(SqlServerSettings, AFileWithALoginButNoAuthenticationKeyMeansTheLogin) {
  struct Case {
    const char* userName;
    const char* integrated;  // nullptr: no key
    bool expected;
  } cases[] = {
      {nullptr, nullptr, true},
      {"reader", nullptr, false},
      {"reader", "1", true},
      {nullptr, "0", false},
  };
  for (const auto& c : cases) {
    TIntf<ISettingsStorage> store(KrnNew<TMemStorage>());
    if (c.userName) store->WriteString("SqlServerDac", "UserName", c.userName);
    if (c.integrated) store->WriteString("SqlServerDac", "UseIntegratedSecurity", c.integrated);
    auto rec = NewRecord();
    rec->LoadFromStorage(*store);
    EXPECT_EQ(rec->UseIntegratedSecurity, c.expected)
        << (c.userName ? c.userName : "-") << " " << (c.integrated ? c.integrated : "-");
  }
}
