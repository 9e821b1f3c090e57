// What ovlog does alike with every kind (contract/OvlogKindContract.h), for a log-files folder.

#include "contract/OvlogKindContract.h"

namespace {

class LogFilesOvlogKind : public ::testing::Test {
 protected:
  std::vector<std::string> Source() { return {"--folder", dir.str()}; }
  static TOvlogKind OvlogKind() { return {}; }
  TempDir dir;
};

}  // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(LogFilesContract, OvlogKindContract, LogFilesOvlogKind);
