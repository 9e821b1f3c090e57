// Linux only: the user's language comes from the environment (LC_ALL, LC_MESSAGES, LANG).

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "core/KrnApp.h"
#include "core/KrnLang.h"
#include "core/KrnUserLang.h"

namespace {

class LangEnvironmentTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetLangState(); }
  void TearDown() override { ResetLangState(); }
};

TEST_F(LangEnvironmentTest, ManagerStartsWithTheLanguageOfTheEnvironment) {
  struct Saved {
    const char* name;
    std::optional<std::string> value;
  } saved[] = {{"LC_ALL", {}}, {"LC_MESSAGES", {}}, {"LANG", {}}};
  for (auto& s : saved)
    if (const char* v = std::getenv(s.name)) s.value = v;

  auto languageWith = [](const char* all, const char* messages, const char* lang) {
    // ResetLangState makes the next KrnLangManager call start afresh and read the environment
    // again.
    ResetLangState();
    setenv("LC_ALL", all, 1);
    setenv("LC_MESSAGES", messages, 1);
    setenv("LANG", lang, 1);
    EXPECT_EQ(UserDefaultLangID(), KrnLangManager().GetLanguageID());
    return KrnLangManager().GetLanguageID();
  };
  // LC_ALL wins over LC_MESSAGES and LANG. An empty variable counts as unset, so the next one
  // decides, and with all three empty the result is 0x0409.
  EXPECT_EQ(languageWith("fr_BE.UTF-8", "nl_BE.UTF-8", "de_DE.UTF-8"), 0x080Cu);
  EXPECT_EQ(languageWith("", "nl_BE.UTF-8", "de_DE.UTF-8"), 0x0813u);
  EXPECT_EQ(languageWith("", "", "de_AT.UTF-8"), 0x0C07u);
  EXPECT_EQ(languageWith("", "", ""), 0x0409u);

  for (auto& s : saved)
    if (s.value)
      setenv(s.name, s.value->c_str(), 1);
    else
      unsetenv(s.name);
}

}  // namespace
