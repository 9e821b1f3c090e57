// The log-file reader: lines of any bytes, and the same bytes as a file of a log folder
// (byte-order marks, UTF-16, the index's look at the first and last lines, a query).

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzTarget.h"
#include "core/KrnApp.h"
#include "core/KrnDateUtils.h"
#include "core/KrnError.h"
#include "core/KrnText.h"
#include "logfiles/OvLogFileFormat.h"
#include "logfiles/OvLogFilesDataSet.h"
#include "logfiles/OvLogFilesIndex.h"

namespace {

// A folder of this process for the file form of the inputs.
class TFolder {
 public:
  TFolder() {
    SetRegionalSettings(TFormatSettings::Iso());
    SetMessageDialogHook([](const std::string&, TMsgDlgType, uint32_t, int) {});
    std::string pattern = (std::filesystem::temp_directory_path() / "ovfuzz-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

void ReadLines(const std::string& content, const TFunctionCodeMap& codes) {
  static TOvLogLineReader reused(codes);
  static TDbLogMessage kept;
  size_t pos = 0;
  std::string_view line;
  while (NextLogLine(content, pos, line)) {
    TOvLogLineReader fresh(codes);
    TDbLogMessage m;
    const bool read = fresh.ReadLine(line, m);
    const TLogLineKind kind = ClassifyLogLine(DecodeLogText(line));
    Check(read == (kind == TLogLineKind::Tagged || kind == TLogLineKind::Legacy),
          "a line is read exactly when it is tagged or legacy", std::string(line));
    Check(reused.ReadLine(line, kept) == read, "a reused reader reads the same lines");
    if (read) Check(kept == m, "a reused record reads like a fresh one", std::string(line));
  }
}

void ReadAsFile(const std::string& folder, const std::string& content,
                const TFunctionCodeMap& codes) {
  // A new name for every input: the index sees a new file and reads its range.
  static int inputs = 0;
  const std::string name = folder + "/[WS07] " + std::to_string(inputs % 2) + ".log";
  std::error_code ec;
  std::filesystem::remove(folder + "/[WS07] " + std::to_string(++inputs % 2) + ".log", ec);
  std::ofstream(name, std::ios::binary | std::ios::trunc) << content;
  static TOvLogFilesIndex index;
  if (!index.Active()) {
    index.SetRoot(folder);
    index.SetActive(true);
  }
  TDbSelectFilters filters;
  filters.AddNew<TCreatedDateTimeFilter>(EncodeDate(2020, 1, 1), EncodeDate(2021, 1, 1));
  const TDbSelectFilters* const queries[] = {nullptr, &filters};
  for (const TDbSelectFilters* f : queries) {
    try {
      TIntf<IV3DbDataSet> rs = KrnNewIntf<IV3DbDataSet, TOvLogFilesDataSet>(f, codes, index, 1000);
      TDbLogMessage m;
      for (int n = 0; !rs->Eof() && n < 100000; ++n) {
        rs->ReadInto(&m);
        rs->Next();
      }
    } catch (const EKrnError&) {
      // A file that cannot be read is reported; that is not a finding.
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TFolder folder;
  static TFunctionCodeMap codes;
  const std::string content(reinterpret_cast<const char*>(data), size);
  ReadLines(content, codes);
  if (!folder.path().empty()) ReadAsFile(folder.path(), content, codes);
  return 0;
}
