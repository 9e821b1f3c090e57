// End-to-end runs of the ovlog program on fixture folders, compared with the expected output
// kept beside each case (golden/<case>/args, expected.out, and for failures expected.status
// and expected.err, the last line of standard error). OVGOLDEN_UPDATE=1 rewrites them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/OvlogChecks.h"
#include "support/RunProcess.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

void WriteFile(const fs::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

std::vector<std::string> Cases() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(OVGOLDEN_DIR))
    if (e.is_directory() && fs::exists(e.path() / "args"))
      names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class Golden : public ::testing::TestWithParam<std::string> {};

}  // namespace

TEST_P(Golden, OutputMatchesTheExpectedFiles) {
  const fs::path dir = fs::path(OVGOLDEN_DIR) / GetParam();
  std::vector<std::string> argv = {OVLOG_BIN};
  std::istringstream args(ReadWholeFile(dir / "args"));
  for (std::string a; std::getline(args, a);) {
    size_t p = a.find("{FIXTURES}");
    if (p != std::string::npos) a.replace(p, 10, std::string(OVGOLDEN_DIR) + "/fixtures");
    argv.push_back(a);
  }
  ProcessResult r = RunProcess(argv, {}, {"TZ=UTC", "LC_ALL=C.UTF-8"});
  std::string err = LastLine(r.err);
  size_t fixtures = err.find(std::string(OVGOLDEN_DIR) + "/fixtures");
  if (fixtures != std::string::npos)
    err.replace(fixtures, std::string(OVGOLDEN_DIR).size() + 9, "{FIXTURES}");
  if (std::getenv("OVGOLDEN_UPDATE")) {
    WriteFile(dir / "expected.out", r.out);
    if (r.status != 0) {
      WriteFile(dir / "expected.status", std::to_string(r.status) + "\n");
      WriteFile(dir / "expected.err", err + "\n");
    }
    return;
  }
  int status =
      fs::exists(dir / "expected.status") ? std::stoi(ReadWholeFile(dir / "expected.status")) : 0;
  EXPECT_EQ(r.status, status) << r.err;
  EXPECT_EQ(r.out, ReadWholeFile(dir / "expected.out"));
  if (fs::exists(dir / "expected.err")) {
    EXPECT_EQ(err + "\n", ReadWholeFile(dir / "expected.err"));
  }
}

INSTANTIATE_TEST_SUITE_P(Ovlog, Golden, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<std::string>& param) {
                           std::string n = param.param;
                           std::replace(n.begin(), n.end(), '-', '_');
                           return n;
                         });

// What `ovlog query --format json` printed for texts full of backslashes, quotes, control
// characters and characters outside the BMP goes through `ovlog write` into a new folder and
// comes out of it unchanged.
TEST(GoldenJson, EscapedTextsGoThroughWriteUnchanged) {
  const std::string json =
      ReadWholeFile(fs::path(OVGOLDEN_DIR) / "query-json-escapes/expected.out");
  ASSERT_NE(json.find("C:\\\\new\\\\images"), std::string::npos) << json;
  ASSERT_NE(json.find("\\u0001\\u001b"), std::string::npos) << json;
  ASSERT_NE(json.find("\xF0\x9F\x98\x80"), std::string::npos) << json;
  const fs::path dir = MakeTempFolder("ovgolden-");
  const std::vector<std::string> env = {"TZ=UTC", "LC_ALL=C.UTF-8"};
  ProcessResult w = RunProcess({OVLOG_BIN, "write", "--folder", dir.string()}, json, env);
  EXPECT_EQ(w.status, 0) << w.err;
  ProcessResult q =
      RunProcess({OVLOG_BIN, "query", "--folder", dir.string(), "--format", "json"}, {}, env);
  EXPECT_EQ(q.status, 0) << q.err;
  EXPECT_EQ(q.out, json);
  fs::remove_all(dir);
}
