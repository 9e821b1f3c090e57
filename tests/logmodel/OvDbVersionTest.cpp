/*
 * Runs CheckDbVersionText over a table of stored and required version texts, where each row names
 * the exception text it expects, or nullptr when the check should pass. A recording log is
 * installed in the application core, so the one case that is only logged can be checked
 * afterwards. The core is reset to nullptr at the end.
 */
#include "logmodel/OvDbVersion.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/KrnApp.h"
#include "core/KrnError.h"
#include "core/KrnInterfacedObject.h"
#include "support/TestDoubles.h"

namespace {}  // namespace

TEST(DbVersion, OutcomesOfTheCheck) {
  TApplicationBaseCore core(nullptr, false);
  auto* log = KrnNew<TRecordingLog>();
  core.ApplicationLog = TIntf<IApplicationLog>(log);
  SetApplicationCore(&core);
  struct Case {
    const char* stored;
    const char* required;
    const char* error;  // nullptr: accepted
  } cases[] = {
      {"6.0", "6.0", nullptr},
      {"6.2", "6.0", nullptr},
      {"6..0", "6.0", nullptr},
      {" 6. 0", "6.0", nullptr},
      {"1.0", "1.1", nullptr},  // older minor: only logged
      {"", "6.0", "Please update the database"},
      {"7.0", "6.0", "The database version 7.0 is to new for this version of Orvanta"},
      {"5.0", "6.0", "Please upgrade the database (5.0 ==>6.0)"},
      {"0.9", "1.1", "Please upgrade the database (0.9 ==>1.1)"},
      {"6", "6.0", "Unknown Db version format: 6"},
      {"6.0.1", "6.0", "Unknown Db version format: 6.0.1"},
      {"6.x", "6.0", "Invalid Db version: 6.x"},
  };
  for (const auto& c : cases) {
    try {
      CheckDbVersionText(c.stored, c.required);
      EXPECT_EQ(c.error, nullptr) << c.stored;
    } catch (const EKrnError& e) {
      // ASSERT ends the test at a row that should have passed, before e.what() could be compared
      // with a null pointer.
      ASSERT_NE(c.error, nullptr) << c.stored;
      EXPECT_STREQ(e.what(), c.error);
    }
  }
  // The log holds exactly one line, from the 1.0 against 1.1 row; the throwing rows add nothing to
  // it.
  EXPECT_EQ(log->lines, std::vector<std::string>{"Please upgrade the database (1.0 ==>1.1)"});
  SetApplicationCore(nullptr);
}
