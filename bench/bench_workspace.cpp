// The workspace's load of a whole folder: read, keep rule, rebuild of the list.
//
//   OVBENCH_FOLDER=DIR bench_workspace     (a folder made by gen_logs.py)

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "analyser/LogAnalyserWorkspace.h"
#include "core/KrnDateUtils.h"
#include "logfiles/OvLogFilesConnection.h"
#include "settings/KrnClasses.h"

namespace {

// A language interface with no texts, given to the registry as a dependency.
class TLang : public TKrnLangIntf {
 public:
  std::string GetText(int) override { return {}; }
  uint32_t GetLanguageID() override { return 0x409; }
};

// Display calls do nothing; only WaitForEvents and Wake work, through wake_, so a wait for events
// blocks until Wake is called.
class TWindow : public ILogAnalyserWindow {
 public:
  void SetStatusText(const std::string&) override {}
  void SetLoadNotes(const std::vector<std::string>&) override {}
  void SetShownText(const std::string&) override {}
  void SetCancelEnabled(bool) override {}
  void SetExportEnabled(bool) override {}
  void ProcessPendingEvents() override {}
  void WaitForEvents() override { wake_.Wait(); }
  void Wake() override { wake_.Wake(); }
  void ShowFilterText(const std::string&) override {}
  bool ChooseExportRoot(const std::string&, std::string&) override { return false; }
  void ShowFolder(const std::string&) override {}

 private:
  TWakeSignal wake_;
};

// A timer that never runs: Active is always false.
class TTimer : public ITimer {
 public:
  void Start(int) override {}
  void Stop() override {}
  bool Active() const override { return false; }
};

// Resident memory now, in bytes.
long ResidentBytes() {
  // The second field of statm is resident pages, so it is multiplied by the page size.
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

void BM_WorkspaceLoad(benchmark::State& state) {
  const char* folder = std::getenv("OVBENCH_FOLDER");
  if (!folder) {
    state.SkipWithError("set OVBENCH_FOLDER to a folder made by gen_logs.py");
    return;
  }
  SetRegionalSettings(TFormatSettings::Iso());
  TLang lang;
  TSettingsObjectFactoryList registry("Orvanta Database");
  registry.AddDependency("TKrnLangIntf", &lang, false);
  const TFolderKind folderKind = LogFilesFolderKind(RegisterLogFilesKind(registry));
  TWindow window;
  TTimer timer;
  TLogAnalyserWorkspace ws(window, timer, TAnalyserFiles{}, folderKind);
  ws.Selector().SetFactoryList(&registry);
  TIntf<ISettingsStorage> store = KrnNewIntf<ISettingsStorage, TMemStorage>();
  store->WriteString("LogFiles", "LogFilesRoot", folder);
  // Every call returns the same in-memory store, so the workspace finds LogFilesRoot there rather
  // than in a file.
  ws.DbCfgStore = [store] { return store; };
  ws.Selector().LoadFromStorage("OvLogFiles", *store);
  ws.Connect();
  double perMessage = 0;
  for (auto _ : state) {
    // Disconnects first, so no iteration begins from the previous one's connection.
    ws.Disconnect();
    long before = ResidentBytes();
    TLoadRequest everything;
    // A cap far above the folder's count, so the load takes every message.
    everything.MaxCount = 100000000;
    ws.Load(everything);
    long after = ResidentBytes();
    // Freed memory is reused by later loads: the first load shows what a load costs.
    if (perMessage == 0) perMessage = double(after - before) / double(ws.Messages().size());
    state.counters["messages"] = double(ws.Messages().size());
  }
  state.counters["bytes_per_message"] = perMessage;
}
// Three fixed loads, each of the whole folder.
BENCHMARK(BM_WorkspaceLoad)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
