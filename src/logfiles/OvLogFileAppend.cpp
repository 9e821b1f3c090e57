#include "logfiles/OvLogFileAppend.h"

#include <chrono>

#include "core/KrnDateUtils.h"
#include "core/KrnError.h"
#include "core/KrnFormat.h"
#include "core/KrnText.h"
#include "core/KrnUtils.h"
#include "logfiles/OvLogFileFormat.h"

namespace {

std::string ReasonOf(Os::TError err) {
  if (err == Os::kNotRegularFile) return SNotRegularFile;
  return err == Os::kSymbolicLink ? SSymbolicLink : FileErrorText(err);
}

bool IsStaleNewFile(const Os::TFolderEntry& e, int64_t nowNs) {
  constexpr std::string_view kLog = ".log.new-";
  const size_t at = e.Name.rfind(".new-");
  if (at == std::string::npos || at < 4 || !Os::IsPublishTempName(e.Name)) return false;
  if (!SameText(std::string_view(e.Name).substr(at - 4, kLog.size()), kLog)) return false;
  return nowNs - e.WriteTime >
         std::chrono::duration_cast<std::chrono::nanoseconds>(kStaleNewFileAge).count();
}

// How the file's text is written, from its first bytes, and whether its last line is ended.
struct TFileEnd {
  TTextForm form;
  bool atLineStart = true;
};

TFileEnd ReadFileEnd(const Os::TFile& file) {
  TFileEnd end;
  int64_t size = 0;
  if (file.Size(size) != 0 || size == 0) return end;
  char head[kTextFormHeadBytes] = {};
  size_t n = 0;
  if (file.ReadAt(0, head, sizeof head, n) == 0 && n > 0)
    end.form = DetectTextForm(std::string_view(head, n));
  char tail[2] = {};
  const int64_t from = size >= 2 ? size - 2 : 0;
  if (file.ReadAt(from, tail, static_cast<size_t>(size - from), n) != 0 || n == 0) return end;
  const bool empty = static_cast<size_t>(size) == end.form.Skip;
  if (end.form.Utf16() && n == 2) {
    const char c =
        end.form.BigEndian() ? (tail[0] == 0 ? tail[1] : 0) : (tail[1] == 0 ? tail[0] : 0);
    end.atLineStart = c == '\n' || c == '\r' || empty;
  } else if (!end.form.Utf16()) {
    const char c = tail[n - 1];
    end.atLineStart = c == '\n' || c == '\r' || empty;
  }
  return end;
}

std::string Encoded(std::string_view text, const TTextForm& form) {
  if (form.Utf16()) return Utf8ToUtf16Bytes(text, form.BigEndian());
  return std::string(text);
}

// One append per line, so concurrent writers never interleave inside a line. The lock keeps
// the look at the file's end from seeing another writer of this program half-way through
// its line (the file system extends a file page by page); an unlockable file is written
// without it after a second.
Os::TError AppendLine(const std::string& path, std::string_view line) {
  Os::TFile file;
  Os::TError err = file.Open(path, Os::TFile::TMode::ReadAppend);
  // A file we may write but not read: no look at its end.
  if (Os::IsAccessDenied(err)) err = file.Open(path, Os::TFile::TMode::Append);
  if (err != 0) return err;
  file.LockForAppend(std::chrono::seconds(1));
  const TFileEnd end = ReadFileEnd(file);
  std::string data = end.atLineStart ? std::string() : std::string("\r\n");
  data += line;
  size_t written;
  err = file.Append(Encoded(data, end.form), written);
  if (err != 0) file.TakeBack(written);
  const Os::TError closeErr = file.Close();
  return err != 0 ? err : closeErr;
}

// A new file appears whole, with its header line and the first message, so no other
// writer's line can come before the header and a failed write leaves no file.
Os::TError CreateWithHeader(const std::string& path, std::string_view line) {
  std::string first = LogHeaderLine(Now()) + "\r\n";
  first += line;
  return Os::PublishNewFile(path, first);
}

}  // namespace

std::string AppendToLogFile(const std::string& path, std::string_view line) {
  Os::TError err;
  switch (Os::KindOf(path)) {
    case Os::TPathKind::Missing:
      err = CreateWithHeader(path, line);
      if (Os::IsAlreadyExists(err)) err = AppendLine(path, line);
      break;
    case Os::TPathKind::Other:
      err = Os::kNotRegularFile;
      break;
    default:  // a folder fails to open as the system says
      err = AppendLine(path, line);
      break;
  }
  return err == 0 ? std::string() : ReasonOf(err);
}

int RemoveStaleNewFiles(const std::string& folder) {
  const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  int removed = 0;
  for (const Os::TFolderEntry& e : Os::ListFiles(folder))
    if (IsStaleNewFile(e, now) &&
        Os::RemoveFile(IncludeTrailingPathDelimiter(folder) + e.Name) == 0)
      ++removed;
  return removed;
}

void OpenLogFileForReading(const std::string& path, Os::TFile& file) {
  if (Os::TError err = file.Open(path, Os::TFile::TMode::Read))
    RaiseError(Format("Cannot open file \"%s\". %s",
                      {path, err == Os::kNotRegularFile ? SNotRegularFile : Os::ErrorText(err)}));
}
