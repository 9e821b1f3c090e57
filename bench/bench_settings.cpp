// Settings files: a DbCfg.ini of 40,000 keys (about 2 MB) copied in and out with Assign, and
// single reads of it, as the selector and a connection use it.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "settings/KrnClasses.h"

namespace {

std::string BenchFile() {
  // Built once on first call: the folder is created and every benchmark shares the one file.
  static const std::string name = [] {
    auto dir = std::filesystem::temp_directory_path() / "ovbench-settings";
    std::filesystem::create_directories(dir);
    return (dir / "DbCfg.ini").string();
  }();
  return name;
}

// 40 sections of 1,000 keys with 40-character values.
TIntf<ISettingsStorage> LargeConfiguration() {
  TIntf<ISettingsStorage> mem = KrnNewIntf<ISettingsStorage, TMemStorage>();
  // 40 × 1,000 keys; each value is 30 'v' and a ten-digit number, e.g. section 2 key 5 gives
  // 1000002005, so each value is 40 characters and unique.
  for (int s = 0; s < 40; ++s)
    for (int k = 0; k < 1000; ++k)
      mem->WriteString("Section" + std::to_string(s), "Key" + std::to_string(k),
                       std::string(30, 'v') + std::to_string(1000000000 + s * 1000 + k));
  return mem;
}

TIntf<ISettingsStorage> BenchStore() {
  return IniFileStore(BenchFile());
}

void CountFileBytes(benchmark::State& state) {
  // The file's size after the runs, times the iteration count.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(std::filesystem::file_size(BenchFile())));
}

void BM_IniAssignInto(benchmark::State& state) {
  TIntf<ISettingsStorage> source = LargeConfiguration();
  for (auto _ : state) {
    // Removing the file first makes each Assign start from no file.
    std::filesystem::remove(BenchFile());
    BenchStore()->Assign(*source);
  }
  CountFileBytes(state);
}
BENCHMARK(BM_IniAssignInto)->Unit(benchmark::kMillisecond);

void BM_IniAssignFrom(benchmark::State& state) {
  // Written once before the loop, so the timed part only reads.
  BenchStore()->Assign(*LargeConfiguration());
  for (auto _ : state) {
    TIntf<ISettingsStorage> mem = KrnNewIntf<ISettingsStorage, TMemStorage>();
    mem->Assign(*BenchStore());
    benchmark::DoNotOptimize(mem.get());
  }
  CountFileBytes(state);
}
BENCHMARK(BM_IniAssignFrom)->Unit(benchmark::kMillisecond);

void BM_IniReadString(benchmark::State& state) {
  BenchStore()->Assign(*LargeConfiguration());
  TIntf<ISettingsStorage> file = BenchStore();
  // The last key of the last section, the far end of the file.
  for (auto _ : state) benchmark::DoNotOptimize(file->ReadString("Section39", "Key999", ""));
}
BENCHMARK(BM_IniReadString)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
