// The Firebird kind under the analyser: ovlog's write, query and export through the
// workspace, against the private Firebird server.

#include <filesystem>
#include <sstream>

#include "FirebirdTestSupport.h"
#include "settings/KrnIniFileStorage.h"
#include "support/OvlogRunner.h"
#include "support/TempDir.h"

namespace {

class FirebirdAnalyser : public FirebirdTest {
 protected:
  // A DbCfg.ini written by the kind's own settings record (the password enciphered).
  std::string DbCfg() {
    std::unique_ptr<TObjectSettings> s = factory->CreateSettings();
    auto* fs = CheckedCast<TFirebirdDbSettings>(s.get());
    fs->Server = FirebirdTestServer::Instance().Server();
    fs->User = FirebirdTestServer::AdminUser;
    fs->Password = FirebirdTestServer::AdminPassword;
    fs->DbFilename = FirebirdTestServer::Instance().DbFile();
    std::string file = dir / "DbCfg.ini";
    TIntf<ISettingsStorage> store(KrnNew<TIniFileStorage>(file, false, false));
    fs->SaveToStorage(*store);
    return file;
  }
  TempDir dir;
};

}  // namespace

TEST_F(FirebirdAnalyser, OvlogWritesQueriesAndExportsThroughTheWorkspace) {
  const std::string cfg = DbCfg();
  EXPECT_EQ(dir.Read("DbCfg.ini").find(FirebirdTestServer::AdminPassword), std::string::npos);
  const std::vector<std::string> source = {"--db-config", cfg,          "--type",
                                           "Ov3Firebird", "--computer", "FBWS"};
  auto with = [&](std::vector<std::string> args) {
    args.insert(args.begin() + 1, source.begin(), source.end());
    return args;
  };
  Outcome w =
      Ovlog({"write", "--db-config", cfg, "--type", "Ov3Firebird"},
            "{\"FunctionID\":23,\"ClinicID\":1,\"PatID\":\"4711\",\"PatLink\":\"L-4711\","
            "\"UserName\":\"smith\","
            "\"ComputerName\":\"FBWS\",\"TimeStamp\":43864.5,\"LogResult\":2}\n"
            "{\"FunctionID\":7,\"ClinicID\":1,\"PatID\":\"4711\",\"ImgID\":\"55\",\"ImgVNum\":3,"
            "\"Text\":\"Zo\xC3\xAB \xE6\x97\xA5\",\"PatLink\":\"L-4711\",\"UserName\":\"jones\","
            "\"ComputerName\":\"FBWS\",\"TimeStamp\":43864.25}\n");
  ASSERT_EQ(w.status, 0) << w.err;

  Outcome q = Ovlog(with({"query", "--format", "tsv", "--columns",
                          "lcTimeStamp,lcFunctionID,lcPatID,lcImgID,lcText,"
                          "lcLogResult"}));
  ASSERT_EQ(q.status, 0) << q.err;
  // Firebird identifies patients by their link; an image identifier that is NULL reads as 0.
  EXPECT_EQ(q.out,
            "Time\tAction\tPatient\tImage\tText\tResult\n"
            "2020-02-03 06:00:00\tAdded image\tL-4711\tv3\tZo\xC3\xAB \xE6\x97\xA5\t\n"
            "2020-02-03 12:00:00\tOpened patient\tL-4711\t0\t\ttrue\n");
  Outcome filtered = Ovlog(with({"query", "--format", "tsv", "--columns", "lcFunctionID",
                                 "--filter", "L-47", "--from", "2020-02-03 07:00"}));
  EXPECT_EQ(filtered.out, "Action\nOpened patient\n");

  Outcome e = Ovlog(with({"export", "--into", dir / "out"}));
  ASSERT_EQ(e.status, 0) << e.err;
  std::string folder = e.out.substr(0, e.out.find('\n'));
  Outcome back = Ovlog(
      {"query", "--folder", folder, "--format", "tsv", "--columns", "lcTimeStamp,lcPatID,lcText"});
  EXPECT_EQ(back.out,
            "Time\tPatient\tText\n2020-02-03 06:00:00\t4711\tZo\xC3\xAB \xE6\x97\xA5\n"
            "2020-02-03 12:00:00\t4711\t\n");
}
