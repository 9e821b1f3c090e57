#include "logfiles/OvLogFilesDataSet.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/KrnError.h"
#include "core/KrnFormat.h"
#include "core/KrnText.h"
#include "logfiles/OvLogFileAppend.h"

bool NextLogLine(const std::string& buf, size_t& pos, std::string_view& line) {
  const size_t n = buf.size();
  if (pos >= n) return false;
  const char* base = buf.data();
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

TOvLogFilesDataSet::TOvLogFilesDataSet(const TDbSelectFilters* filters,
                                       const TFunctionCodeMap& codes, TOvLogFilesIndex& index,
                                       int32_t maxCount)
    : index_(index), maxCount_(maxCount), reader_(codes), selection_(filters) {}

void TOvLogFilesDataSet::AfterConstruction() {
  TKrnInterfacedObject::AfterConstruction();
  if (maxCount_ <= 0) {
    exhausted_ = true;
    return;
  }
  index_.Count();
  MoveToUsableFile();
}

int32_t TOvLogFilesDataSet::QueryInterface(const TGUID& iid, void** obj) {
  return QueryInterfaceOf<IV3DbDataSet>(this, iid, obj);
}

bool TOvLogFilesDataSet::Eof() {
  // The folder is rescanned once, when the query starts (AfterConstruction): changes made
  // while it is read are seen by the next query, and the walk's positions stay valid.
  return exhausted_ || fileIndex_ >= index_.KnownCount();
}

void TOvLogFilesDataSet::ReadInto(TObject* target) {
  auto* m = dynamic_cast<TDbLogMessage*>(target);
  if (!m) RaiseInvalidCast();
  m->Assign(message_);
}

void TOvLogFilesDataSet::Next() {
  if (Eof()) return;
  if (delivered_ >= maxCount_) {
    exhausted_ = true;
    content_.clear();
    return;
  }
  if (SearchNextMatch()) return;
  ++fileIndex_;
  MoveToUsableFile();
}

void TOvLogFilesDataSet::MoveToUsableFile() {
  while (!Eof()) {
    const TOvLogFileInfo& info = *index_.Items(fileIndex_);
    if (selection_.FileIsUsable(info)) {
      LoadFile(info);
      if (SearchNextMatch()) return;
    }
    ++fileIndex_;
  }
  content_.clear();
}

void TOvLogFilesDataSet::LoadFile(const TOvLogFileInfo& info) {
  content_.clear();
  linePos_ = 0;
  int fd = OpenLogFileForReading(info.FileName);
  struct stat st;
  if (fstat(fd, &st) == 0 && st.st_size > 0) content_.reserve(static_cast<size_t>(st.st_size));
  char buf[1 << 16];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0) {
      int err = errno;
      close(fd);
      content_.clear();
      RaiseError(Format("Error reading file \"%s\". %s", {info.FileName, std::strerror(err)}));
    }
    if (n == 0) break;
    content_.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  // A file re-saved by an editor may start with a byte-order mark; UTF-16 is read as text.
  const TTextBom bom = DetectBom(content_);
  if (bom == TTextBom::Utf16LE || bom == TTextBom::Utf16BE)
    content_ =
        Utf16BytesToUtf8(std::string_view(content_).substr(BomSize(bom)), bom == TTextBom::Utf16BE);
  else
    linePos_ = BomSize(bom);
}

bool TOvLogFilesDataSet::SearchNextMatch() {
  std::string_view line;
  while (NextLogLine(content_, linePos_, line)) {
    if (!reader_.ReadLine(line, message_)) continue;
    if (!selection_.Accepts(message_)) continue;
    ++delivered_;
    return true;
  }
  return false;
}
