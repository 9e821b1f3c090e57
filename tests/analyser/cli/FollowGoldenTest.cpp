// End-to-end runs of `ovlog query --follow` in a child process on a copy of a fixture folder,
// compared with the expected output kept beside each case: golden/follow/<case>/args ({FOLDER}
// is the copy), folder/ (the files at the start), and per step N from 1: appendN/ (bytes added
// to the files of the same names, which are created when missing) and expectedN.out (what
// ovlog then prints); expected0.out is the output of the load. The run ends with SIGINT, as a
// user's Ctrl+C, with status 130. OVGOLDEN_UPDATE=1 rewrites the expected files.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/ChildProcess.h"
#include "support/OvlogChecks.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const fs::path kCases = fs::path(OVGOLDEN_DIR) / "follow";

std::vector<std::string> Cases() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(kCases))
    if (e.is_directory()) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Appends every file of from to the file of the same name in folder.
void AppendFiles(const fs::path& from, const TempDir& folder) {
  for (const auto& e : fs::directory_iterator(from))
    std::ofstream(folder / e.path().filename().string(), std::ios::binary | std::ios::app)
        << ReadWholeFile(e.path());
}

class FollowGolden : public ::testing::TestWithParam<std::string> {};

}  // namespace

TEST_P(FollowGolden, OutputGrowsAsTheFolderDoes) {
  const fs::path dir = kCases / GetParam();
  const bool update = std::getenv("OVGOLDEN_UPDATE") != nullptr;
  TempDir folder;
  fs::copy(dir / "folder", folder.path(), fs::copy_options::recursive);
  std::vector<std::string> argv = {OVLOG_BIN};
  std::istringstream args(ReadWholeFile(dir / "args"));
  for (std::string a; std::getline(args, a);) argv.push_back(a == "{FOLDER}" ? folder.str() : a);
  ChildProcess p(argv, {"TZ=UTC", "LC_ALL=C.UTF-8"});
  ASSERT_TRUE(p.WaitUntilBlocked(SIGINT, 20s));

  std::string expected;
  for (int step = 0;; ++step) {
    const fs::path append = dir / ("append" + std::to_string(step));
    if (step > 0 && !fs::exists(append)) break;
    if (step > 0) AppendFiles(append, folder);
    const fs::path stepFile = dir / ("expected" + std::to_string(step) + ".out");
    if (update) {
      // Two polls' time for the rows to come.
      p.ReadOutput(p.out.size() + (1 << 20), 1500ms);
      std::ofstream(stepFile, std::ios::binary) << p.out.substr(expected.size());
      expected = p.out;
      continue;
    }
    expected += ReadWholeFile(stepFile);
    ASSERT_TRUE(p.ReadOutput(expected.size(), 20s)) << "step " << step << ":\n" << p.out;
    EXPECT_EQ(p.out, expected) << "step " << step;
  }
  p.Signal(SIGINT);
  ASSERT_TRUE(p.Finish(10s)) << "ovlog did not end";
  EXPECT_EQ(p.status, 130) << p.err;
  EXPECT_EQ(LastLine(p.err), "error: cancelled by SIGINT");
  if (!update) {
    EXPECT_EQ(p.out, expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Ovlog, FollowGolden, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<std::string>& param) {
                           std::string n = param.param;
                           std::replace(n.begin(), n.end(), '-', '_');
                           return n;
                         });
