/*
 * Tests that EncryptPassword and DecryptPassword round-trip with the same key and refuse malformed
 * input. On Linux, a child process checks that handling a non-empty password turns off core dumps
 * for that process.
 */
#include "core/KrnCipher.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/KrnError.h"
#include "platform/Os.h"

#ifndef _WIN32
#include <sys/prctl.h>

#include "support/RunInChild.h"
#endif

TEST(Cipher, RoundTripsAndNeedsTheSameKey) {
  for (std::string pw : {std::string("secret1"), std::string(""),
                         std::string("pa;ss}w=\"rd \xC3\xA9"), std::string(40, 'x')}) {
    std::string enc = EncryptPassword(pw, "{KEY-ONE}");
    // An empty needle always matches at 0 in std::string::find, so the empty password is checked
    // with another needle.
    EXPECT_EQ(enc.find(pw.empty() ? "\x01" : pw), std::string::npos);
    EXPECT_EQ(DecryptPassword(enc, "{KEY-ONE}"), pw);
    // The output length is a multiple of 4, as base64 text is.
    EXPECT_EQ(enc.size() % 4, 0u);
  }
  std::string enc = EncryptPassword("secret1", "{KEY-ONE}");
  EXPECT_NE(enc, EncryptPassword("secret1", "{KEY-TWO}"));
  EXPECT_THROW(DecryptPassword("not base64!", "{KEY-ONE}"), EKrnError);
  // Input with base64 length and alphabet, but not made by EncryptPassword, still throws.
  EXPECT_THROW(DecryptPassword("QUJD", "{KEY-ONE}"), EKrnError);
}

#ifndef _WIN32
// Linux only: the dump switch, in child processes (it lasts for the process).
TEST(Cipher, APasswordInClearKeepsTheProcessOutOfCoreDumps) {
  const std::string enc = EncryptPassword("secret1", "{KEY-ONE}");
  struct Case {
    const char* name;
    std::function<void()> use;
    bool dumpable;
  } cases[] = {
      {"deciphered", [&] { DecryptPassword(enc, "{KEY-ONE}"); }, false},
      {"enciphered", [] { EncryptPassword("secret1", "{KEY-ONE}"); }, false},
      {"guarded", [] { GuardPasswordMemory(); }, false},
      {"no password", [] { EncryptPassword("", "{KEY-ONE}"); }, true},
  };
  for (const Case& c : cases) {
    ChildResult r = RunInChild([&] {
      // As a new process starts, whatever the tests before did to this one.
      prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
      if (!Os::Dumpable()) return std::string("not dumpable before");
      c.use();
      return std::string(Os::Dumpable() ? "dumpable" : "not dumpable");
    });
    // Only the empty password leaves the process dumpable.
    EXPECT_EQ(r.report, c.dumpable ? "dumpable" : "not dumpable") << c.name;
  }
}
#endif
