// ovlog config: a kind's keys set through its settings record, passwords from standard input
// stored enciphered, never shown.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <random>
#include <thread>

#include "core/KrnCipher.h"
#include "firebird/FirebirdDbSettings.h"
#include "settings/KrnIniFileStorage.h"
#include "sqlserver/SqlServerSettings.h"
#include "support/ChildProcess.h"
#include "support/OvlogChecks.h"
#include "support/OvlogRunner.h"
#include "support/ReplacementCounter.h"
#include "support/TempDir.h"

namespace {

// Fixture for every test below. Each test gets a fresh temporary folder, and cfg names the
// settings file in it, which the tests pass to ovlog with --db-config and read back with the
// helpers. cfg is built from dir, and members are initialised in declaration order, so dir must
// stay declared before cfg.
class OvlogConfig : public ::testing::Test {
 protected:
  // The password the kind reads back from the file.
  std::string Password(const std::string& type) {
    // Opens the file afresh on each call, so it sees what the last ovlog run wrote. It loads the
    // file into the kind's own settings record, so the check sees the password as the kind itself
    // loads it, whatever form it is stored in. Any type other than Ov3Firebird is read as the SQL
    // Server record.
    TIntf<ISettingsStorage> file = IniFileStore(cfg);
    if (type == "Ov3Firebird") {
      std::unique_ptr<TFirebirdDbSettings> s(NewSettings<TFirebirdDbSettings>(nullptr));
      s->LoadFromStorage(*file);
      return s->Password;
    }
    std::unique_ptr<TOv3MsSqlDacSettings> s(NewSettings<TOv3MsSqlDacSettings>(nullptr));
    s->LoadFromStorage(*file);
    return s->Password;
  }
  std::string Key(const std::string& section, const std::string& key) {
    // Raw read of one key, bypassing the kinds. "(none)" stands for an absent key, so a removed
    // key can be told from an empty one, as in the check that no plain Password key is left.
    return IniFileStore(cfg)->ReadString(section, key, "(none)");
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
  // Standard input holds a CRLF line and then a second line. Only the first line, without its
  // "\r", becomes the password, as the decipher check below shows.
  Outcome r = Ovlog(
      {"config", "--db-config", cfg, "--type", "Ov3Firebird", "--set", "Server=db01/30500", "--set",
       "dbfilename=/srv/ORVANTA.FDB", "--set", "ConnectTimeout=30", "--password-stdin"},
      "N3w secret\r\nnot read\n");
  ASSERT_EQ(r.status, 0) << r.err;
  // The Firebird summary is "Server <Server> (<DbFilename>)".
  EXPECT_EQ(r.out, "Server db01/30500 (/srv/ORVANTA.FDB)\n");
  EXPECT_EQ(r.err, "");
  const std::string file = dir.Read("DbCfg.ini");
  // Neither the new password nor the old clear one may appear anywhere in the file text.
  EXPECT_EQ(file.find("N3w secret"), std::string::npos) << file;
  EXPECT_EQ(file.find("clear-old"), std::string::npos) << file;
  EXPECT_EQ(Key("FirebirdDb", "Password"), "(none)");
  // The key was given as "dbfilename" but is read back as DbFilename, so names are matched
  // regardless of case and stored in the kind's spelling.
  EXPECT_EQ(Key("FirebirdDb", "DbFilename"), "/srv/ORVANTA.FDB");
  EXPECT_EQ(Key("FirebirdDb", "ConnectTimeout"), "30");
  EXPECT_EQ(Key("LogFiles", "LogFilesRoot"), "/logs");
  // The CipherKey already in the section is kept. Deciphering PasswordEnc with it gives back the
  // line read from standard input.
  const std::string key = Key("FirebirdDb", "CipherKey");
  EXPECT_EQ(key, "{00000000-1111-2222-3333-444444444444}");
  EXPECT_EQ(DecryptPassword(Key("FirebirdDb", "PasswordEnc"), key), "N3w secret");

  // Without --password-stdin the stored password stays.
  r = Ovlog({"config", "--db-config", cfg, "--type", "Ov3Firebird", "--set", "User=reader"});
  ASSERT_EQ(r.status, 0) << r.err;
  // A run that only sets User leaves PasswordEnc as it was.
  EXPECT_EQ(DecryptPassword(Key("FirebirdDb", "PasswordEnc"), key), "N3w secret");
  EXPECT_EQ(Key("FirebirdDb", "User"), "reader");
}

TEST_F(OvlogConfig, EveryKindThatStoresAPasswordTakesItFromStandardInput) {
  dir.Write("DbCfg.ini", "[SqlServerDac]\nDataSource=db02\nInitialCatalog=Imaging\n");
  Outcome r = Ovlog({"config", "--db-config", cfg, "--type", "Ov3DbSqlServer", "--set",
                     "UseIntegratedSecurity=0", "--password-stdin"},
                    "sql pw\n");
  ASSERT_EQ(r.status, 0) << r.err;
  // The SQL Server summary is "DataSource, InitialCatalog".
  EXPECT_EQ(r.out, "db02, Imaging\n");
  EXPECT_EQ(dir.Read("DbCfg.ini").find("sql pw"), std::string::npos);
  // The section has no CipherKey, so the stored password is checked against
  // SqlServerDefaultCipherKey.
  EXPECT_EQ(DecryptPassword(Key("SqlServerDac", "PasswordEnc"), SqlServerDefaultCipherKey),
            "sql pw");
  EXPECT_EQ(Key("SqlServerDac", "UseIntegratedSecurity"), "0");
  // A second password replaces the first, whichever form that was stored in.
  r = Ovlog({"config", "--db-config", cfg, "--type", "Ov3DbSqlServer", "--password-stdin"},
            "second\n");
  ASSERT_EQ(r.status, 0) << r.err;
  // The second password is also absent from the file text and replaces the first under
  // PasswordEnc.
  EXPECT_EQ(dir.Read("DbCfg.ini").find("second"), std::string::npos);
  EXPECT_EQ(DecryptPassword(Key("SqlServerDac", "PasswordEnc"), SqlServerDefaultCipherKey),
            "second");

  // OvLogFiles keeps no password, so --password-stdin is refused with status 1 rather than the
  // usage status 2.
  Outcome none =
      Ovlog({"config", "--db-config", cfg, "--type", "OvLogFiles", "--password-stdin"}, "x\n");
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(LastLine(none.err), "The kind OvLogFiles stores no password");
}

TEST_F(OvlogConfig, RefusesUnknownKeysAndPasswordsOnTheCommandLine) {
  dir.Write("DbCfg.ini", "[FirebirdDb]\nServer=db01\n");
  // The baseline: no case below, failing or not, may change a byte of the file.
  const std::string before = dir.Read("DbCfg.ini");
  struct Case {
    std::vector<std::string> args;
    int status;
    // A null lastLine marks a usage error (status 2) whose text is not compared.
    const char* lastLine;  // null: the usage
  };
  // Password and PasswordEnc cannot be set with --set, and a --set without "=" is a usage error.
  // The unknown-key message lists the kind's keys in alphabetical order, without Password.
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
    // k.args[1] is the value of each case, for example "Bogus=1" or "Nothing".
    SCOPED_TRACE(k.args[1]);
    EXPECT_EQ(r.status, k.status);
    if (k.lastLine) {
      EXPECT_EQ(LastLine(r.err), k.lastLine);
    }
    // A password given on the command line is never echoed back in the error text.
    EXPECT_EQ(r.err.find("visible"), std::string::npos);
  }
  EXPECT_EQ(dir.Read("DbCfg.ini"), before);
}

TEST_F(OvlogConfig, AStoredPasswordThatCannotBeDecipheredIsAWarning) {
  for (const auto& [type, section] :
       {std::pair{"Ov3Firebird", "FirebirdDb"}, std::pair{"Ov3DbSqlServer", "SqlServerDac"}}) {
    SCOPED_TRACE(type);
    // The PasswordEnc value cannot be deciphered by the kind, and the section has no CipherKey.
    dir.Write("DbCfg.ini", std::string("[") + section + "]\nPasswordEnc=bm90IG91cnM=\n");
    Outcome r = Ovlog({"config", "--db-config", cfg, "--type", type});
    // An undecipherable stored password does not fail config: status stays 0 and the notice goes
    // to standard error.
    EXPECT_EQ(r.status, 0);
    // Once, and in the kind's own terms: SQL Server has no default login.
    const std::string consequence = section == std::string("FirebirdDb")
                                        ? "the default login is used until it is set again"
                                        : "the password stays empty until it is set again";
    const std::string warning = std::string("warning: ") + section +
                                ": the stored password could not be deciphered (Invalid "
                                "enciphered password); " +
                                consequence + "\n";
    // Standard error must equal exactly one warning line, which checks both the wording and that
    // it appears once.
    EXPECT_EQ(r.err, warning);
    // A command that connects says it once too, before the connect's own failure.
    dir.Write("DbCfg.ini", std::string("[") + section +
                               "]\nPasswordEnc=bm90IG91cnM=\nServer=127.0.0.1/1\nDbFilename=/x."
                               "fdb\nDataSource=127.0.0.1\nPort=1\nInitialCatalog=x\nUserName=u\n");
    Outcome q = Ovlog({"query", "--db-config", cfg, "--type", type});
    EXPECT_EQ(q.status, 1);
    // rfind at 0 returning 0 means standard error starts with the warning. find from 1 finding
    // nothing means the warning does not appear a second time.
    EXPECT_EQ(q.err.rfind(warning, 0), 0u) << q.err;
    EXPECT_EQ(q.err.find(warning, 1), std::string::npos) << q.err;
  }
}

TEST_F(OvlogConfig, TheAnalysersFolderGetsTheKindAsItsSelection) {
  // With --config the settings file is DbCfg.ini in that folder (the same path as cfg), and
  // orvanta-log-analyser.ini records the chosen kind as TypeID.
  Outcome r = Ovlog({"config", "--config", dir.str(), "--type", "Ov3Firebird", "--set",
                     "Server=db03", "--set", "DbFilename=/d.fdb"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Server db03 (/d.fdb)\n");
  EXPECT_NE(dir.Read("orvanta-log-analyser.ini").find("TypeID=Ov3Firebird"), std::string::npos);
  // Then the selected kind is the one a later command works on.
  r = Ovlog({"config", "--config", dir.str(), "--set", "User=u2"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Key("FirebirdDb", "User"), "u2");
  // A folder that does not exist holds no selection, so a command without --type is refused with
  // this message.
  EXPECT_EQ(Ovlog({"config", "--config", dir / "missing"}).err,
            "No database selected: give --type TYPEID\n");
}

TEST_F(OvlogConfig, SeveralKeysAreOneReplacementAndWordsAreReadAsTheKindReadsThem) {
  // CRLF line ends, as a settings file written elsewhere may have.
  dir.Write("DbCfg.ini", "[SqlServerDac]\r\nDataSource=db02\r\nInitialCatalog=Imaging\r\n");
  // Each pass expects Count() to be 1 after one run with three --set options, so the keys reach
  // the file in one replacement, not one per key.
  TReplacementCounter counter(dir.path(), "DbCfg.ini");
  struct Case {
    const char* type;
    const char* set;
    const char* section;
    const char* key;
    const char* stored;
    std::vector<std::string> more;  // further keys of the same command
  } cases[] = {
      {"Ov3DbSqlServer",
       "TrustServerCertificate=true",
       "SqlServerDac",
       "TrustServerCertificate",
       "1",
       {"Port=1500", "LoginTimeout=5"}},
      {"Ov3DbSqlServer",
       "TrustServerCertificate=OFF",
       "SqlServerDac",
       "TrustServerCertificate",
       "0",
       {"Port=1501", "LoginTimeout=6"}},
      {"Ov3DbSqlServer",
       "UseIntegratedSecurity=Yes",
       "SqlServerDac",
       "UseIntegratedSecurity",
       "1",
       {"Port=1502", "LoginTimeout=7"}},
      {"OvLogFiles",
       "AutoRescanFiles=false",
       "LogFiles",
       "AutoRescanFiles",
       "0",
       {"CaptionLabel=Reception", "FnFormat=%YEAR%.log"}},
      {"OvLogFiles",
       "AutoRescanFiles=on",
       "LogFiles",
       "AutoRescanFiles",
       "1",
       {"CaptionLabel=Desk", "FnFormat=%MONTH%.log"}},
      {"OvLogFiles",
       "AutoRescanFiles=0",
       "LogFiles",
       "AutoRescanFiles",
       "0",
       {"CaptionLabel=Lab", "FnFormat=%DAY%.log"}},
  };
  // The boolean words are read regardless of case. true, Yes and on are stored as "1"; false, OFF
  // and 0 are stored as "0".
  for (const Case& k : cases) {
    SCOPED_TRACE(k.set);
    std::vector<std::string> args = {"config", "--db-config", cfg,  "--type",
                                     k.type,   "--set",       k.set};
    for (const std::string& more : k.more) args.insert(args.end(), {"--set", more});
    Outcome r = Ovlog(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Key(k.section, k.key), k.stored);
    for (const std::string& more : k.more)
      EXPECT_EQ(Key(k.section, more.substr(0, more.find('='))), more.substr(more.find('=') + 1));
    EXPECT_EQ(counter.Count(), 1);
  }
}

TEST_F(OvlogConfig, AValueTheKindCannotUseIsRefusedBeforeAnythingIsWritten) {
  dir.Write("DbCfg.ini", "[SqlServerDac]\nDataSource=db02\nInitialCatalog=Imaging\n");
  const std::string before = dir.Read("DbCfg.ini");
  // The tail of the message shared by every refused boolean, so the cases compare whole lines.
  const std::string boolean = "a boolean is 1 or 0, true or false, yes or no, on or off";
  struct Case {
    const char* set;
    std::string lastLine;
  } cases[] = {
      {"TrustServerCertificate=maybe",
       "Invalid value \"maybe\" of key TrustServerCertificate in section [SqlServerDac]: " +
           boolean},
      {"UseIntegratedSecurity=",
       "Invalid value \"\" of key UseIntegratedSecurity in section [SqlServerDac]: " + boolean},
      {"Port=abc",
       "Invalid value \"abc\" of key Port in section [SqlServerDac]: a whole number is expected"},
      {"Port=70000", "The port 70000 is not a TCP port (1 to 65535)"},
      {"Encryption=mandatory",
       "The Encryption setting \"mandatory\" is not one of off, request, require"},
      {"LoginTimeout=0", "LoginTimeout is 0 s: a login needs at least 1 s"},
      {"DataSource=db02\nevil=1",
       "The value of key DataSource in section [SqlServerDac] holds a line break, which a "
       "settings file cannot keep"},
  };
  // Each run also sets a valid InitialCatalog and gives a password, yet the file must stay
  // unchanged. Every value is therefore checked before anything is written.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.set);
    Outcome r = Ovlog({"config", "--db-config", cfg, "--type", "Ov3DbSqlServer", "--set",
                       "InitialCatalog=Other", "--set", k.set, "--password-stdin"},
                      "new password\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(LastLine(r.err), k.lastLine);
    EXPECT_EQ(dir.Read("DbCfg.ini"), before);
  }
  // A value written by hand that does not read is named with its file.
  dir.Write("DbCfg.ini", "[SqlServerDac]\r\nDataSource=db02\r\nTrustServerCertificate=maybe\r\n");
  Outcome r = Ovlog(
      {"config", "--db-config", cfg, "--type", "Ov3DbSqlServer", "--set", "InitialCatalog=Other"});
  EXPECT_EQ(r.status, 1);
  // A value read from the file is reported with " of <path>" after its section, unlike a value
  // given with --set.
  EXPECT_EQ(LastLine(r.err),
            "Invalid value \"maybe\" of key TrustServerCertificate in section [SqlServerDac] of " +
                cfg + ": " + boolean);
  // The refused run leaves the hand-written file byte for byte as it was, CRLFs included.
  EXPECT_EQ(dir.Read("DbCfg.ini"),
            "[SqlServerDac]\r\nDataSource=db02\r\nTrustServerCertificate=maybe\r\n");
}

TEST_F(OvlogConfig, NoLineOnStandardInputIsRefusedAnEmptyLineIsAnEmptyPassword) {
  for (const char* type : {"Ov3Firebird", "Ov3DbSqlServer"}) {
    SCOPED_TRACE(type);
    // Each kind starts from an empty file, so the first run writes the password fresh.
    dir.Write("DbCfg.ini", "");
    ASSERT_EQ(Ovlog({"config", "--db-config", cfg, "--type", type, "--password-stdin"},
                    "working secret\n")
                  .status,
              0);
    EXPECT_EQ(Password(type), "working secret");
    const std::string before = dir.Read("DbCfg.ini");
    // A script whose secret lookup failed gives no line at all.
    Outcome none = Ovlog({"config", "--db-config", cfg, "--type", type, "--password-stdin"}, "");
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(LastLine(none.err), "no password on standard input");
    EXPECT_EQ(dir.Read("DbCfg.ini"), before);
    // An empty line is what it says.
    Outcome empty = Ovlog({"config", "--db-config", cfg, "--type", type, "--password-stdin"}, "\n");
    EXPECT_EQ(empty.status, 0) << empty.err;
    EXPECT_EQ(Password(type), "");
  }
}

TEST_F(OvlogConfig, AnSqlServerLoginSetInStepsIsTheLoginAsInOneStep) {
  // Runs config for the SQL Server kind with the given options and input, expecting success each
  // time.
  auto run = [&](std::vector<std::string> more, const std::string& input = {}) {
    std::vector<std::string> args = {"config", "--db-config", cfg, "--type", "Ov3DbSqlServer"};
    args.insert(args.end(), more.begin(), more.end());
    Outcome r = Ovlog(args, input);
    EXPECT_EQ(r.status, 0) << r.err;
  };
  run({"--set", "DataSource=db02", "--set", "InitialCatalog=Imaging", "--set", "UserName=u",
       "--password-stdin"},
      "pw\n");
  // Snapshot of the file written in one step, compared below with the same settings given over two
  // runs.
  const std::string oneStep = dir.Read("DbCfg.ini");
  dir.Write("DbCfg.ini", "");
  run({"--set", "DataSource=db02", "--set", "InitialCatalog=Imaging"});
  run({"--set", "UserName=u", "--password-stdin"}, "pw\n");
  // The two-step file must match byte for byte, so a later run writes the same keys in the same
  // order as one full run.
  EXPECT_EQ(dir.Read("DbCfg.ini"), oneStep);
  // Giving a user name does not write UseIntegratedSecurity.
  EXPECT_EQ(Key("SqlServerDac", "UseIntegratedSecurity"), "(none)");
  // Windows authentication asked for stays, whatever comes later.
  run({"--set", "UseIntegratedSecurity=1"});
  run({"--set", "UserName=other"});
  // Once UseIntegratedSecurity=1 is set, a later UserName does not turn it off.
  EXPECT_EQ(Key("SqlServerDac", "UseIntegratedSecurity"), "1");
}

TEST_F(OvlogConfig, TheFolderItMakesAndTheFilesItWritesAreTheOwnersAlone) {
  // With umask 022 a default-created folder would be 0755 and a file 0644, so the 0700 and 0600
  // checked below must come from ovlog itself.
  const mode_t oldMask = umask(022);
  auto modeOf = [](const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
  };
  // An account where the window never ran.
  const std::string config = dir / "home/.config/orvanta-log-analyser";
  Outcome r = Ovlog({"config", "--config", config, "--type", "Ov3Firebird", "--set", "Server=db01",
                     "--password-stdin"},
                    "pw\n");
  EXPECT_EQ(r.status, 0) << r.err;
  // Every missing folder along the path, parents included, is created as 0700.
  for (const std::string& folder : {dir / "home", dir / "home/.config", config})
    EXPECT_EQ(modeOf(folder), 0700) << folder;
  EXPECT_EQ(modeOf(config + "/DbCfg.ini"), 0600);
  EXPECT_EQ(modeOf(config + "/orvanta-log-analyser.ini"), 0600);
  // An existing file keeps the mode its administrator gave it.
  chmod((config + "/DbCfg.ini").c_str(), 0640);
  r = Ovlog({"config", "--config", config, "--set", "Server=db02"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(modeOf(config + "/DbCfg.ini"), 0640);
  // Only EXPECTs come before this line, so the test's umask is always restored.
  umask(oldMask);
}

TEST_F(OvlogConfig, AKilledConfigLeavesTheOldFileOrTheNew) {
  // Two configurations of three keys and a password each, written over each other by the
  // real program, which is killed at any moment of its run.
  const std::string a = "db-a/30500|/a.fdb|ua|pa", b = "db-b/30500|/b.fdb|ub|pb";
  // Splits "server|file|user|password" at "|". start runs up to size inclusive, so a trailing
  // empty field is kept too; "db-a/30500|/a.fdb|ua|pa" gives four parts. The fourth part is sent
  // on standard input, not in argv.
  auto argv = [&](const std::string& values) {
    std::vector<std::string> parts;
    for (size_t start = 0, bar; start <= values.size(); start = bar + 1) {
      bar = std::min(values.find('|', start), values.size());
      parts.push_back(values.substr(start, bar - start));
    }
    return std::vector<std::string>{OVLOG_BIN,         "config",
                                    "--db-config",     cfg,
                                    "--type",          "Ov3Firebird",
                                    "--set",           "Server=" + parts[0],
                                    "--set",           "DbFilename=" + parts[1],
                                    "--set",           "User=" + parts[2],
                                    "--password-stdin"};
  };
  // Reads the file back in the same "server|file|user|password" form, so it compares directly with
  // a and b.
  auto stored = [&] {
    return Key("FirebirdDb", "Server") + "|" + Key("FirebirdDb", "DbFilename") + "|" +
           Key("FirebirdDb", "User") + "|" + Password("Ov3Firebird");
  };
  using TClock = std::chrono::steady_clock;
  // Times one full run, which scales the random delays of the rounds below.
  const auto start = TClock::now();
  {
    ChildProcess first(argv(a));
    first.Write("pa\n");
    ASSERT_TRUE(first.Finish(std::chrono::seconds(20)));
  }
  ASSERT_EQ(stored(), a);
  const auto run = std::chrono::duration_cast<std::chrono::microseconds>(TClock::now() - start);
  // A fixed seed, so the sequence of delays is the same on every test run.
  std::mt19937 random(24);
  int killedWhileRunning = 0;
  for (int round = 0; round < 60; ++round) {
    // Rounds alternate between b and a, so every round changes every value.
    const std::string& next = round % 2 == 0 ? b : a;
    ChildProcess p(argv(next));
    // The password is the text after the last "|".
    p.Write(next.substr(next.rfind('|') + 1) + "\n");
    // Sleeps between 0 and 1.5 times the measured run. The +1 keeps the modulus above zero if the
    // run measured 0 µs.
    std::this_thread::sleep_for(std::chrono::microseconds(random() % (run.count() * 3 / 2 + 1)));
    // If the process is still running after the sleep, it is killed mid-write.
    if (!p.WaitForExit(std::chrono::milliseconds(0))) {
      ++killedWhileRunning;
      p.Signal(SIGKILL);
    }
    ASSERT_TRUE(p.WaitForExit(std::chrono::seconds(5)));
    const std::string now = stored();
    // The file must hold one whole configuration, old or new, never a mix of the two.
    EXPECT_TRUE(now == a || now == b) << "round " << round << ": " << now;
  }
  // More than 10 of the 60 rounds must have killed a running process, so the kills did land during
  // runs.
  EXPECT_GT(killedWhileRunning, 10);
}
