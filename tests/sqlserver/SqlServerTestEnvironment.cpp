// The test program's TDS test server in its default, demanding mode, on a free port. A
// program that cannot start it fails every test (SqlServerDbTest::SetUp), not in the global
// set-up: a fatal failure there would have gtest mark the tests skipped.

#include <gtest/gtest.h>

#include <memory>

#include "sqlserver/SqlServerTestSupport.h"
#include "support/TempDir.h"

namespace {

class TTdsEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    dir_ = std::make_unique<TempDir>();
    try {
      server_.Start(OV_TDS_SERVER_SCRIPT, dir_->str(), kSaPassword);
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
      return;
    }
    SetTdsServer(&server_);
  }
  void TearDown() override {
    SetTdsServer(nullptr);
    server_.Stop();
    dir_.reset();
  }

 private:
  std::unique_ptr<TempDir> dir_;
  TTdsTestServer server_;
};

[[maybe_unused]] auto* const gEnvironment =
    ::testing::AddGlobalTestEnvironment(new TTdsEnvironment);

}  // namespace
