// One reading of a boolean in every store: the words an administrator writes by hand, and a
// message that names the key and the file for any other text.

// The stores' headers come before the test support's, which includes windows.h there.
#include "settings/KrnClasses.h"
#include "settings/SettingsBaseline.h"
#include "settings/SettingsValues.h"

#include <gtest/gtest.h>

#include "SettingsTestSupport.h"

namespace {

struct TBoolCase {
  const char* text;
  int expected;  // 1 true, 0 false, -1 the default, 2 an error
};

const TBoolCase kBoolCases[] = {
    {"1", 1},     {"0", 0},     {"true", 1},  {"False", 0}, {"YES", 1}, {"no", 0},
    {"On", 1},    {"OFF", 0},   {" yes ", 1}, {"2", 1},     {"0x0", 0}, {"", -1},
    {"maybe", 2}, {"truth", 2}, {"1 0", 2},   {"-", 2},     {"ja", 2},
};

}  // namespace

TEST(SettingsValues, BooleansReadAlikeInAFileWrittenByHandAndInMemory) {
  TScratchFolder folder;
  const std::string name = folder.File("DbCfg.ini");
  std::string text = "; written by hand\r\n[LogFiles]\r\n";
  for (size_t i = 0; i < std::size(kBoolCases); ++i)
    text += "k" + std::to_string(i) + "=" + kBoolCases[i].text + "\r\n";
  WriteWholeFile(name, text);
  TIntf<ISettingsStorage> file = IniFileStore(name);
  // The memory copy that the selector and ovlog config read, naming the file as well.
  TIntf<ISettingsStorage> copy = CopyOfSettings(*file);
  for (size_t i = 0; i < std::size(kBoolCases); ++i) {
    const TBoolCase& k = kBoolCases[i];
    const std::string key = "k" + std::to_string(i);
    SCOPED_TRACE(std::string("\"") + k.text + "\"");
    for (ISettingsStorage* store : {file.get(), copy.get()}) {
      for (bool def : {false, true}) {
        const std::string got = ErrorText([&] {
          if (store->ReadBool("LogFiles", key, def) != (k.expected == -1 ? def : k.expected == 1))
            throw std::runtime_error("wrong value");
        });
        if (k.expected == 2)
          EXPECT_EQ(got, "Invalid value \"" + std::string(k.text) + "\" of key " + key +
                             " in section [LogFiles] of " + name + ": " + SBooleanExpected);
        else
          EXPECT_EQ(got, "<no error>");
      }
    }
  }
  // An absent key is its default everywhere.
  EXPECT_TRUE(file->ReadBool("LogFiles", "absent", true));
  EXPECT_FALSE(copy->ReadBool("LogFiles", "absent", false));
}
