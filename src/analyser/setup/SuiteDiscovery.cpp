#include "analyser/setup/SuiteDiscovery.h"

#include <filesystem>

#include "analyser/setup/AnalyserFiles.h"
#include "core/KrnText.h"
#include "core/KrnUtils.h"
#include "platform/Os.h"
#include "settings/KrnIniFileStorage.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kSqlServerTypeID = "Ov3DbSqlServer";

// The suite's storage-engine file, empty when the suite or its server folder is not found.
std::string StorageEngineFile() {
  const std::string program = Os::SuiteProgramFile();
  if (program.empty() || !FileExists(program)) return {};
  const std::string suiteIni = Os::TextOf(Os::PathOf(program).replace_extension(".ini"));
  if (!FileExists(suiteIni)) return {};
  const std::string serverFolder =
      IniFileStore(suiteIni)->ReadString("DBase", "DbServerFolder", "");
  if (serverFolder.empty()) return {};
  return IncludeTrailingPathDelimiter(serverFolder) + "Config/StorageEngine.ini";
}

// Copies source over target; the copy is the user's alone when new, an existing one keeps
// its mode (it holds a password either way).
bool CopyAsUsersFile(const std::string& source, const std::string& target) {
  std::error_code ec;
  const fs::path to = Os::PathOf(target);
  const fs::file_status before = fs::status(to, ec);
  fs::copy_file(Os::PathOf(source), to, fs::copy_options::overwrite_existing, ec);
  if (ec) return false;
  const fs::perms own = fs::perms::owner_read | fs::perms::owner_write;
  fs::permissions(to, fs::exists(before) ? before.permissions() | own : own, ec);
  return true;
}

}  // namespace

std::string DiscoverSuiteDatabase(const TAnalyserFiles& files) {
  const std::string engineFile = StorageEngineFile();
  if (engineFile.empty() || !FileExists(engineFile)) return {};
  const std::string kind = IniFileStore(engineFile)->ReadString("DBase", "DentistDbType", "");
  if (!SameText(kind, kSqlServerTypeID)) return {};
  CopyAsUsersFile(engineFile, files.DbCfgFileName);
  return kSqlServerTypeID;
}
