// Runs as a CTest test of its own (see CMakeLists.txt): which client library the driver binds
// to is decided by the first Firebird attachment of a process.

#include <gtest/gtest.h>

#include <filesystem>

#include "FirebirdTestSupport.h"
#include "support/TempDir.h"

namespace {

class FirebirdClientLibrary : public FirebirdTest {};

std::string MappedFiles() {
  return ReadWholeFile("/proc/self/maps");
}

}  // namespace

TEST_F(FirebirdClientLibrary, ANamedLibraryIsTheOneTheDriverUses) {
  const std::string system = "/usr/lib/x86_64-linux-gnu/libfbclient.so.2";
  ASSERT_EQ(MappedFiles().find("libfbclient"), std::string::npos) << "not the first attachment";
  TempDir dir;
  std::string copy = dir / "libfbclient.so.2";
  std::filesystem::copy_file(std::filesystem::canonical(system), copy);
  TLogin login = Login(FirebirdTestServer::AdminUser, FirebirdTestServer::AdminPassword);
  login.ClientDllFn = copy;
  auto c = NewConnection(login);
  c->Activate(true);
  EXPECT_TRUE(c->IsConnected());
  std::string maps = MappedFiles();
  EXPECT_NE(maps.find(copy), std::string::npos);
  EXPECT_EQ(maps.find(std::filesystem::canonical(system).string()), std::string::npos);
}
