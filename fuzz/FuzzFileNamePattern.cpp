// The file-name pattern: any pattern and message names give a file name in the folder that
// the index reads (never empty, hidden, a path or holding a control character).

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
  try {
    ExpandFileNameFormat(parts[0], m, parts[4], today);
  } catch (const EKrnError&) {
    // Nested "[", unopened "]", unknown variables: reported, and the fallback name is used.
  }
  const std::string name = LogFileNameOf(parts[0], m, MakeFileNameSafe(parts[4]), today);
  Check(!name.empty() && name != "." && name != "..", "a name names a file", name);
  Check(name[0] != '.', "never a hidden file", name);
  for (char c : name) {
    Check(c != '/' && c != '\\', "a name, not a path", name);
    Check(static_cast<unsigned char>(c) >= 0x20, "no control character", name);
  }
  return 0;
}
