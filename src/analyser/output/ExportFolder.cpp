#include "analyser/output/ExportFolder.h"

#include <filesystem>
#include <system_error>

#include "core/KrnError.h"
#include "core/KrnUtils.h"
#include "platform/Os.h"

namespace {

// Names tried before an export gives up: far more than exports run at once.
constexpr int kMaxAttempts = 1000;

// name for the first attempt, then name, before, the attempt's number and after.
std::string Numbered(const std::string& name, int attempt, const char* before,
                     const char* after = "") {
  return attempt == 1 ? name : name + before + std::to_string(attempt) + after;
}

}  // namespace

TExportFolder::TExportFolder(const std::string& root, const std::string& name)
    : root_(IncludeTrailingPathDelimiter(root)), name_(name) {
  std::error_code ec;
  std::filesystem::create_directories(Os::PathOf(root_), ec);
  for (int attempt = 1; attempt <= kMaxAttempts; ++attempt) {
    const std::string temp = root_ + "." + Numbered(name_ + ".partial", attempt, "-");
    // Exclusive: true only for the one export that made it.
    if (std::filesystem::create_directory(Os::PathOf(temp), ec)) {
      temp_ = temp;
      return;
    }
    if (ec) break;
  }
  RaiseError("Could not create folder: " + root_ + name_);
}

TExportFolder::~TExportFolder() {
  if (published_) return;
  std::error_code ec;  // what cannot be removed stays under the temporary name
  std::filesystem::remove_all(Os::PathOf(temp_), ec);
}

std::string TExportFolder::Publish() {
  for (int attempt = 1; attempt <= kMaxAttempts; ++attempt) {
    const std::string path = root_ + Numbered(name_, attempt, " (", ")");
    const Os::TError err = Os::RenameNew(temp_, path);
    if (err == 0) {
      published_ = true;
      return path;
    }
    if (!Os::IsAlreadyExists(err))
      RaiseError("Could not create folder: " + path + "\r\n" + Os::ErrorText(err));
  }
  RaiseError("Could not create folder: " + root_ + name_);
}
