#include "logfiles/OvLogFilesIndex.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "core/KrnApp.h"
#include "core/KrnError.h"
#include "core/KrnFormat.h"
#include "core/KrnText.h"
#include "core/KrnUtils.h"
#include "logfiles/OvLogFileAppend.h"
#include "logfiles/OvLogFileFormat.h"

namespace {

struct ListedFile {
  std::string name;
  int64_t time;
  int64_t size;
};

bool HasLogExtension(const std::string& name) {
  return name.size() > 4 && SameText(std::string_view(name).substr(name.size() - 4), ".log");
}

// The "*.log" files of a folder, in listing order; hidden files and folders are not listed.
// A folder that has gone lists nothing.
std::vector<ListedFile> ListLogFiles(const std::string& root) {
  std::vector<ListedFile> out;
  for (Os::TFolderEntry& e : Os::ListFiles(root))
    if (HasLogExtension(e.Name)) out.push_back({std::move(e.Name), e.WriteTime, e.Size});
  // In name order, as an NTFS folder lists them, so that every query visits files in the same
  // order.
  std::sort(out.begin(), out.end(), [](const ListedFile& a, const ListedFile& b) {
    int c = CompareText(a.name, b.name);
    return c != 0 ? c < 0 : CompareStr(a.name, b.name) < 0;
  });
  return out;
}

// Character reads through an open file, in small blocks. A file with a byte-order mark is
// read after it; UTF-16 files (marked, or recognised by their first line) by code unit.
class TRangeReader {
 public:
  TRangeReader(const Os::TFile& file, const std::string& name, int64_t size)
      : file_(file), name_(name), bytes_(size) {
    std::string head;
    for (int64_t i = 0; i < std::min<int64_t>(kTextFormHeadBytes, size); ++i)
      head += static_cast<char>(Byte(i));
    const TTextForm form = DetectTextForm(head);
    unit_ = form.Utf16() ? 2 : 1;
    bigEndian_ = form.BigEndian();
    base_ = static_cast<int64_t>(form.Skip);
  }
  int64_t size() const { return (bytes_ - base_) / unit_; }
  int64_t pos = 0;

  // -1 at the end of the file; the position does not move then.
  int Get() {
    if (pos >= size()) return -1;
    return At(pos++);
  }
  int At(int64_t p) {
    const int64_t b = base_ + p * unit_;
    if (unit_ == 1) return Byte(b);
    return bigEndian_ ? Byte(b) << 8 | Byte(b + 1) : Byte(b + 1) << 8 | Byte(b);
  }
  // Appends character c as the line's text: bytes as they are, UTF-16 units as UTF-8.
  void Append(std::string& line, int c) const {
    if (unit_ == 1)
      line += static_cast<char>(c);
    else
      AppendUtf8(line, static_cast<uint32_t>(c));
  }

 private:
  int Byte(int64_t p) {
    if (p < blockStart_ || p >= blockStart_ + blockLen_) Load(p);
    return static_cast<unsigned char>(block_[p - blockStart_]);
  }
  void Load(int64_t p) {
    int64_t start = p >= kBlock / 2 ? p - kBlock / 2 : 0;
    size_t n = 0;
    if (Os::TError err = file_.ReadAt(start, block_, kBlock, n)) Fail(Os::ErrorText(err));
    if (n == 0) Fail("The file was cut short while it was read.");
    blockStart_ = start;
    blockLen_ = static_cast<int64_t>(n);
    if (p >= blockStart_ + blockLen_) Fail("The file was cut short while it was read.");
  }
  [[noreturn]] void Fail(const std::string& reason) const {
    RaiseError(Format("Error reading file \"%s\". %s", {name_, reason}));
  }

  static constexpr int64_t kBlock = 4096;
  const Os::TFile& file_;
  const std::string& name_;
  int64_t bytes_;
  int unit_ = 1;
  bool bigEndian_ = false;
  int64_t base_ = 0;
  char block_[kBlock];
  int64_t blockStart_ = 0;
  int64_t blockLen_ = 0;
};

// A line forward from the reader's position; leaves the position on the first character of
// the next line, on the last line-break character at the end of the file, or at the end when
// the line had no break.
std::string ReadLineForward(TRangeReader& r) {
  std::string line;
  int c;
  while ((c = r.Get()) >= 0 && c != '\r' && c != '\n' && c != 0) r.Append(line, c);
  if (c == '\r' || c == '\n') {
    while ((c = r.Get()) == '\r' || c == '\n') {
    }
    if (c >= 0 || r.pos > 0) --r.pos;
  }
  return line;
}

// The last non-empty line of the file.
std::string ReadLastLine(TRangeReader& r) {
  int64_t p = r.size() - 1;
  while (p >= 0 && (r.At(p) == '\r' || r.At(p) == '\n')) --p;
  int64_t end = p + 1;
  while (p >= 0 && r.At(p) != '\r' && r.At(p) != '\n') --p;
  std::string line;
  for (int64_t i = p + 1; i < end; ++i) r.Append(line, r.At(i));
  return line;
}

}  // namespace

void TOvLogFileInfo::SetRange(TDateTime first, TDateTime last) {
  First = first;
  Last = last;
  HasRange = first != 0 && last != 0;
}

bool TOvLogFileInfo::Overlaps(TDateTime from, TDateTime to) const {
  if (!HasRange || First > Last) return true;
  if (from == 0 && to == 0) return true;
  if (from == 0) return to >= First;
  if (to == 0) return from <= Last;
  return from <= Last && to >= First;
}

std::string StationOfFileName(const std::string& name) {
  if (name.empty() || name[0] != '[') return {};
  size_t close = name.find(']', 1);
  if (close == std::string::npos) return {};
  return name.substr(1, close - 1);
}

TDateTime LogLineTime(std::string_view line) {
  size_t tab = line.find('\t');
  if (tab == std::string_view::npos) return 0;
  std::string_view text = line.substr(0, tab);
  if (StartsText("TS=", text)) text.remove_prefix(3);
  TDateTime t = 0;
  return ParseLogDateTime(text, t) ? t : 0;
}

TOvLogFilesIndex::TOvLogFilesIndex() {
  // Names as the file system tells them apart: Linux keeps [WS07] and [ws07] as two files.
  files_.SetCaseSensitive(!Os::FileNamesIgnoreCase());
}

TOvLogFilesIndex::~TOvLogFilesIndex() {
  SetActive(false);
}

void TOvLogFilesIndex::SetActive(bool on) {
  if (on == active_) return;
  if (on) {
    if (root_.empty()) RaiseError("Log root is empty");
    if (!DirectoryExists(root_)) RaiseError("Log root does not exist: " + root_);
    scanned_ = false;
    changed_ = false;
    watcher_.Start(root_);
    active_ = true;
  } else {
    watcher_.Stop();
    files_.Clear();
    scanned_ = false;
    active_ = false;
  }
}

bool TOvLogFilesIndex::ScanIfDue(bool retryUnreadable) {
  if (watcher_.TakeChanges()) changed_ = true;
  if (scanned_ && !(autoRescan_ && changed_) && !(retryUnreadable && !unreadable_.empty()))
    return false;
  // Cleared when the scan starts: a change reported during or after it sets it again.
  changed_ = false;
  Scan();
  return true;
}

void TOvLogFilesIndex::RaiseUnreadable() const {
  if (unreadable_.empty()) return;
  std::string msg = "Errors loading log files:";
  for (const TUnreadable& u : unreadable_) msg += "\r\n" + u.Name + ": " + u.Reason;
  RaiseError(msg);
}

int TOvLogFilesIndex::Count() {
  if (ScanIfDue(false)) RaiseUnreadable();
  return files_.Count();
}

int TOvLogFilesIndex::Update() {
  ScanIfDue(true);
  return files_.Count();
}

void TOvLogFilesIndex::Rescan() {
  watcher_.TakeChanges();
  changed_ = false;
  Scan();
}

void TOvLogFilesIndex::Scan() {
  DiagnosticLine("Scanning log files", 1);
  for (int i = 0; i < files_.Count(); ++i) files_.Objects(i)->Seen = false;
  unreadable_.clear();
  const std::string folder = IncludeTrailingPathDelimiter(root_);
  // Names as the file system tells them apart (Linux keeps [WS07] and [ws07] as two files);
  // a map keeps the lookups linear in the number of files.
  std::unordered_map<std::string, int> known;
  known.reserve(static_cast<size_t>(files_.Count()));
  for (int i = 0; i < files_.Count(); ++i) known.emplace(files_.Strings(i), i);
  for (const ListedFile& f : ListLogFiles(root_)) {
    auto it = known.find(f.name);
    int index = it == known.end() ? -1 : it->second;
    if (index < 0) {
      auto info = std::make_unique<TOvLogFileInfo>();
      info->FileName = folder + f.name;
      info->Station = StationOfFileName(f.name);
      info->FileTime = f.time;
      info->FileSize = f.size;
      try {
        ReadRange(*info);
        info->Seen = true;
        files_.AddObject(f.name, info.release());
      } catch (const std::exception& e) {
        unreadable_.push_back({f.name, e.what(), f.size});
      }
      continue;
    }
    TOvLogFileInfo* info = files_.Objects(index);
    if (info->FileTime == f.time && info->FileSize == f.size) {
      info->Seen = true;
      continue;
    }
    try {
      ReadRange(*info);
      info->FileTime = f.time;
      info->FileSize = f.size;
      info->Seen = true;
    } catch (const std::exception& e) {
      unreadable_.push_back({f.name, e.what(), f.size});
    }
  }
  for (int i = files_.Count() - 1; i >= 0; --i)
    if (!files_.Objects(i)->Seen) files_.Delete(i);
  scanned_ = true;
}

void TOvLogFilesIndex::ReadRange(TOvLogFileInfo& info) {
  info.SetRange(0, 0);
  Os::TFile file;
  OpenLogFileForReading(info.FileName, file);
  int64_t size = 0;
  if (Os::TError err = file.Size(size))
    RaiseError(Format("Cannot open file \"%s\". %s", {info.FileName, Os::ErrorText(err)}));
  TRangeReader r(file, info.FileName, size);
  if (r.size() <= 0) return;
  TDateTime first = 0, last = 0;
  std::string line1 = ReadLineForward(r);
  if (StartsText(LogHeaderPrefix, line1) && r.pos < r.size())
    first = LogLineTime(ReadLineForward(r));
  if (r.pos < r.size()) last = LogLineTime(ReadLastLine(r));
  info.SetRange(first, last);
}

void TOvLogFilesIndex::DeleteLogFile(int index) {
  Os::RemoveFile(files_.Objects(index)->FileName);
  files_.Delete(index);
}
