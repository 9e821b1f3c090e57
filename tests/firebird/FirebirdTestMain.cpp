// One Firebird server for the whole run: the tests of this executable share it.

#include <gtest/gtest.h>

#include <memory>

#include "FirebirdTestServer.h"
#include "firebird/FirebirdDbSettings.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // The default login's user gets the built-in default password.
  std::unique_ptr<TFirebirdDbSettings> defaults(NewSettings<TFirebirdDbSettings>(nullptr));
  ::testing::AddGlobalTestEnvironment(new FirebirdTestServer(defaults->DefaultPassword));
  return RUN_ALL_TESTS();
}
