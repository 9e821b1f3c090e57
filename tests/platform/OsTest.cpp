// The platform layer, the same cases on every system.

#include "platform/Os.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "support/OsTestPlatform.h"
#include "support/TempDir.h"

namespace {

// Sorted, so comparisons do not depend on the order in which the listing returns entries.
std::vector<std::string> Names(const std::vector<Os::TFolderEntry>& entries) {
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.Name);
  std::sort(names.begin(), names.end());
  return names;
}

// ListFiles keeps only regular, visible files, so the hidden file and the sub.log folder are left
// out. An empty path counts as Missing, and a missing folder lists nothing.
TEST(OsTest, KindsOfNamesAndTheListingOfRegularFiles) {
  TempDir dir;
  dir.Write("a.log", "12345");
  MakeHidden(dir.Write(".hidden.log", "x"));
  std::filesystem::create_directory(dir.path() / "sub.log");
  EXPECT_EQ(Os::KindOf(dir / "a.log"), Os::TPathKind::Regular);
  EXPECT_EQ(Os::KindOf(dir / "sub.log"), Os::TPathKind::Folder);
  EXPECT_EQ(Os::KindOf(dir / "none"), Os::TPathKind::Missing);
  EXPECT_EQ(Os::KindOf(""), Os::TPathKind::Missing);

  const auto entries = Os::ListFiles(dir.str());
  EXPECT_EQ(Names(entries), std::vector<std::string>{"a.log"});
  for (const auto& e : entries) {
    if (e.Name == "a.log") {
      // Size is the byte count of the written text.
      EXPECT_EQ(e.Size, 5);
    }
  }
  EXPECT_TRUE(Os::ListFiles(dir / "none").empty());
}

// WriteNewFile refuses an existing name and keeps its contents. RenameOver replaces the target and
// removes the temporary name, and RewriteFile overwrites in place. PublishNewFile also refuses an
// existing name, leaving the first contents.
TEST(OsTest, NewFilesReplacementAndPublishing) {
  TempDir dir;
  const std::string target = dir.Write("s.ini", "old");
  const std::string temp = dir / "s.ini.tmp";
  ASSERT_EQ(Os::WriteNewFile(temp, "new"), 0);
  EXPECT_TRUE(Os::IsAlreadyExists(Os::WriteNewFile(temp, "again")));
  EXPECT_EQ(dir.Read("s.ini.tmp"), "new");
  ASSERT_EQ(Os::RenameOver(temp, target), 0);
  EXPECT_EQ(dir.Read("s.ini"), "new");
  EXPECT_EQ(Os::KindOf(temp), Os::TPathKind::Missing);
  ASSERT_EQ(Os::RewriteFile(target, "in place"), 0);
  EXPECT_EQ(dir.Read("s.ini"), "in place");

  const std::string log = dir / "[WS].log";
  ASSERT_EQ(Os::PublishNewFile(log, "header\r\nline\r\n"), 0);
  EXPECT_TRUE(Os::IsAlreadyExists(Os::PublishNewFile(log, "other\r\n")));
  EXPECT_EQ(dir.Read("[WS].log"), "header\r\nline\r\n");
  // Only the published log and the settings file remain; no temporary name from the rename or the
  // publish is left in the folder.
  EXPECT_EQ(Names(Os::ListFiles(dir.str())), (std::vector<std::string>{"[WS].log", "s.ini"}));
  EXPECT_EQ(Os::RemoveFile(log), 0);
  // Removing a file that is already gone reports an error.
  EXPECT_NE(Os::RemoveFile(log), 0);
}

// RenameNew refuses an existing target, file or folder, and leaves that target as it was. To a
// free name it moves a file, or a folder together with its contents.
TEST(OsTest, RenameNewNeverReplaces) {
  TempDir dir;
  const std::string file = dir.Write("a.txt", "a");
  dir.Write("taken.txt", "taken");
  std::filesystem::create_directories(dir.path() / "f" / "inner");
  std::filesystem::create_directory(dir.path() / "empty");
  EXPECT_TRUE(Os::IsAlreadyExists(Os::RenameNew(file, dir / "taken.txt")));
  EXPECT_EQ(dir.Read("taken.txt"), "taken");
  ASSERT_EQ(Os::RenameNew(file, dir / "b.txt"), 0);
  EXPECT_EQ(dir.Read("b.txt"), "a");
  EXPECT_EQ(Os::KindOf(file), Os::TPathKind::Missing);
  // A folder: not even over an empty one.
  EXPECT_TRUE(Os::IsAlreadyExists(Os::RenameNew(dir / "f", dir / "empty")));
  ASSERT_EQ(Os::RenameNew(dir / "f", dir / "g"), 0);
  EXPECT_EQ(Os::KindOf(dir / "g/inner"), Os::TPathKind::Folder);
}

TEST(OsTest, AppendsReadsAndTakingBack) {
  TempDir dir;
  const std::string path = dir.Write("a.log", "one\r\n");
  Os::TFile writer, other;
  ASSERT_EQ(writer.Open(path, Os::TFile::TMode::ReadAppend), 0);
  ASSERT_EQ(other.Open(path, Os::TFile::TMode::Append), 0);
  // LockForAppend waits at most 100 milliseconds. The lock is released before the second handle
  // appends, so that append is not blocked.
  EXPECT_TRUE(writer.LockForAppend(std::chrono::milliseconds(100)));
  size_t written = 0;
  ASSERT_EQ(writer.Append("two\r\n", written), 0);
  EXPECT_EQ(written, 5u);
  writer.UnlockForAppend();
  ASSERT_EQ(other.Append("three\r\n", written), 0);
  int64_t size = 0;
  ASSERT_EQ(writer.Size(size), 0);
  // 5 + 5 + 7 bytes: the original line and both appends, seen through the writer's handle.
  EXPECT_EQ(size, 17);
  char buf[32];
  size_t done = 0;
  // The buffer holds 32 bytes, more than the 12 that follow offset 5, so done reports only what
  // was actually read up to the end.
  ASSERT_EQ(writer.ReadAt(5, buf, sizeof buf, done), 0);
  EXPECT_EQ(std::string(buf, done), "two\r\nthree\r\n");

  // Another writer appended since: nothing is taken back. Then the writer's own last append.
  writer.TakeBack(5);
  EXPECT_EQ(dir.Read("a.log"), "one\r\ntwo\r\nthree\r\n");
  // other's seven-byte append is the last one in the file, so taking it back shortens the file to
  // ten bytes.
  other.TakeBack(7);
  EXPECT_EQ(dir.Read("a.log"), "one\r\ntwo\r\n");
  EXPECT_EQ(writer.Close(), 0);
  EXPECT_EQ(other.Close(), 0);
}

// Opening a folder or a missing name fails and leaves the file closed. Identity stays the same
// across two opens of one file, and changes once RenameOver puts another file under the name.
TEST(OsTest, OpenRefusesFoldersAndMissingFilesAndIdentityFollowsTheName) {
  TempDir dir;
  Os::TFile f;
  EXPECT_NE(f.Open(dir.str(), Os::TFile::TMode::Read), 0);
  EXPECT_FALSE(f.IsOpen());
  EXPECT_NE(f.Open(dir / "none", Os::TFile::TMode::Read), 0);

  const std::string path = dir.Write("a.log", "a");
  uint64_t first = 0, same = 0, replaced = 0;
  ASSERT_EQ(f.Open(path, Os::TFile::TMode::Read), 0);
  ASSERT_EQ(f.Identity(first), 0);
  f.Close();
  ASSERT_EQ(f.Open(path, Os::TFile::TMode::Read), 0);
  ASSERT_EQ(f.Identity(same), 0);
  f.Close();
  dir.Write("b.log", "b");
  ASSERT_EQ(Os::RenameOver(dir / "b.log", path), 0);
  ASSERT_EQ(f.Open(path, Os::TFile::TMode::Read), 0);
  ASSERT_EQ(f.Identity(replaced), 0);
  EXPECT_EQ(first, same);
  EXPECT_NE(first, replaced);
}

// Polls for at most two seconds.
bool ChangeSeen(Os::TFolderWatch& watch) {
  // Checks every 10 milliseconds and returns true at the first report of changes.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (std::chrono::steady_clock::now() < deadline) {
    if (watch.TakeChanges()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Start on a missing folder fails and leaves the watch inactive, and creating the folder later
// does not start it. A started watch reports a new file, then an append, and reports nothing after
// Stop.
TEST(OsTest, AFolderWatchReportsNewFilesAndWrites) {
  TempDir dir;
  Os::TFolderWatch watch;
  EXPECT_NE(watch.Start(dir / "none"), 0);
  EXPECT_FALSE(watch.Active());
  std::filesystem::create_directory(dir / "none");
  EXPECT_FALSE(watch.TakeChanges());
  EXPECT_FALSE(watch.Active());
  ASSERT_EQ(watch.Start(dir.str()), 0);
  EXPECT_FALSE(watch.TakeChanges());
  const std::string path = dir.Write("a.log", "a");
  EXPECT_TRUE(ChangeSeen(watch));
  // Drains what the file's creation produced, so that the next ChangeSeen can only be satisfied by
  // the append.
  while (watch.TakeChanges()) {
  }
  Os::TFile f;
  ASSERT_EQ(f.Open(path, Os::TFile::TMode::Append), 0);
  size_t written = 0;
  ASSERT_EQ(f.Append("more", written), 0);
  f.Close();
  EXPECT_TRUE(ChangeSeen(watch));
  watch.Stop();
  EXPECT_FALSE(watch.TakeChanges());
}

TEST(OsTest, CaseFoldingAndFileNames) {
  // FoldCase lowers multibyte letters as well as ASCII ones.
  EXPECT_EQ(Os::FoldCase("M\xC3\x9CLLER"), "m\xC3\xBCller");
  EXPECT_EQ(Os::FoldCase("abc"), "abc");
  TempDir dir;
  dir.Write("[WS07].log", "x");
  EXPECT_EQ(Os::FileNamesIgnoreCase(), kFileNamesIgnoreCase);
  // Whether a differently cased name finds the file depends on the platform, as given by
  // kFileNamesIgnoreCase.
  EXPECT_EQ(Os::KindOf(dir / "[ws07].log") == Os::TPathKind::Regular, kFileNamesIgnoreCase);
  EXPECT_FALSE(Os::ProgramFileName().empty());
  // The running process is not reported gone.
  EXPECT_FALSE(Os::ProcessIsGone(Os::ProcessId()));
}

// A program keeps its settings in its own folder; on Linux not where it is installed for every
// user (such as /usr/bin), then in the user's configuration folder.
TEST(OsTest, SettingsFolderOfAProgram) {
  TempDir dir;
  const std::string build = dir / "build", bin = dir / "usr-bin", config = dir / "config";
  std::filesystem::create_directories(build);
  std::filesystem::create_directories(bin);
  SetTestEnv("XDG_CONFIG_HOME", config.c_str());
  // A program outside the install folder keeps its settings next to itself, here in build.
  EXPECT_EQ(Os::SettingsFolder(dir / "build/prog", bin, "app"), build);
  const std::string installed = Os::SettingsFolder(dir / "usr-bin/prog", bin, "app");
  // Reset right after the only call that reads it, before the expectations.
  SetTestEnv("XDG_CONFIG_HOME", nullptr);
  // kSettingsAlwaysNextToProgram marks a platform that uses even the install folder. Otherwise the
  // folder is XDG_CONFIG_HOME plus the application name, and SettingsFolder creates it.
  if (kSettingsAlwaysNextToProgram) {
    EXPECT_EQ(installed, bin);
  } else {
    EXPECT_EQ(installed, config + "/app");
    EXPECT_TRUE(std::filesystem::is_directory(config + "/app"));
  }
}

}  // namespace
