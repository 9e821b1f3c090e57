#pragma once
// The operating system behind one small interface, with one implementation per system in a
// folder of its own (linux/, win32/; the build picks one), so that the code above it needs no
// conditional compilation for the platform. Texts and file names are UTF-8 on every system.
// Failures are system error numbers (TError): errno on Linux, GetLastError codes on
// Windows; 0 is success. The layer raises nothing: its callers word the failures.

#include <array>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace Os {

using TError = int;
// Ours on every system: the name is a pipe, a device, a socket or a folder, where a regular
// file was expected.
inline constexpr TError kNotRegularFile = -1;
// Ours on every system: a writer met a symbolic link (or another reparse point) where it
// writes a file; writers follow no links, so a shared folder cannot send them elsewhere.
inline constexpr TError kSymbolicLink = -2;

// ---------------------------------------------------------------- errors

// The system's words for err, without a final period or line break.
std::string ErrorText(TError err);
// err in the numbering of the Windows file-system codes (2 "file not found", 5 "access
// denied", 112 "disk full", ...), 0 when none of them fits.
int FileErrorCode(TError err);
bool IsAlreadyExists(TError err);
bool IsAccessDenied(TError err);

// ---------------------------------------------------------------- process

// The running program's file, full path; empty when the system does not say.
std::string ProgramFileName();
// This computer's name as the network knows it; "host" when there is none.
std::string HostName();
long ProcessId();
// Whether pid names no running process of this computer.
bool ProcessIsGone(long pid);
// The local time of t; false when the system cannot say.
bool LocalTime(std::time_t t, std::tm& out);
// Keeps the process's memory out of core dumps and away from debuggers of the same user, for
// the rest of its life: called before a password is held in memory (the libraries that get
// it keep copies that cannot be wiped). False where the system has no such switch.
bool KeepOutOfDumps();
// Whether a crash of the process would write its memory to a core dump.
bool Dumpable();

// ---------------------------------------------------------------- file names

// '/' on Linux, '\\' on Windows (which takes '/' too).
char PathDelimiter();
// Whether the file system takes "[WS07].log" and "[ws07].log" for one file.
bool FileNamesIgnoreCase();
// A path on a drive that the system reports as remote; on Linux, on a network mount.
bool IsOnNetworkDrive(const std::string& path);
// The folder for the settings files of the program at programFile: on Windows the program's
// own folder, always (the suite keeps its settings there). On Linux that folder too, unless
// it is installedBinFolder (shared by every user, such as /usr/bin) or not writable; then the
// user's configuration folder ($XDG_CONFIG_HOME, else ~/.config) with the sub-folder
// appFolder, made when missing.
std::string SettingsFolder(const std::string& programFile, const std::string& installedBinFolder,
                           const std::string& appFolder);

// The user's desktop folder, empty when there is none. Linux: $XDG_DESKTOP_DIR, the desktop
// entry of the user's folder settings (user-dirs.dirs, which names localised folders), or
// ~/Desktop. Windows: the shell's desktop folder.
std::string DesktopFolder();
// The program file of the imaging suite as its registration names it; empty when the suite is
// not registered. Linux: $ORVANTA_SUITE_PROGRAM.
std::string SuiteProgramFile();

// Paths of the standard library from UTF-8 and back, on every system (a std::string alone
// would be taken in the ANSI code page on Windows).
inline std::filesystem::path PathOf(std::string_view utf8) {
  return std::filesystem::path(
      std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}
inline std::string TextOf(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

// ---------------------------------------------------------------- files and folders

enum class TPathKind { Missing, Regular, Folder, Other };
// What the name stands for, links followed.
TPathKind KindOf(const std::string& path);
// Whether this process may write to the existing file.
bool MayWrite(const std::string& path);
TError RemoveFile(const std::string& path);

struct TFolderEntry {
  std::string Name;
  int64_t Size = 0;
  int64_t WriteTime = 0;  // last write, nanoseconds since 1970 (UTC)
};
// The regular files of a folder that are not hidden (Linux: names that begin with ".";
// Windows: the hidden attribute), in the order the system lists them. A folder that cannot be
// listed lists nothing.
std::vector<TFolderEntry> ListFiles(const std::string& folder);

// The INI layer's replacement of a whole file. WriteNewFile creates path, for its owner only
// (Linux: mode 0600; Windows: the folder's permissions), failing with an IsAlreadyExists
// error when the name is taken, writes data through to the disk and removes the file again
// when that fails. RenameOver puts from in the place of to at once (readers see the old or
// the new file, never a mixture), giving from the mode of the file it replaces (Linux), and
// makes the change durable. RewriteFile writes data over an existing file in place, through
// to the disk.
TError WriteNewFile(const std::string& path, std::string_view data);
TError RenameOver(const std::string& from, const std::string& to);
TError RewriteFile(const std::string& path, std::string_view data);

// A new file appears whole at path with data, or not at all: another writer's line can never
// come before it. An IsAlreadyExists error: another writer made the file first. The data is
// written under a temporary name beside path first, which a writer killed meanwhile leaves.
TError PublishNewFile(const std::string& path, std::string_view data);
// Whether name is one that PublishNewFile writes under: the file's name, ".new-" and a suffix.
bool IsPublishTempName(std::string_view name);
// Moves a file or folder to a name that is free, at once; never replaces: an IsAlreadyExists
// error when the name is taken.
TError RenameNew(const std::string& from, const std::string& to);

// An open regular file. Open never waits on a pipe or a device and refuses everything but a
// regular file with kNotRegularFile. The modes that append follow no symbolic link at the
// name (kSymbolicLink); reading follows links. Other writers and readers may open the file
// meanwhile.
class TFile {
 public:
  enum class TMode { Read, ReadAppend, Append };

  TFile() = default;
  ~TFile();
  TFile(const TFile&) = delete;
  TFile& operator=(const TFile&) = delete;

  TError Open(const std::string& path, TMode mode);
  bool IsOpen() const { return handle_ != kClosed; }
  // The error of a failed close, else 0.
  TError Close();

  TError Size(int64_t& size) const;
  // Changes when another file took the name (replaced, not written to).
  TError Identity(uint64_t& id) const;
  // Reads up to count bytes at offset; done falls short of count only at the end.
  TError ReadAt(int64_t offset, char* into, size_t count, size_t& done) const;

  // Writes all of data at the file's end in appends that concurrent writers cannot split;
  // written counts the bytes that made it.
  TError Append(std::string_view data, size_t& written);
  // Takes back the written bytes of the last Append, unless another writer appended since.
  void TakeBack(size_t written);
  // An exclusive lock among this program's appending writers, waited for at most bound;
  // false when not taken (the append goes on without it). Other programs are not held up.
  // Close releases it too.
  bool LockForAppend(std::chrono::milliseconds bound);
  void UnlockForAppend();

 private:
  static constexpr intptr_t kClosed = -1;
  intptr_t handle_ = kClosed;
  std::string path_;
  bool locked_ = false;
  // Where the last Append ended, where the system does not say later (Windows).
  [[maybe_unused]] int64_t appendEnd_ = -1;
};

// Change notification for one folder, no subfolders: files and folders created, deleted,
// renamed or written to. Read without blocking whenever asked, so no thread is needed.
class TFolderWatch {
 public:
  TFolderWatch() = default;
  ~TFolderWatch();
  TFolderWatch(const TFolderWatch&) = delete;
  TFolderWatch& operator=(const TFolderWatch&) = delete;

  TError Start(const std::string& folder);
  void Stop();
  bool Active() const { return handle_ != kClosed; }
  // True when a change was reported since the last call. A watched folder that was deleted
  // is watched again once it exists again, which counts as a change.
  bool TakeChanges();

 private:
  bool Watch();

  static constexpr intptr_t kClosed = -1;
  intptr_t handle_ = kClosed;
  bool lost_ = false;
  std::string folder_;
};

// ---------------------------------------------------------------- texts

// The line end of new text files: "\r\n" on Windows, "\n" on Linux.
const char* TextLineEnd();
// Case folding of valid UTF-8 for comparisons that ignore case: full Unicode folding (NFC) on
// Linux; the user locale's lower case on Windows.
std::string FoldCase(std::string_view utf8);

// ---------------------------------------------------------------- code pages

// The code page (Windows numbering) of text that is neither UTF-8 nor marked as UTF-16: the
// system's ANSI code page on Windows (1252 in Western Europe, 1250 in Central Europe, 1251
// for Cyrillic, 932 in Japan, ...; 65001 where the user chose UTF-8); 1252 on Linux, which
// has no such setting and reads files of Western Windows workstations.
unsigned AnsiCodePage();
// bytes of codePage as UTF-8, a byte that stands for no character as U+FFFD; false when the
// system does not know the code page.
bool DecodeCodePage(unsigned codePage, std::string_view bytes, std::string& utf8);
// Valid UTF-8 in codePage; false when a character has no form there (no look-alike is put in
// its place) or the system does not know the code page.
bool EncodeCodePage(unsigned codePage, std::string_view utf8, std::string& bytes);

// ---------------------------------------------------------------- regional settings

// The user's date and time forms as the system writes them: strftime forms (Linux) or
// Windows pictures ("dd.MM.yyyy", "HH:mm:ss"). Notation None: the neutral "C" locale.
struct TRegionalForms {
  enum class TNotation { None, Strftime, WindowsPicture };
  TNotation Notation = TNotation::None;
  std::string ShortDate, LongTime, Am, Pm;
  std::array<std::string, 12> ShortMonthNames, LongMonthNames;  // January first
  std::array<std::string, 7> ShortDayNames, LongDayNames;       // Sunday first
};
TRegionalForms UserRegionalForms();

// The user's language: a Windows language identifier where the system has one (LangId), else
// the name of a POSIX locale ("nl_BE.UTF-8"); 0 and an empty name when neither is known.
struct TUserLanguage {
  uint16_t LangId = 0;
  std::string LocaleName;
};
TUserLanguage UserLanguage();

// ---------------------------------------------------------------- cipher (ov_platform_cipher)

std::array<uint8_t, 32> Sha256(std::string_view data);
// Triple DES, EDE with a 24-byte key, CBC with a zero vector, PKCS#7 padding. False when the
// cipher is missing or (deciphering) the padding is wrong.
bool TripleDesCbc(std::string_view key, std::string_view input, bool encrypt, std::string& out);
std::string Base64Encode(std::string_view bytes);
// False for anything but Base64 text (without line breaks) of a whole number of bytes.
bool Base64Decode(std::string_view text, std::string& bytes);

}  // namespace Os
