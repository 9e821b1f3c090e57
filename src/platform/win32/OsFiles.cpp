// Files and folders on Windows.

#include <windows.h>

#include <atomic>
#include <thread>

#include "platform/Os.h"
#include "platform/win32/Wide.h"

namespace Os {

namespace {

// Both TFile::Open and TakeBack use this, so other handles may read, write or delete the file
// while it is open.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE HandleOf(intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);
}

// Writes in pieces of at most 1 << 30 bytes, since WriteFile takes a DWORD count. A write that
// moves zero bytes ends the loop with ERROR_WRITE_FAULT rather than spinning. written holds the
// bytes done even on failure.
TError WriteAll(HANDLE h, std::string_view data, size_t& written) {
  written = 0;
  while (written < data.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(data.size() - written, 1u << 30));
    DWORD n = 0;
    if (!WriteFile(h, data.data() + written, chunk, &n, nullptr)) return LastError();
    if (n == 0) return ERROR_WRITE_FAULT;
    written += n;
  }
  return 0;
}

// A new file with data; flush: through to the disk. A failed write leaves no file.
TError CreateWithData(const std::string& path, std::string_view data, bool flush) {
  const std::wstring wide = Wide(path);
  // CREATE_NEW fails when the name exists, so an existing file is never overwritten.
  THandle h(CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                        FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.Valid()) return LastError();
  size_t written;
  TError err = WriteAll(h.get(), data, written);
  if (err == 0 && flush && !FlushFileBuffers(h.get())) err = LastError();
  if (err == 0) return 0;
  // The handle is closed before DeleteFileW because it was opened without FILE_SHARE_DELETE, which
  // would block the delete.
  CloseHandle(h.get());
  DeleteFileW(wide.c_str());
  return err;
}

// 100-nanosecond steps since 1601 to nanoseconds since 1970.
int64_t UnixNanoseconds(FILETIME ft) {
  // For example, ticks equal to 116444736000000000 give 0, and 10,000,000 ticks more (one second)
  // give 1,000,000,000.
  const int64_t ticks = static_cast<int64_t>(ft.dwHighDateTime) << 32 | ft.dwLowDateTime;
  return (ticks - 116444736000000000LL) * 100;
}

}  // namespace

TPathKind KindOf(const std::string& path) {
  if (path.empty()) return TPathKind::Missing;
  const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return TPathKind::Missing;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return TPathKind::Folder;
  // Device entries count as Other; an empty path counts as Missing.
  return attributes & FILE_ATTRIBUTE_DEVICE ? TPathKind::Other : TPathKind::Regular;
}

bool MayWrite(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  // Only the read-only attribute is checked; a missing file gives false.
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_READONLY);
}

TError RemoveFile(const std::string& path) {
  return DeleteFileW(Wide(path).c_str()) ? 0 : LastError();
}

std::vector<TFolderEntry> ListFiles(const std::string& folder) {
  std::vector<TFolderEntry> out;
  std::wstring pattern = Wide(folder);
  // An empty folder gives the pattern "*" alone, which lists the current folder.
  if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                 nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) return out;
  // Since "." and ".." are folders, they are skipped along with subfolders, hidden files and
  // devices.
  constexpr DWORD kSkipped =
      FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_DEVICE;
  do {
    if (found.dwFileAttributes & kSkipped) continue;
    const int64_t size = static_cast<int64_t>(found.nFileSizeHigh) << 32 | found.nFileSizeLow;
    out.push_back({Narrow(found.cFileName), size, UnixNanoseconds(found.ftLastWriteTime)});
  } while (FindNextFileW(find, &found));
  FindClose(find);
  return out;
}

TError WriteNewFile(const std::string& path, std::string_view data) {
  return CreateWithData(path, data, true);
}

TError RenameOver(const std::string& from, const std::string& to) {
  // MOVEFILE_WRITE_THROUGH makes the call return only once the move is flushed.
  if (MoveFileExW(Wide(from).c_str(), Wide(to).c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return 0;
  return LastError();
}

TError RewriteFile(const std::string& path, std::string_view data) {
  // OPEN_EXISTING makes a missing file fail. The data is written from offset 0 and SetEndOfFile
  // cuts any old tail, so a 100-byte file rewritten with 40 bytes ends at 40.
  THandle h(CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.Valid()) return LastError();
  size_t written;
  if (TError err = WriteAll(h.get(), data, written)) return err;
  if (!SetEndOfFile(h.get()) || !FlushFileBuffers(h.get())) return LastError();
  return 0;
}

// Written under a temporary name and moved into place without replacing, so that a failed
// write leaves no file and the name, once there, has all of data.
TError PublishNewFile(const std::string& path, std::string_view data) {
  // The atomic counter gives concurrent calls in one process distinct names, and the process
  // number keeps processes apart, as in "a.log.new-4120-0".
  static std::atomic<unsigned> counter{0};
  const std::string temp =
      path + ".new-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter++);
  if (TError err = CreateWithData(temp, data, false)) return err;
  // With flags 0 the move fails if path already exists; the temporary file is then deleted.
  if (MoveFileExW(Wide(temp).c_str(), Wide(path).c_str(), 0)) return 0;
  const TError err = LastError();
  DeleteFileW(Wide(temp).c_str());
  return err;
}

// For example, "a.log.new-12-3" gives true. "a.log.new-12-" (nothing after the dash) gives false,
// and so does ".new-1-2" (the marker at 0). A second dash fails the digit test.
bool IsPublishTempName(std::string_view name) {
  // PublishNewFile's suffix: the process number, "-" and a counter.
  const size_t marker = name.rfind(".new-");
  if (marker == std::string_view::npos || marker == 0) return false;
  const std::string_view suffix = name.substr(marker + 5);
  const size_t dash = suffix.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash + 1 == suffix.size()) return false;
  for (size_t i = 0; i < suffix.size(); ++i)
    if (i != dash && (suffix[i] < '0' || suffix[i] > '9')) return false;
  return true;
}

TError RenameNew(const std::string& from, const std::string& to) {
  // Without MOVEFILE_REPLACE_EXISTING the move fails when the name is taken.
  return MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_WRITE_THROUGH) ? 0
                                                                                   : LastError();
}

// ---------------------------------------------------------------- TFile

TFile::~TFile() {
  Close();
}

// FILE_APPEND_DATA without FILE_WRITE_DATA: every write lands at the end as one piece.
TError TFile::Open(const std::string& path, TMode mode) {
  // Reopening first closes any handle already held.
  Close();
  const DWORD access = mode == TMode::Read         ? GENERIC_READ
                       : mode == TMode::ReadAppend ? GENERIC_READ | FILE_APPEND_DATA
                                                   : FILE_APPEND_DATA | SYNCHRONIZE;
  // Appends open a link (a reparse point) itself, which is then refused: they follow none.
  const DWORD flags =
      FILE_ATTRIBUTE_NORMAL | (mode == TMode::Read ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  HANDLE h =
      CreateFileW(Wide(path).c_str(), access, kShareAll, nullptr, OPEN_EXISTING, flags, nullptr);
  if (h == INVALID_HANDLE_VALUE) return LastError();
  handle_ = reinterpret_cast<intptr_t>(h);
  path_ = path;
  BY_HANDLE_FILE_INFORMATION info;
  // A reparse point found on a writing handle is closed and reported as kSymbolicLink.
  if (mode != TMode::Read && GetFileInformationByHandle(h, &info) &&
      (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    Close();
    return kSymbolicLink;
  }
  // Only disk files are kept; pipes, consoles and character devices give kNotRegularFile.
  if (GetFileType(h) == FILE_TYPE_DISK) return 0;
  Close();
  return kNotRegularFile;
}

TError TFile::Close() {
  if (handle_ == kClosed) return 0;
  // The append lock is released before the handle closes.
  UnlockForAppend();
  const bool ok = CloseHandle(HandleOf(handle_));
  handle_ = kClosed;
  return ok ? 0 : LastError();
}

TError TFile::Size(int64_t& size) const {
  LARGE_INTEGER s;
  if (!GetFileSizeEx(HandleOf(handle_), &s)) return LastError();
  size = s.QuadPart;
  return 0;
}

TError TFile::Identity(uint64_t& id) const {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(HandleOf(handle_), &info)) return LastError();
  id = static_cast<uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
  return 0;
}

// Each piece's offset is passed through OVERLAPPED. ERROR_HANDLE_EOF or a zero-byte read ends the
// loop with success, leaving done below count at the file's end.
TError TFile::ReadAt(int64_t offset, char* into, size_t count, size_t& done) const {
  done = 0;
  while (done < count) {
    OVERLAPPED at{};
    const uint64_t pos = static_cast<uint64_t>(offset) + done;
    at.Offset = static_cast<DWORD>(pos);
    at.OffsetHigh = static_cast<DWORD>(pos >> 32);
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(count - done, 1u << 30));
    DWORD n = 0;
    if (!ReadFile(HandleOf(handle_), into + done, chunk, &n, &at)) {
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      return LastError();
    }
    if (n == 0) break;
    done += n;
  }
  return 0;
}

// The file pointer stands after the append's bytes; it is kept before a read moves it.
TError TFile::Append(std::string_view data, size_t& written) {
  const TError err = WriteAll(HandleOf(handle_), data, written);
  LARGE_INTEGER zero{}, end;
  // appendEnd_ becomes -1 when the pointer cannot be read, which turns TakeBack into a no-op.
  appendEnd_ = SetFilePointerEx(HandleOf(handle_), zero, &end, FILE_CURRENT) ? end.QuadPart : -1;
  return err;
}

// When the last append still ends the file, its bytes are cut off through a handle that may
// change the size.
void TFile::TakeBack(size_t written) {
  LARGE_INTEGER size, end;
  end.QuadPart = appendEnd_;
  // The file must still end where the last append left it, so nothing another writer added since
  // then is cut. For example, with appendEnd_ 500, written 120 and size 500, the file is cut to
  // 380; with size 520 it is left alone.
  if (written == 0 || appendEnd_ < 0 || !GetFileSizeEx(HandleOf(handle_), &size) ||
      size.QuadPart != end.QuadPart)
    return;
  THandle cut(CreateFileW(Wide(path_).c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER to;
  to.QuadPart = end.QuadPart - static_cast<LONGLONG>(written);
  if (cut.Valid() && SetFilePointerEx(cut.get(), to, nullptr, FILE_BEGIN)) SetEndOfFile(cut.get());
}

namespace {
// A byte far past any log file's end: locking it holds up no reader or writer of the data.
OVERLAPPED LockedByte() {
  OVERLAPPED at{};
  at.Offset = 0xFFFFFFFE;
  at.OffsetHigh = 0x7FFFFFFF;
  return at;
}
}  // namespace

// Tries the lock without waiting and retries every 200 microseconds until the deadline. Any
// failure other than ERROR_LOCK_VIOLATION returns false at once, and a bound of zero tries once.
bool TFile::LockForAppend(std::chrono::milliseconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  for (;;) {
    OVERLAPPED at = LockedByte();
    if (LockFileEx(HandleOf(handle_), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                   &at))
      break;
    if (GetLastError() != ERROR_LOCK_VIOLATION) return false;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  locked_ = true;
  return true;
}

void TFile::UnlockForAppend() {
  // Does nothing unless LockForAppend succeeded; it unlocks the same one-byte range.
  if (!locked_) return;
  OVERLAPPED at = LockedByte();
  UnlockFileEx(HandleOf(handle_), 0, 1, 0, &at);
  locked_ = false;
}

}  // namespace Os
