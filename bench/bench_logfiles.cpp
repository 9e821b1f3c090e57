// Parsing and folder benchmarks of the log-files store.
//
//   bench_logfiles                         line parsing and rescans (in memory / temp folders)
//   OVBENCH_FOLDER=DIR bench_logfiles      also a whole-folder query of DIR (see gen_logs.py)

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/KrnDateUtils.h"
#include "core/KrnInterfacedObject.h"
#include "logfiles/OvLogFileFormat.h"
#include "logfiles/OvLogFilesDataSet.h"
#include "logfiles/OvLogFilesIndex.h"

namespace {

// Builds n lines in the store's own format by filling one reused message and letting
// WriteMessageLine render it; the fixed seed makes every run produce the same lines, so timings
// compare across runs.
std::vector<std::string> TaggedLines(size_t n) {
  static const char* users[] = {"smith",         "jones", "meyer", "jansen",
                                "m\xC3\xBCller", "rossi", "nowak"};
  static const int functions[] = {20, 17, 23, 7, 7, 8, 9, 12, 24, 21};
  std::mt19937 rnd(1);
  std::vector<std::string> lines;
  std::vector<std::string> work;
  TDbLogMessage m;
  TDateTime t = EncodeDate(2020, 1, 1) + EncodeTime(7, 0, 0, 0);
  for (size_t i = 0; i < n; ++i) {
    // Each step moves the clock on by 0 to 599 seconds (rnd() % 600 over 86400 seconds a day), so
    // stamps never fall and a zero step repeats one.
    t += (rnd() % 600) / 86400.0;
    // Clear is needed because ImgID and Parameters are set only on some lines; without it one
    // line's image or parameters would carry into the next.
    m.Clear();
    // Drops the fraction of a second, e.g. 07:00:12.4 becomes 07:00:12, so each line carries whole
    // seconds.
    m.TimeStamp = std::floor(t * 86400.0) / 86400.0;
    m.Version = "7.2.1.1830";
    m.ComputerName = "WS0" + std::to_string(rnd() % 9);
    m.UserName = users[rnd() % 7];
    m.ProcID = rnd();
    m.FunctionID = functions[rnd() % 10];
    m.Source = static_cast<int>(rnd() % 3);
    m.ClinicID = 1 + static_cast<int>(rnd() % 3);
    m.PatID = std::to_string(rnd() % 20000);
    if (m.FunctionID == 7 || m.FunctionID == 8) m.ImgID = std::to_string(rnd() % 900000);
    m.Text = LogFunctionText(m.FunctionID);
    m.LogResult = TDbLogMessage::lrTrue;
    if (rnd() % 10 == 0) m.Parameters = "Device=Sensor XS2";
    lines.push_back(WriteMessageLine(m, work));
  }
  return lines;
}

// The reader and the message are reused for every line and iteration, as a reader works through
// one file; the byte count adds two per line, the length of a CR LF ending.
void ParseLines(benchmark::State& state, const std::vector<std::string>& lines) {
  TFunctionCodeMap codes;
  TOvLogLineReader reader(codes);
  TDbLogMessage m;
  size_t bytes = 0;
  for (const auto& l : lines) bytes += l.size() + 2;
  for (auto _ : state) {
    for (const auto& l : lines) {
      reader.ReadLine(l, m);
      // Keeps the parsed stamp observable, so the compiler cannot drop the ReadLine call.
      benchmark::DoNotOptimize(m.TimeStamp);
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * lines.size()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_ParseTaggedLines(benchmark::State& state) {
  // Fixes the regional settings, so writing and parsing use the same date format on every machine.
  SetRegionalSettings(TFormatSettings::Iso());
  // Static, so the 200,000 lines are built once and reused by every run of the benchmark.
  static const auto lines = TaggedLines(200000);
  ParseLines(state, lines);
}
BENCHMARK(BM_ParseTaggedLines)->Unit(benchmark::kMillisecond);

void BM_ParseLegacyLines(benchmark::State& state) {
  SetRegionalSettings(TFormatSettings::Iso());
  static const auto lines = [] {
    std::vector<std::string> v;
    for (int i = 0; i < 200000; ++i) {
      // The day is i % 28 + 1, zero-padded up to 9: i = 8 gives "2020-02-09", i = 9 gives
      // "2020-02-10".
      std::string ts = "2020-02-" + std::string(i % 28 < 9 ? "0" : "") +
                       std::to_string(i % 28 + 1) + " 10:00:00";
      // The tab-separated stamp and version, then free text with the identifiers inside; PhotoID
      // is i, so no two lines repeat.
      v.push_back(ts + "\t6.5\tAdded Photo: DentistID: " + std::to_string(i % 3) + ", PatientID: " +
                  std::to_string(i % 20000) + ", PhotoID: " + std::to_string(i) + " (x)");
    }
    return v;
  }();
  ParseLines(state, lines);
}
BENCHMARK(BM_ParseLegacyLines)->Unit(benchmark::kMillisecond);

// A folder through the result set, as `ovlog query --raw` walks it: every message, or the
// count with the earliest times (the window's default of 10000).
void QueryFolder(benchmark::State& state, int32_t maxCount) {
  const char* folder = std::getenv("OVBENCH_FOLDER");
  // Without the variable the benchmark is reported as skipped rather than run on nothing.
  if (!folder) {
    state.SkipWithError("set OVBENCH_FOLDER to a folder made by gen_logs.py");
    return;
  }
  SetRegionalSettings(TFormatSettings::Iso());
  TFunctionCodeMap codes;
  TOvLogFilesIndex index;
  index.SetRoot(folder);
  index.SetActive(true);
  int64_t messages = 0;
  for (auto _ : state) {
    // A new data set per iteration over the same index; maxCount caps how many messages it
    // delivers.
    TIntf<IV3DbDataSet> rs =
        KrnNewIntf<IV3DbDataSet, TOvLogFilesDataSet>(nullptr, codes, index, maxCount);
    TDbLogMessage m;
    // Reads the current message, then advances, until Eof.
    while (!rs->Eof()) {
      rs->ReadInto(&m);
      rs->Next();
      ++messages;
    }
  }
  int64_t bytes = 0;
  // The sum of the listed files' sizes, so with the cap the byte rate still counts the whole
  // folder.
  for (int i = 0; i < index.Count(); ++i) bytes += index.Items(i)->FileSize;
  // messages already totals every iteration, so it is not multiplied again, unlike the bytes
  // below.
  state.SetItemsProcessed(messages);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
}

void BM_QueryFolder(benchmark::State& state) {
  QueryFolder(state, 100000000);
}
// Three fixed passes in wall time, since reading files from disk includes waiting that CPU time
// would miss.
BENCHMARK(BM_QueryFolder)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Items per second here count the messages delivered; bytes per second the folder read.
void BM_QueryFolderCapped(benchmark::State& state) {
  QueryFolder(state, 10000);
}
BENCHMARK(BM_QueryFolderCapped)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// A change in a folder of 1,000 unchanged log files: the rescan lists the folder and opens none.
void BM_RescanUnchangedFolder(benchmark::State& state) {
  SetRegionalSettings(TFormatSettings::Iso());
  auto dir = std::filesystem::temp_directory_path() / "ovbench-rescan";
  // Clears what an earlier interrupted run may have left, so the folder holds exactly these files.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  for (int i = 0; i < 1000; ++i) {
    // Each file gets a header line and one message line, both ending in CR LF.
    std::ofstream out(dir / ("[WS" + std::to_string(i) + "] 2020-01.log"), std::ios::binary);
    out << "Log file created: 2020-01-01 08:00:00\r\nTS=2020-01-01 08:00:00\tOP=APPSTART\r\n";
  }
  TOvLogFilesIndex index;
  index.SetRoot(dir.string());
  index.SetActive(true);
  // The first Count lets the index take in the 1,000 files before timing starts.
  index.Count();
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Alternates between two files, each time writing a new n, outside the timed part.
    std::ofstream(dir / ("other" + std::to_string(n++ % 2) + ".txt")) << n;  // reported as a change
    state.ResumeTiming();
    // Count is where the index answers the change.
    benchmark::DoNotOptimize(index.Count());
  }
  // Deactivates the index before its folder is removed.
  index.SetActive(false);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_RescanUnchangedFolder)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
