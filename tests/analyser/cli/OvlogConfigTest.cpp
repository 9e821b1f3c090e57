// ovlog config: a kind's keys set through its settings record, passwords from standard input
// stored enciphered, never shown.

#include <gtest/gtest.h>

#include "core/KrnCipher.h"
#include "firebird/FirebirdDbSettings.h"
#include "settings/KrnIniFileStorage.h"
#include "sqlserver/SqlServerSettings.h"
#include "support/OvlogChecks.h"
#include "support/OvlogRunner.h"
#include "support/TempDir.h"

namespace {

class OvlogConfig : public ::testing::Test {
 protected:
  std::string Key(const std::string& section, const std::string& key) {
    return KrnNewIntf<ISettingsStorage, TIniFileStorage>(cfg, false, false)
        ->ReadString(section, key, "(none)");
  }
  TempDir dir;
  std::string cfg = dir / "DbCfg.ini";
};

}  // namespace

TEST_F(OvlogConfig, SetsKeysAndAnEncipheredPasswordAndPrintsTheSummary) {
  // Other sections and the kind's hand-set keys stay as they are.
  dir.Write("DbCfg.ini",
            "[LogFiles]\nLogFilesRoot=/logs\n\n[FirebirdDb]\nServer=old\nCipherKey={00000000-"
            "1111-2222-3333-444444444444}\nPassword=clear-old\n");
  Outcome r = Ovlog(
      {"config", "--db-config", cfg, "--type", "Ov3Firebird", "--set", "Server=db01/30500", "--set",
       "dbfilename=/srv/ORVANTA.FDB", "--set", "ConnectTimeout=30", "--password-stdin"},
      "N3w secret\r\nnot read\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Server db01/30500 (/srv/ORVANTA.FDB)\n");
  EXPECT_EQ(r.err, "");
  const std::string file = dir.Read("DbCfg.ini");
  EXPECT_EQ(file.find("N3w secret"), std::string::npos) << file;
  EXPECT_EQ(file.find("clear-old"), std::string::npos) << file;
  EXPECT_EQ(Key("FirebirdDb", "Password"), "(none)");
  EXPECT_EQ(Key("FirebirdDb", "DbFilename"), "/srv/ORVANTA.FDB");
  EXPECT_EQ(Key("FirebirdDb", "ConnectTimeout"), "30");
  EXPECT_EQ(Key("LogFiles", "LogFilesRoot"), "/logs");
  const std::string key = Key("FirebirdDb", "CipherKey");
  EXPECT_EQ(key, "{00000000-1111-2222-3333-444444444444}");
  EXPECT_EQ(DecryptPassword(Key("FirebirdDb", "PasswordEnc"), key), "N3w secret");

  // Without --password-stdin the stored password stays.
  r = Ovlog({"config", "--db-config", cfg, "--type", "Ov3Firebird", "--set", "User=reader"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(DecryptPassword(Key("FirebirdDb", "PasswordEnc"), key), "N3w secret");
  EXPECT_EQ(Key("FirebirdDb", "User"), "reader");
}

TEST_F(OvlogConfig, EveryKindThatStoresAPasswordTakesItFromStandardInput) {
  dir.Write("DbCfg.ini", "[SqlServerDac]\nDataSource=db02\nInitialCatalog=Imaging\n");
  Outcome r = Ovlog({"config", "--db-config", cfg, "--type", "Ov3DbSqlServer", "--set",
                     "UseIntegratedSecurity=0", "--password-stdin"},
                    "sql pw\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "db02, Imaging\n");
  EXPECT_EQ(dir.Read("DbCfg.ini").find("sql pw"), std::string::npos);
  EXPECT_EQ(DecryptPassword(Key("SqlServerDac", "PasswordEnc"), SqlServerDefaultCipherKey),
            "sql pw");
  EXPECT_EQ(Key("SqlServerDac", "UseIntegratedSecurity"), "0");
  // A second password replaces the first, whichever form that was stored in.
  r = Ovlog({"config", "--db-config", cfg, "--type", "Ov3DbSqlServer", "--password-stdin"},
            "second\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(dir.Read("DbCfg.ini").find("second"), std::string::npos);
  EXPECT_EQ(DecryptPassword(Key("SqlServerDac", "PasswordEnc"), SqlServerDefaultCipherKey),
            "second");

  Outcome none =
      Ovlog({"config", "--db-config", cfg, "--type", "OvLogFiles", "--password-stdin"}, "x\n");
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(LastLine(none.err), "The kind OvLogFiles stores no password");
}

TEST_F(OvlogConfig, RefusesUnknownKeysAndPasswordsOnTheCommandLine) {
  dir.Write("DbCfg.ini", "[FirebirdDb]\nServer=db01\n");
  const std::string before = dir.Read("DbCfg.ini");
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* lastLine;  // null: the usage
  };
  for (const Case& k :
       {Case{{"--set", "Bogus=1"},
             1,
             "Unknown key Bogus; the keys of this kind are: ClientDllFn, ConnectTimeout, "
             "DbFilename, LockTimeout, Server, User"},
        Case{{"--set", "Password=visible"}, 2, nullptr},
        Case{{"--set", "PasswordEnc=abc"}, 2, nullptr}, Case{{"--set", "Server"}, 2, nullptr},
        Case{{"--type", "Nothing"}, 1, "Unknown database type: Nothing"}}) {
    std::vector<std::string> args = {"config", "--db-config", cfg, "--type", "Ov3Firebird"};
    args.insert(args.end(), k.args.begin(), k.args.end());
    Outcome r = Ovlog(args);
    SCOPED_TRACE(k.args[1]);
    EXPECT_EQ(r.status, k.status);
    if (k.lastLine) {
      EXPECT_EQ(LastLine(r.err), k.lastLine);
    }
    EXPECT_EQ(r.err.find("visible"), std::string::npos);
  }
  EXPECT_EQ(dir.Read("DbCfg.ini"), before);
}

TEST_F(OvlogConfig, AStoredPasswordThatCannotBeDecipheredIsAWarning) {
  for (const auto& [type, section] :
       {std::pair{"Ov3Firebird", "FirebirdDb"}, std::pair{"Ov3DbSqlServer", "SqlServerDac"}}) {
    SCOPED_TRACE(type);
    dir.Write("DbCfg.ini", std::string("[") + section + "]\nPasswordEnc=bm90IG91cnM=\n");
    Outcome r = Ovlog({"config", "--db-config", cfg, "--type", type});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, std::string("warning: ") + section +
                         ": the stored password could not be deciphered (Invalid enciphered "
                         "password); the default login is used until it is set again\n");
  }
}

TEST_F(OvlogConfig, TheAnalysersFolderGetsTheKindAsItsSelection) {
  Outcome r = Ovlog({"config", "--config", dir.str(), "--type", "Ov3Firebird", "--set",
                     "Server=db03", "--set", "DbFilename=/d.fdb"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Server db03 (/d.fdb)\n");
  EXPECT_NE(dir.Read("orvanta-log-analyser.ini").find("TypeID=Ov3Firebird"), std::string::npos);
  // Then the selected kind is the one a later command works on.
  r = Ovlog({"config", "--config", dir.str(), "--set", "User=u2"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Key("FirebirdDb", "User"), "u2");
  EXPECT_EQ(Ovlog({"config", "--config", dir / "missing"}).err,
            "Configuration folder not found: " + (dir / "missing") + "\n");
}
