// The SQL Server kind under the analyser: ovlog's write, query and export through the
// workspace, against the TDS test server.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "SqlServerTestSupport.h"
#include "support/OvlogRunner.h"
#include "support/TempDir.h"

namespace {

class SqlServerAnalyser : public SqlServerDbTest {
 protected:
  std::string DbCfg(const std::string& database) {
    return dir.Write("DbCfg.ini",
                     "[SqlServerDac]\r\nDataSource=127.0.0.1\r\nPort=" + std::to_string(TdsPort()) +
                         "\r\nInitialCatalog=" + database + "\r\nUserName=" + kUser +
                         "\r\nPassword=" + kUserPassword + "\r\nUseIntegratedSecurity=0\r\n");
  }
  TempDir dir;
};

}  // namespace

TEST_F(SqlServerAnalyser, OvlogWritesQueriesAndExportsThroughTheWorkspace) {
  const std::string db = NewDatabase();
  const std::string cfg = DbCfg(db);
  const std::vector<std::string> source = {"--db-config", cfg, "--type", "Ov3DbSqlServer"};
  auto with = [&](std::vector<std::string> args) {
    args.insert(args.begin() + 1, source.begin(), source.end());
    return args;
  };
  Outcome w = Ovlog(
      with({"write"}),
      "{\"FunctionID\":23,\"ClinicID\":1,\"PatID\":\"                          4711\","
      "\"UserName\":\"smith\",\"ComputerName\":\"WS07\",\"TimeStamp\":43864.5,\"LogResult\":2}\n"
      "{\"FunctionID\":7,\"ClinicID\":1,\"PatID\":\"4711\",\"ImgID\":\"55\",\"Text\":"
      "\"Zo\xC3\xAB\","
      "\"UserName\":\"jones\",\"ComputerName\":\"WS07\",\"TimeStamp\":43864.25}\n"
      "{\"FunctionID\":24,\"ClinicID\":1,\"PatID\":\"4711\",\"UserName\":\"smith\","
      "\"ComputerName\":\"WS07\",\"TimeStamp\":43864.75,\"LogResult\":1}\n");
  ASSERT_EQ(w.status, 0) << w.err;

  Outcome q = Ovlog(with({"query", "--format", "tsv", "--columns",
                          "lcTimeStamp,lcFunctionID,lcPatID,lcImgID,lcText,"
                          "lcUserName,lcLogResult"}));
  ASSERT_EQ(q.status, 0) << q.err;
  EXPECT_EQ(q.out,
            "Time\tAction\tPatient\tImage\tText\tUser\tResult\n"
            "2020-02-03 06:00:00\tAdded image\t4711\t55\tZo\xC3\xAB\tjones\t\n"
            "2020-02-03 12:00:00\tOpened patient\t4711\t\t\tsmith\ttrue\n"
            "2020-02-03 18:00:00\tClosed patient\t4711\t\t\tsmith\tfalse\n");

  Outcome filtered = Ovlog(with({"query", "--format", "tsv", "--columns", "lcFunctionID", "--user",
                                 "smith", "--to", "2020-02-03 18:00"}));
  EXPECT_EQ(filtered.out, "Action\nOpened patient\n");

  Outcome e = Ovlog(with({"export", "--into", dir / "out"}));
  ASSERT_EQ(e.status, 0) << e.err;
  std::string folder = e.out.substr(0, e.out.find('\n'));
  ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
  Outcome back = Ovlog({"query", "--folder", folder, "--format", "tsv", "--columns",
                        "lcTimeStamp,lcFunctionID,lcPatID"});
  EXPECT_EQ(
      back.out,
      "Time\tAction\tPatient\n2020-02-03 06:00:00\tAdded image\t4711\n"
      "2020-02-03 12:00:00\tOpened patient\t4711\n2020-02-03 18:00:00\tClosed patient\t4711\n");
}

TEST_F(SqlServerAnalyser, FailuresReachTheCommandLineWithTheServersMessage) {
  const std::string db = NewDatabase(TSettingsLayout::slScoped, "5.0");
  Outcome q = Ovlog({"query", "--db-config", DbCfg(db), "--type", "Ov3DbSqlServer"});
  EXPECT_EQ(q.status, 1);
  EXPECT_NE(q.err.find("Please upgrade the database (5.0 ==>6.0)"), std::string::npos) << q.err;
}
