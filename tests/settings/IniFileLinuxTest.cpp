// Linux only: a file-size limit (RLIMIT_FSIZE) makes a rewrite fail part-way.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include "SettingsTestSupport.h"
#include "settings/IniFile.h"

namespace {

class IniFileLinuxTest : public ::testing::Test {
 protected:
  TScratchFolder folder;
  std::string name = folder.File("Cfg.ini");
};

// Limits the size of files this process writes, so that rewriting a file fails part-way
// whoever runs the test.
// Limits the size of files this process writes, so that rewriting a file fails part-way
// whoever runs the test.
class TFileSizeLimit {
 public:
  explicit TFileSizeLimit(rlim_t bytes) {
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &old_);
    rlimit lim = old_;
    lim.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lim);
  }
  ~TFileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit old_{};
  void (*oldHandler_)(int);
};

TEST_F(IniFileLinuxTest, AFailedRewriteLeavesTheOldFileWhole) {
  std::string original = "; kept\r\n[A]\r\nx=" + std::string(150, 'a') + "\r\n[B]\r\nb=1\r\n";
  WriteWholeFile(name, original);
  TIniFile ini(name);
  {
    TFileSizeLimit limit(100);
    EXPECT_EQ(ErrorText([&] { ini.WriteString("A", "y", "2"); }), "Unable to write to " + name);
    EXPECT_EQ(ErrorText([&] { ini.EraseSection("B"); }), "Unable to write to " + name);
    EXPECT_EQ(ErrorText([&] { ini.DeleteKey("B", "b"); }), "<no error>");
    EXPECT_EQ(ReadWholeFile(name), original);
    EXPECT_EQ(folder.Listing(), "Cfg.ini;");
  }
  ini.DeleteKey("B", "b");
  EXPECT_FALSE(ini.ValueExists("B", "b"));
}

}  // namespace
