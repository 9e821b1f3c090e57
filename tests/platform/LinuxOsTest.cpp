// The Linux implementation's own parts: the network-mount test and the system's words.

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/Os.h"
#include "platform/linux/LinuxMounts.h"

namespace {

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
  EXPECT_FALSE(IsOnNetworkMount("/mnt/nfsx/db.fdb", mounts));
  EXPECT_FALSE(IsOnNetworkMount("/home/db.fdb", mounts));
}

TEST(LinuxOsTest, ErrorTextsAreTheSystemsWords) {
  EXPECT_EQ(Os::ErrorText(ENAMETOOLONG), "File name too long");
  EXPECT_EQ(Os::FileErrorCode(EDQUOT), 112);
  EXPECT_EQ(Os::FileErrorCode(ELOOP), 0);
}

}  // namespace
