// The file-name pattern: any pattern and message names give a file name in the folder that
// the index reads (never empty, hidden, a path or holding a control character), or fail as
// the check before a write fails.

#include <string>
#include <vector>

#include "FuzzTarget.h"
#include "core/KrnApp.h"
#include "core/KrnDateUtils.h"
#include "core/KrnError.h"
#include "core/KrnUtils.h"
#include "logfiles/OvLogFileFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    SetMessageDialogHook([](const std::string&, TMsgDlgType, uint32_t, int) {});
    return true;
  }();
  (void)quiet;
  // pattern, computer, user, client and caption, separated by LF.
  std::vector<std::string> parts(5);
  size_t part = 0;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == '\n' && part < 4)
      ++part;
    else
      parts[part] += static_cast<char>(data[i]);
  }
  TDbLogMessage m;
  m.ComputerName = parts[1];
  m.UserName = parts[2];
  m.ClientName = parts[3];
  m.TimeStamp = EncodeDate(2020, 2, 14) + 0.5;
  const TDateTime today = EncodeDate(2021, 3, 4);
  std::string name;
  try {
    name = LogFileNameOf(parts[0], m, MakeFileNameSafe(parts[4]), today);
  } catch (const EKrnError&) {
    // Nested "[", unopened "]", unknown variables: the write stops, and so does the check,
    // as the pattern check before the first write says.
    bool checkFails = false;
    try {
      CheckFileNameFormat(parts[0]);
    } catch (const EKrnError&) {
      checkFails = true;
    }
    Check(checkFails, "a pattern that fails for a message fails the check", parts[0]);
    return 0;
  }
  Check(!name.empty() && name != "." && name != "..", "a name names a file", name);
  Check(name[0] != '.', "never a hidden file", name);
  for (char c : name) {
    Check(c != '/' && c != '\\', "a name, not a path", name);
    Check(static_cast<unsigned char>(c) >= 0x20, "no control character", name);
  }
  return 0;
}
