// Assign between stores on INI files: one read, one replacement, nothing half-written, and
// what killed writers leave behind cleaned up.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "SettingsTestSupport.h"
#include "core/KrnError.h"
#include "settings/KrnClasses.h"
#include "settings/SettingsBaseline.h"
#include "support/ReplacementCounter.h"
#include "support/RunInChild.h"

namespace {

TIntf<ISettingsStorage> OpenIni(const std::string& file) {
  return IniFileStore(file);
}

// A memory store with sections sections of keys keys each, values tagged with tag.
TIntf<ISettingsStorage> Filled(int sections, int keys, const std::string& tag,
                               const std::string& section = "Section") {
  TIntf<ISettingsStorage> mem = KrnNewIntf<ISettingsStorage, TMemStorage>();
  for (int s = 0; s < sections; ++s)
    for (int k = 0; k < keys; ++k)
      mem->WriteString(section + std::to_string(s), "Key" + std::to_string(k),
                       tag + std::to_string(s * keys + k));
  return mem;
}

// The whole content of a store, section by section.
std::vector<std::string> Content(ISettingsStorage& store) {
  std::vector<std::string> all, sections, lines;
  store.ReadSections(sections);
  for (const std::string& s : sections) {
    store.ReadSectionValues(s, lines);
    all.push_back("[" + s + "]");
    all.insert(all.end(), lines.begin(), lines.end());
  }
  return all;
}

// A source that fails while it is read, after its first section.
class TFailingSource : public TMemStorage {
 public:
  void ReadSectionValues(const std::string& section, std::vector<std::string>& list) override {
    if (section == "B") RaiseError("source failed");
    TMemStorage::ReadSectionValues(section, list);
  }
};

std::string Host() {
  char buf[256] = {};
  gethostname(buf, sizeof buf - 1);
  std::string host(buf);
  for (char& c : host)
    if (c == '.' || c == '/' || c == '\\') c = '_';
  return host;
}

}  // namespace

TEST(SettingsAssign, IsOneReplacementOfTheFileOrNone) {
  TScratchFolder folder;
  const std::string name = folder.File("DbCfg.ini");
  WriteWholeFile(name, "[Keep]\nk=1\n");
  TIntf<ISettingsStorage> file = OpenIni(name);
  TReplacementCounter counter(folder.Path(), "DbCfg.ini");
  file->Assign(*Filled(5, 40, "v"));
  EXPECT_EQ(counter.Count(), 1);
  EXPECT_EQ(file->ReadString("Section4", "Key39", "?"), "v199");

  // A copy that fails part-way writes nothing.
  const std::string before = ReadWholeFile(name);
  TIntf<ISettingsStorage> failing = KrnNewIntf<ISettingsStorage, TFailingSource>();
  failing->WriteString("A", "x", "1");
  failing->WriteString("B", "y", "2");
  EXPECT_EQ(ErrorText([&] { file->Assign(*failing); }), "source failed");
  EXPECT_EQ(ReadWholeFile(name), before);
  EXPECT_EQ(counter.Count(), 0);

  // Reading a file into memory reads it once, whatever it holds.
  TIntf<ISettingsStorage> mem = KrnNewIntf<ISettingsStorage, TMemStorage>();
  mem->Assign(*file);
  EXPECT_EQ(Content(*mem), Content(*file));
}

TEST(SettingsAssign, LargeFilesAreReadAndWrittenInLinearTime) {
  // 100,000 keys in one section and 2,000 small sections (over 2 MB); reading or writing a
  // key per file pass would take hours here.
  TScratchFolder folder;
  const std::string name = folder.File("DbCfg.ini");
  TIntf<ISettingsStorage> source = Filled(1, 100000, "value-", "Big");
  source->Assign(*Filled(2000, 3, "small-"));
  TIntf<ISettingsStorage> file = OpenIni(name);
  file->Assign(*source);
  EXPECT_GT(std::filesystem::file_size(name), 2000000u);
  TIntf<ISettingsStorage> back = KrnNewIntf<ISettingsStorage, TMemStorage>();
  back->Assign(*file);
  EXPECT_EQ(Content(*back), Content(*source));
  std::vector<std::string> keys;
  file->ReadSection("Big0", keys);
  ASSERT_EQ(keys.size(), 100000u);
  EXPECT_EQ(keys[99999], "Key99999");
}

TEST(SettingsAssign, AKilledWriterLeavesTheOldOrTheNewFileAndItsLeftoversGo) {
  TScratchFolder folder;
  const std::string name = folder.File("DbCfg.ini");
  TIntf<ISettingsStorage> a = Filled(4, 2000, "a"), b = Filled(4, 2000, "b");
  OpenIni(name)->Assign(*a);
  const std::vector<std::string> contentA = Content(*a), contentB = Content(*b);
  std::mt19937 random(10);
  for (int attempt = 0; attempt < 8; ++attempt) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (;;) {
        OpenIni(name)->Assign(*b);
        OpenIni(name)->Assign(*a);
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5 + random() % 60));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    TIntf<ISettingsStorage> now = KrnNewIntf<ISettingsStorage, TMemStorage>();
    now->Assign(*OpenIni(name));
    const std::vector<std::string> content = Content(*now);
    EXPECT_TRUE(content == contentA || content == contentB) << "attempt " << attempt;
  }

  // Temporary files of writers that are gone: of a process of this host that ended, or an
  // hour old. A fresh one of another host may belong to a write going on right now.
  pid_t ended = fork();
  if (ended == 0) _exit(0);
  waitpid(ended, nullptr, 0);
  const std::string deadHere = ".DbCfg.ini." + Host() + "." + std::to_string(ended) + ".0.tmp";
  WriteWholeFile(folder.File(deadHere), "[half");
  WriteWholeFile(folder.File(".DbCfg.ini.elsewhere.42.0.tmp"), "[old");
  std::filesystem::last_write_time(
      folder.File(".DbCfg.ini.elsewhere.42.0.tmp"),
      std::filesystem::file_time_type::clock::now() - std::chrono::hours(2));
  WriteWholeFile(folder.File(".DbCfg.ini.elsewhere.43.0.tmp"), "[busy");
  WriteWholeFile(folder.File(".Other.ini.elsewhere.44.0.tmp"), "[not ours");
  OpenIni(name)->WriteString("DB", "TypeID", "OvLogFiles");
  EXPECT_EQ(folder.Listing(),
            ".DbCfg.ini.elsewhere.43.0.tmp;.Other.ini.elsewhere.44.0.tmp;DbCfg.ini;");
}

TEST(SettingsAssign, AFolderThatRefusesNewFilesGetsItsWritableFileRewrittenInPlace) {
  TScratchFolder folder;
  const std::filesystem::path locked = folder.Path() / "locked";
  std::filesystem::create_directory(locked);
  const std::string name = (locked / "DbCfg.ini").string();
  WriteWholeFile(name, "; kept\r\n[DB]\r\nTypeID=OvLogFiles\r\n");
  chmod(folder.Path().c_str(), 0755);
  chmod(name.c_str(), 0666);
  chmod(locked.c_str(), 0555);
  struct stat before {};
  ASSERT_EQ(stat(name.c_str(), &before), 0);
  ChildResult r = RunInChild([&] {
    // Root may create files anywhere: the write runs as nobody.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return std::string("setuid");
    TIntf<ISettingsStorage> mem = KrnNewIntf<ISettingsStorage, TMemStorage>();
    mem->WriteString("DB", "TypeID", "Ov3Firebird");
    mem->WriteString("LogFiles", "LogFilesRoot", "/data/logs");
    OpenIni(name)->Assign(*mem);
    return std::string("written");
  });
  chmod(locked.c_str(), 0755);
  EXPECT_EQ(r.report, "written");
  EXPECT_EQ(
      ReadWholeFile(name),
      "; kept\r\n\r\n[DB]\r\nTypeID=Ov3Firebird\r\n\r\n[LogFiles]\r\nLogFilesRoot=/data/logs\r\n");
  struct stat after {};
  ASSERT_EQ(stat(name.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(TScratchFolder::ListingOf(locked), "DbCfg.ini;");
}

TEST(SettingsAssign, ASaveWritesOnlyWhatThisProgramChangedOverWhatTheFileHoldsThen) {
  TScratchFolder folder;
  const std::string name = folder.File("DbCfg.ini");
  WriteWholeFile(name,
                 "[FirebirdDb]\nServer=db01\nUser=reader\nClientDllFn=\n\n[LogFiles]\n"
                 "LogFilesRoot=/logs\n");
  // A window loads the file into its working copy ...
  TSettingsBaseline baseline(false);
  TIntf<ISettingsStorage> working = CopyOfSettings(*OpenIni(name));
  baseline.Take(*working);
  // ... while another program changes one key, adds one and removes one.
  TIntf<ISettingsStorage> other = OpenIni(name);
  other->WriteString("FirebirdDb", "Server", "db02");
  other->WriteString("FirebirdDb", "ConnectTimeout", "30");
  other->DeleteKey("LogFiles", "LogFilesRoot");

  // The dialog shows what the file holds now, the window's own change kept.
  working->WriteString("FirebirdDb", "User", "writer");
  working = baseline.Rebase(*working, *OpenIni(name));
  EXPECT_EQ(working->ReadString("FirebirdDb", "Server", ""), "db02");
  EXPECT_EQ(working->ReadString("FirebirdDb", "User", ""), "writer");
  EXPECT_FALSE(working->ValueExists("LogFiles", "LogFilesRoot"));

  // Saving writes the window's one change, in one replacement; the rest is the other's.
  working->WriteString("FirebirdDb", "DbFilename", "/d.fdb");
  other->WriteString("FirebirdDb", "Server", "db03");
  TReplacementCounter counter(folder.Path(), "DbCfg.ini");
  baseline.WriteChanges(*working, *OpenIni(name));
  EXPECT_EQ(counter.Count(), 1);
  EXPECT_EQ(ReadWholeFile(name),
            "[FirebirdDb]\nServer=db03\nUser=writer\nClientDllFn=\n"
            "ConnectTimeout=30\nDbFilename=/d.fdb\n\n[LogFiles]\n");
  // A save with nothing changed since writes nothing at all.
  baseline.WriteChanges(*CopyOfSettings(baseline.Values()), *OpenIni(name));
  EXPECT_EQ(counter.Count(), 0);
  // A key removed here is removed there.
  TIntf<ISettingsStorage> now = CopyOfSettings(baseline.Values());
  now->DeleteKey("FirebirdDb", "DbFilename");
  baseline.WriteChanges(*now, *OpenIni(name));
  EXPECT_EQ(OpenIni(name)->ReadString("FirebirdDb", "DbFilename", "(none)"), "(none)");
  EXPECT_EQ(counter.Count(), 1);
}
