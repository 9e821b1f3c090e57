#include "logfiles/OvLogFilesConnection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "core/KrnDateUtils.h"
#include "core/KrnError.h"
#include "core/KrnFormat.h"
#include "core/KrnUtils.h"
#include "logfiles/OvLogFilesConnectionSettings.h"
#include "logfiles/OvLogFilesDataSet.h"

namespace {

bool IsFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The file-system error codes whose texts the write error shows.
int FileErrorCode(int err) {
  switch (err) {
    case ENOENT:
      return 2;
    case ENOTDIR:
      return 3;
    case EMFILE:
    case ENFILE:
      return 4;
    case EACCES:
    case EPERM:
    case EISDIR:
      return 5;
    case EBADF:
      return 6;
    case ENOMEM:
      return 14;
    case EROFS:
      return 19;
    case EIO:
      return 29;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return 112;
    default:
      return err;
  }
}

// Writes all of data with one append-mode write, so concurrent writers never interleave
// inside a line. Returns 0 or an errno value.
int WriteAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<size_t>(n);
  }
  return 0;
}

}  // namespace

TOvLogFilesConnection::TOvLogFilesConnection(TSettingsObjectDependencies* dependencies)
    : TOvDbConnection(dependencies) {}

TOvLogFilesConnection::~TOvLogFilesConnection() noexcept(false) = default;

int32_t TOvLogFilesConnection::QueryInterface(const TGUID& iid, void** obj) {
  return QueryInterfaceOf<IV3DbLogConnection>(this, iid, obj);
}

void TOvLogFilesConnection::SettingsChanged() {
  auto* s = CheckedCast<TOvLogFilesConnectionSettings>(Settings());
  if (!s) return;
  logFolder_ = s->LogFilesRoot;
  caption_ = MakeFileNameSafe(s->CaptionLabel);
  fileNameFormat_ = s->FnFormat.empty() ? DefaultFileNameFormat : s->FnFormat;
  index_.SetRoot(logFolder_);
  index_.SetAutoRescan(s->AutoRescanFiles);
}

void TOvLogFilesConnection::SetActive(bool active) {
  if (active == IsConnected()) return;
  if (active) {
    if (logFolder_.empty()) RaiseError("Logs path is not set");
    if (!IsFolder(logFolder_)) RaiseError("Logs path does not exist: " + logFolder_);
  }
  index_.SetActive(active);
}

void TOvLogFilesConnection::CheckActive() {
  if (!IsConnected()) RaiseError("Log files connection is not active");
}

void TOvLogFilesConnection::ChooseFile(const TDbLogMessage& message) {
  std::string name = LogFileNameOf(fileNameFormat_, message, caption_, Now());
  std::string path = logFolder_;
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
  if (path == currentFile_) return;
  currentFile_ = path;
  if (logFolder_.empty()) RaiseError("No log folder set");
  if (!IsFolder(logFolder_)) {
    std::error_code ec;
    std::filesystem::create_directories(logFolder_, ec);
    if (!IsFolder(logFolder_)) RaiseError("Unable to create logs folder: " + logFolder_);
  }
}

void TOvLogFilesConnection::InsertMessage(const TDbLogMessage& message) {
  CheckActive();
  ChooseFile(message);
  if (currentFile_.empty()) return;
  std::string line = WriteMessageLine(message, paramLines_);
  line += "\r\n";
  int err;
  if (access(currentFile_.c_str(), F_OK) == 0) {
    err = AppendLine(line);
  } else {
    err = CreateWithHeader(line);
    if (err == EEXIST) err = AppendLine(line);
  }
  if (err != 0)
    RaiseError("Unexpected error: unable to write to log file:\r\n" + currentFile_ + "\r\n\r\n" +
               ErrorCodeText(FileErrorCode(err)));
}

// A new file appears whole, with its header line and the first message: it is written under
// a temporary name and linked into place, so no other writer's line can come before the
// header. EEXIST: another writer made the file first.
int TOvLogFilesConnection::CreateWithHeader(const std::string& line) {
  const std::string first = LogHeaderLine(Now()) + "\r\n" + line;
  std::string temp = currentFile_ + ".new-XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) return errno;
  fchmod(fd, 0644);
  int err = WriteAll(fd, first);
  if (close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && link(temp.c_str(), currentFile_.c_str()) != 0) err = errno;
  unlink(temp.c_str());
  if (err != EPERM && err != ENOTSUP && err != EOPNOTSUPP) return err;
  // A file system without hard links: create exclusively and write the two lines at once.
  fd = open(currentFile_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return errno;
  err = WriteAll(fd, first);
  if (close(fd) != 0 && err == 0) err = errno;
  return err;
}

// One append-mode write, so concurrent writers never interleave inside a line.
int TOvLogFilesConnection::AppendLine(const std::string& line) {
  int fd = open(currentFile_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) return errno;
  int err = WriteAll(fd, line);
  if (close(fd) != 0 && err == 0) err = errno;
  return err;
}

TIntf<IV3DbDataSet> TOvLogFilesConnection::SelectMessages(const TDbSelectFilters* filters,
                                                          int32_t maxCount) {
  CheckActive();
  if (!functionCodeMap_) functionCodeMap_ = std::make_unique<TFunctionCodeMap>();
  return KrnNewIntf<IV3DbDataSet, TOvLogFilesDataSet>(filters, *functionCodeMap_, index_, maxCount);
}

void TOvLogFilesConnection::DeleteMessages(TDateTime startTime, TDateTime /*endTime*/) {
  CheckActive();
  // Whole files only; files whose last message time is unknown are kept.
  for (int i = index_.Count() - 1; i >= 0; --i) {
    const TOvLogFileInfo* info = index_.Items(i);
    if (info->Last != 0 && startTime > info->Last) index_.DeleteLogFile(i);
  }
}

TSettingsObjectFactory* RegisterLogFilesKind(TSettingsObjectFactoryList& list,
                                             const TObjectSettingsFrameClass& frameClass) {
  return list.RegisterFactory(OvLogFilesTypeID, OvLogFilesCaption,
                              ObjectClassOf<TOvLogFilesConnection>(),
                              SettingsClassOf<TOvLogFilesConnectionSettings>(), frameClass);
}
