#include "core/KrnCipher.h"

#include <gtest/gtest.h>

#include "core/KrnError.h"

TEST(Cipher, RoundTripsAndNeedsTheSameKey) {
  for (std::string pw : {std::string("secret1"), std::string(""),
                         std::string("pa;ss}w=\"rd \xC3\xA9"), std::string(40, 'x')}) {
    std::string enc = EncryptPassword(pw, "{KEY-ONE}");
    EXPECT_EQ(enc.find(pw.empty() ? "\x01" : pw), std::string::npos);
    EXPECT_EQ(DecryptPassword(enc, "{KEY-ONE}"), pw);
    EXPECT_EQ(enc.size() % 4, 0u);
  }
  std::string enc = EncryptPassword("secret1", "{KEY-ONE}");
  EXPECT_NE(enc, EncryptPassword("secret1", "{KEY-TWO}"));
  EXPECT_THROW(DecryptPassword("not base64!", "{KEY-ONE}"), EKrnError);
  EXPECT_THROW(DecryptPassword("QUJD", "{KEY-ONE}"), EKrnError);
}
