#include "logfiles/OvLogFilesFollower.h"

#include <algorithm>
#include <vector>

#include "core/KrnError.h"
#include "core/KrnFormat.h"
#include "core/KrnText.h"
#include "core/KrnUtils.h"
#include "logfiles/OvLogFileAppend.h"
#include "logfiles/OvLogFilesDataSet.h"

namespace {

constexpr int64_t kBlock = 1 << 16;

// How a file's lines are stored: bytes (UTF-8 or the ANSI code page) or UTF-16 code units, after
// the byte-order mark.
struct TFileEncoding {
  int64_t Base = 0;  // the size of the byte-order mark
  bool Utf16 = false;
  bool BigEndian = false;
};

class TOpenFile {
 public:
  explicit TOpenFile(const std::string& name) : name_(name) {
    OpenLogFileForReading(name, file_);
    if (Os::TError err = file_.Size(Size)) Fail(err);
    if (Os::TError err = file_.Identity(Inode)) Fail(err);
    char head[kTextFormHeadBytes];
    const auto headSize = std::min<int64_t>(static_cast<int64_t>(sizeof head), Size);
    const TTextForm form =
        DetectTextForm(std::string_view(head, static_cast<size_t>(Read(head, headSize, 0))));
    Encoding.Base = static_cast<int64_t>(form.Skip);
    Encoding.Utf16 = form.Utf16();
    Encoding.BigEndian = form.BigEndian();
  }
  TOpenFile(const TOpenFile&) = delete;
  TOpenFile& operator=(const TOpenFile&) = delete;

  // The bytes of [from, to).
  std::string ReadRange(int64_t from, int64_t to) {
    std::string bytes(static_cast<size_t>(to - from), '\0');
    bytes.resize(static_cast<size_t>(Read(bytes.data(), to - from, from)));
    return bytes;
  }

  int64_t Size = 0;
  uint64_t Inode = 0;
  TFileEncoding Encoding;

 private:
  int64_t Read(char* into, int64_t count, int64_t at) {
    size_t done = 0;  // short when the file was cut since its size was taken
    if (Os::TError err = file_.ReadAt(at, into, static_cast<size_t>(count), done)) Fail(err);
    return static_cast<int64_t>(done);
  }
  [[noreturn]] void Fail(Os::TError err) {
    RaiseError(Format("Error reading file \"%s\". %s", {name_, Os::ErrorText(err)}));
  }

  std::string name_;
  Os::TFile file_;
};

// The length of the part of bytes (which start at a character boundary) that ends with the
// last line break, CR or LF; 0 when there is none. A CR whose LF is still to come ends its
// line as well: the LF then reads as an empty line, which holds no message.
size_t CompleteLinesLength(std::string_view bytes, const TFileEncoding& e) {
  if (!e.Utf16) {
    const size_t last = bytes.find_last_of("\r\n");
    return last == std::string_view::npos ? 0 : last + 1;
  }
  for (size_t end = bytes.size() & ~size_t(1); end >= 2; end -= 2) {
    const auto lo = static_cast<unsigned char>(bytes[end - (e.BigEndian ? 1 : 2)]);
    const auto hi = static_cast<unsigned char>(bytes[end - (e.BigEndian ? 2 : 1)]);
    if (hi == 0 && (lo == '\n' || lo == '\r')) return end;
  }
  return 0;
}

// Where the last complete line of a file ends, reading backward block by block.
int64_t EndOfCompleteLines(TOpenFile& f) {
  int64_t end = f.Size;
  if (f.Encoding.Utf16) end -= (end - f.Encoding.Base) % 2;
  while (end > f.Encoding.Base) {
    const int64_t start = std::max(f.Encoding.Base, end - kBlock);
    const std::string block = f.ReadRange(start, end);
    const size_t length = CompleteLinesLength(block, f.Encoding);
    if (length > 0) return start + static_cast<int64_t>(length);
    end = start;
  }
  return f.Encoding.Base;
}

}  // namespace

TOvLogFilesFollower::TOvLogFilesFollower(TOvLogFilesIndex& index, const TDbSelectFilters* filters)
    : index_(index), selection_(filters), reader_(codes_) {}

void TOvLogFilesFollower::Start() {
  // The watcher sees only what this computer writes into the folder; then the folder is
  // listed again at every read (a rescan of an unchanged folder opens no file).
  rescanEveryRead_ = !index_.AutoRescan() || IsNetworkPath(index_.Root());
  files_.clear();
  const int count = index_.Update();
  for (int i = 0; i < count; ++i) {
    const TOvLogFileInfo& info = *index_.Items(i);
    TFileState& state = files_[info.FileName];
    state.SeenSize = info.FileSize;
    state.SeenTime = info.FileTime;
    try {
      TOpenFile f(info.FileName);
      state.Offset = EndOfCompleteLines(f);
      state.Inode = f.Inode;
    } catch (const EKrnError&) {
      state.Offset = info.FileSize;  // what it held before is no news once it can be read
    }
  }
  for (const TOvLogFilesIndex::TUnreadable& u : index_.Unreadable())
    files_[FullName(u.Name)].Offset = u.Size;
}

std::string TOvLogFilesFollower::FullName(const std::string& name) const {
  return IncludeTrailingPathDelimiter(index_.Root()) + name;
}

int TOvLogFilesFollower::ReadAppended(const std::function<void(const TDbLogMessage&)>& sink) {
  if (rescanEveryRead_)
    index_.Rescan();
  else
    index_.Update();
  for (auto& [name, state] : files_) state.Present = false;
  int delivered = 0;
  problems_.clear();
  for (const TOvLogFilesIndex::TUnreadable& u : index_.Unreadable()) {
    problems_.push_back(u.Reason);
    // Still there: its starting point is kept for when it can be read.
    if (auto it = files_.find(FullName(u.Name)); it != files_.end()) it->second.Present = true;
  }
  for (int i = 0; i < index_.KnownCount(); ++i) {
    const TOvLogFileInfo& info = *index_.Items(i);
    TFileState& state = files_[info.FileName];  // a new file starts at its beginning
    state.Present = true;
    if (state.SeenSize == info.FileSize && state.SeenTime == info.FileTime) continue;
    if (!selection_.StationMatches(info)) continue;
    try {
      delivered += ReadFile(info, state, sink);
      state.SeenSize = info.FileSize;
      state.SeenTime = info.FileTime;
    } catch (const EKrnError& e) {
      problems_.push_back(e.what());
    }
  }
  std::erase_if(files_, [](const auto& entry) { return !entry.second.Present; });
  return delivered;
}

int TOvLogFilesFollower::ReadFile(const TOvLogFileInfo& info, TFileState& state,
                                  const std::function<void(const TDbLogMessage&)>& sink) {
  TOpenFile f(info.FileName);
  // Another file under the same name, or one cut shorter: read from its start.
  if ((state.Inode != 0 && f.Inode != state.Inode) || f.Size < state.Offset) state.Offset = 0;
  state.Inode = f.Inode;
  const int64_t start = std::max(state.Offset, f.Encoding.Base);
  if (f.Size <= start) return 0;
  std::string bytes = f.ReadRange(start, f.Size);
  const size_t length = CompleteLinesLength(bytes, f.Encoding);
  if (length == 0) return 0;  // a line still being written
  bytes.resize(length);
  state.Offset = start + static_cast<int64_t>(length);
  if (f.Encoding.Utf16) bytes = Utf16BytesToUtf8(bytes, f.Encoding.BigEndian);
  return ReadLines(bytes, selection_.ChecksComputerOf(info), sink);
}

int TOvLogFilesFollower::ReadLines(const std::string& lines, bool checkComputer,
                                   const std::function<void(const TDbLogMessage&)>& sink) {
  size_t pos = 0;
  std::string_view line;
  int delivered = 0;
  while (NextLogLine(lines, pos, line)) {
    if (!reader_.ReadLine(line, message_) || !selection_.Accepts(message_, checkComputer)) continue;
    sink(message_);
    ++delivered;
  }
  return delivered;
}
