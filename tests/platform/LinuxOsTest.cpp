// The Linux implementation's own parts: the network-mount test and the system's words.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "platform/Os.h"
#include "platform/linux/LinuxMounts.h"
#include "support/RunInChild.h"
#include "support/TempDir.h"

namespace {

// IsOnNetworkMount takes the mount table as text, so these cases need no real mounts. The deepest
// matching mount point decides: the tmpfs nested under the NFS mount is local. A blank written as
// \040 in the table matches a real blank.
TEST(LinuxOsTest, ANetworkMountHoldsThePathsUnderItsMountPoint) {
  const char* mounts =
      "/dev/vda / ext4 rw 0 0\n"
      "srv:/export /mnt/nfs nfs4 rw 0 0\n"
      "//srv/share /mnt/smb cifs rw 0 0\n"
      "tmpfs /mnt/nfs/local tmpfs rw 0 0\n"
      "srv:/x /mnt/with\\040blank nfs rw 0 0\n";
  EXPECT_TRUE(IsOnNetworkMount("/mnt/nfs/db.fdb", mounts));
  EXPECT_TRUE(IsOnNetworkMount("/mnt/smb", mounts));
  EXPECT_TRUE(IsOnNetworkMount("/mnt/with blank/db.fdb", mounts));
  EXPECT_FALSE(IsOnNetworkMount("/mnt/nfs/local/db.fdb", mounts));
  // /mnt/nfsx only shares a prefix with /mnt/nfs, so the match is by whole path components.
  EXPECT_FALSE(IsOnNetworkMount("/mnt/nfsx/db.fdb", mounts));
  EXPECT_FALSE(IsOnNetworkMount("/home/db.fdb", mounts));
}

// Each append mode refuses both a link to an existing file and a dangling link with kSymbolicLink.
// A read through the same link opens, and the target's contents stay untouched.
TEST(LinuxOsTest, AppendsFollowNoSymbolicLinksAndReadsDo) {
  TempDir dir;
  const std::string target = dir.Write("target.txt", "precious");
  std::filesystem::create_symlink(target, dir.path() / "link.log");
  std::filesystem::create_symlink(dir / "missing", dir.path() / "dangling.log");
  for (const char* name : {"link.log", "dangling.log"})
    for (auto mode : {Os::TFile::TMode::Append, Os::TFile::TMode::ReadAppend}) {
      Os::TFile f;
      EXPECT_EQ(f.Open(dir / name, mode), Os::kSymbolicLink) << name;
    }
  Os::TFile reader;
  EXPECT_EQ(reader.Open(dir / "link.log", Os::TFile::TMode::Read), 0);
  EXPECT_EQ(dir.Read("target.txt"), "precious");
}

// Only a name ending in .new- plus exactly six letters or digits counts. Four or seven characters,
// a trailing mark, nothing before the suffix, or an underscore instead of the dash are all
// refused.
TEST(LinuxOsTest, PublishTempNamesAreMkstempSuffixes) {
  EXPECT_TRUE(Os::IsPublishTempName("[WS07] 2026-12.log.new-aB3xZ9"));
  for (const char* name : {"[WS07] 2026-12.log", "x.log.new-aB3x", "x.log.new-aB3xZ9!",
                           "x.log.new-aB3xZ99", ".new-aB3xZ9", "x.log.new_aB3xZ9"})
    EXPECT_FALSE(Os::IsPublishTempName(name)) << name;
}

TEST(LinuxOsTest, KeepingOutOfDumpsLastsForTheProcess) {
  // In a child: the switch cannot be undone for the test program.
  ChildResult r = RunInChild([] {
    std::string report = Os::Dumpable() ? "dumpable" : "not dumpable";
    report += Os::KeepOutOfDumps() ? ", switched" : ", refused";
    return report + (Os::Dumpable() ? ", dumpable" : ", not dumpable");
  });
  // The process starts dumpable, KeepOutOfDumps reports success, and the state then reads as not
  // dumpable.
  EXPECT_EQ(r.report, "dumpable, switched, not dumpable");
}

TEST(LinuxOsTest, ErrorTextsAreTheSystemsWords) {
  // ErrorText gives the system's own message for the code.
  EXPECT_EQ(Os::ErrorText(ENAMETOOLONG), "File name too long");
  EXPECT_EQ(Os::FileErrorCode(EDQUOT), 112);
  // ELOOP has no mapping and gives 0.
  EXPECT_EQ(Os::FileErrorCode(ELOOP), 0);
}

}  // namespace
