#include "logfiles/OvLogFileChunks.h"

#include <algorithm>
#include <cstring>

#include "core/KrnError.h"
#include "core/KrnFormat.h"
#include "core/KrnText.h"
#include "logfiles/OvLogFileAppend.h"

namespace {

class TReadFile {
 public:
  explicit TReadFile(const std::string& name) : name_(name) { OpenLogFileForReading(name, file_); }

  int64_t Size() {
    int64_t size = 0;
    if (Os::TError err = file_.Size(size)) Fail(err);
    return size;
  }
  // Appends up to len bytes from offset to out; fewer only at the end of the file.
  size_t ReadAt(int64_t offset, size_t len, std::string& out) {
    const size_t start = out.size();
    out.resize(start + len);
    size_t done = 0;
    if (Os::TError err = file_.ReadAt(offset, out.data() + start, len, done)) Fail(err);
    out.resize(start + done);
    return done;
  }

 private:
  [[noreturn]] void Fail(Os::TError err) {
    RaiseError(Format("Error reading file \"%s\". %s", {name_, Os::ErrorText(err)}));
  }

  const std::string& name_;
  Os::TFile file_;
};

bool IsBreak(char c) {
  return c == '\r' || c == '\n';
}

// Reads on from the end of text until a line break or the end of the file; text then ends
// with that break (or at the end of the file).
void ReadToLineEnd(TReadFile& file, int64_t offset, std::string& text) {
  if (!text.empty() && IsBreak(text.back())) return;
  constexpr size_t kStep = 64 * 1024;
  for (;;) {
    const size_t old = text.size();
    const size_t got = file.ReadAt(offset + static_cast<int64_t>(old), kStep, text);
    const auto end = text.begin() + static_cast<std::ptrdiff_t>(old);
    auto brk = std::find_if(end, text.end(), IsBreak);
    if (brk != text.end()) {
      text.erase(brk + 1, text.end());
      return;
    }
    if (got < kStep) return;
  }
}

}  // namespace

int LogChunkCount(int64_t size, int64_t chunkBytes) {
  return static_cast<int>(std::max<int64_t>(1, (size + chunkBytes - 1) / chunkBytes));
}

std::string_view ReadLogChunk(const std::string& fileName, int part, int parts, std::string& buffer,
                              int64_t chunkBytes) {
  buffer.clear();
  TReadFile file(fileName);
  const int64_t size = file.Size();
  std::string head;
  file.ReadAt(0, kTextFormHeadBytes, head);
  const TTextForm form = DetectTextForm(head);
  if (form.Utf16()) {
    if (part != 0) return {};
    const auto skip = static_cast<int64_t>(form.Skip);
    std::string bytes;
    file.ReadAt(skip, static_cast<size_t>(std::max<int64_t>(0, size - skip)), bytes);
    buffer = Utf16BytesToUtf8(bytes, form.BigEndian());
    return buffer;
  }
  // Cuts fall on the file's bytes, the byte-order mark included: it is left out of piece 0's
  // text only.
  const int64_t begin = part * chunkBytes;
  const int64_t end = part + 1 >= parts ? size : std::min(size, (part + 1) * chunkBytes);
  if (begin >= end) return {};
  // A piece after the first starts behind the first line break at or after its start - 1: the
  // line running over the cut belongs to the piece before.
  const int64_t from = part == 0 ? 0 : begin - 1;
  file.ReadAt(from, static_cast<size_t>(end - from), buffer);
  size_t start = 0;
  if (part > 0) {
    const size_t brk = buffer.find_first_of("\r\n");
    if (brk == std::string::npos || from + static_cast<int64_t>(brk) >= end - 1) return {};
    start = brk + 1;
  }
  if (static_cast<int64_t>(buffer.size()) == end - from) ReadToLineEnd(file, from, buffer);
  if (part == 0) start = std::min(form.Skip, buffer.size());
  return std::string_view(buffer).substr(start);
}

bool NextLogLine(std::string_view text, size_t& pos, std::string_view& line) {
  const size_t n = text.size();
  if (pos >= n) return false;
  const char* base = text.data();
  const void* lf = std::memchr(base + pos, '\n', n - pos);
  size_t end = lf ? static_cast<size_t>(static_cast<const char*>(lf) - base) : n;
  // A lone CR ends a line as well.
  const void* cr = std::memchr(base + pos, '\r', end - pos);
  if (cr) {
    size_t c = static_cast<size_t>(static_cast<const char*>(cr) - base);
    line = std::string_view(base + pos, c - pos);
    pos = (c + 1 < n && base[c + 1] == '\n') ? c + 2 : c + 1;
    return true;
  }
  line = std::string_view(base + pos, end - pos);
  pos = end + 1;
  return true;
}
