// The message list with a million rows: sorting by a column, the text-filter rebuild, rows
// that follow adds to a sorted list, counts per key (ovlog stats), the CSV and JSON Lines
// writers, the window's timeline, and its value filters, search and copied rows.
//
//   bench_list [--benchmark_filter=Sort]
//
// The records look like a folder load: thirty computers, twenty users, patients 1..20000 (some
// versioned) held in expanded form as the log-file reader keeps them, time stamps on whole
// milliseconds rising with duplicates, and the rows in load order (file by file, so by computer,
// each in time order). Names of few values share their text buffers, as a reader shares a
// repeated value's; identifiers and parameters have a buffer each.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "analyser/investigate/LogListSearch.h"
#include "analyser/investigate/LogMessageStats.h"
#include "analyser/investigate/Timeline.h"
#include "analyser/investigate/ValueFilters.h"
#include "analyser/list/LogMessageCells.h"
#include "analyser/list/LogMessageList.h"
#include "analyser/list/LogMessageSort.h"
#include "analyser/output/JsonLines.h"
#include "analyser/output/ListRowsText.h"
#include "analyser/output/LogRowsWriter.h"
#include "core/KrnDateUtils.h"
#include "core/KrnFormat.h"
#include "core/KrnText.h"

namespace {

constexpr size_t kRows = 1000000;

// clang-format off
constexpr const char* kUsers[] = {
    "smith", "jones", "meyer", "jansen", "rossi", "dupont", "nowak", "hansen", "berg", "fischer",
    "wagner", "keller", "baker", "turner", "M\xC3\xBCller", "j\xC3\xB8rgensen",
    "n\xC3\xBA\xC3\xB1" "ez", "Schr\xC3\xB6" "der", "lef\xC3\xA8vre", "gro\xC3\x9F"};
// clang-format on

struct TCorpus {
  std::vector<std::unique_ptr<TDbLogMessage>> records;
  std::vector<TDbLogMessage*> loadOrder;
};

const TCorpus& Corpus() {
  static const TCorpus corpus = [] {
    TCorpus c;
    std::mt19937 rng(1);
    auto below = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
    std::vector<TSharedText> computers, users;
    for (int i = 1; i <= 30; ++i) computers.emplace_back(Format("WS%.2d", {i}));
    for (const char* u : kUsers) users.emplace_back(u);
    const TSharedText versions[] = {"7.2.1.1830", "7.2.2.1902", "7.3.0.2011"};
    const TSharedText clients[] = {"", "", "", "Orvanta Viewer", "Orvanta Capture"};
    const int functions[] = {23, 24, 7, 8, 9, 17, 18, 20, 21, 4, 12};

    // Time stamps first, each with its computer; then the records are created in load order,
    // as the workspace creates them while it reads, so memory order is load order too.
    struct TEvent {
      size_t computer;
      int64_t ms;
    };
    std::vector<TEvent> events(kRows);
    int64_t ms = 0;
    for (TEvent& e : events) {
      ms += static_cast<int64_t>(below(4)) * 700;  // a quarter of the stamps repeat
      e = {below(computers.size()), ms};
    }
    // A folder load delivers file by file: grouped by computer, in time order within.
    std::stable_sort(events.begin(), events.end(),
                     [](const TEvent& a, const TEvent& b) { return a.computer < b.computer; });

    const TDateTime start = EncodeDate(2020, 1, 1);
    c.records.reserve(kRows);
    for (size_t i = 0; i < kRows; ++i) {
      auto m = std::make_unique<TDbLogMessage>();
      m->ComputerName = computers[events[i].computer];
      m->UserName = users[below(users.size())];
      m->Version = versions[below(3)];
      m->ClientName = clients[below(5)];
      m->FunctionID = functions[below(std::size(functions))];
      m->ClinicID = 1;
      size_t patient = 1 + below(20000);
      m->PatID =
          ExpandPatientID(below(10) == 0 ? Format("v%u", {patient}) : std::to_string(patient));
      m->ImgID = ExpandImageID(std::to_string(below(100000)));
      m->Parameters = Format("Image=IMG%.7u", {i});
      m->ProcID = static_cast<uint32_t>(1000 + below(60000));
      m->TimeStamp = start + static_cast<double>(events[i].ms) / 86400000.0;
      c.loadOrder.push_back(m.get());
      c.records.push_back(std::move(m));
    }
    return c;
  }();
  return corpus;
}

void SortBy(benchmark::State& state, int tag) {
  const TCorpus& c = Corpus();
  std::vector<TDbLogMessage*> rows;
  for (auto _ : state) {
    state.PauseTiming();
    rows = c.loadOrder;
    state.ResumeTiming();
    SortLogMessages(rows, tag, false, false);
    benchmark::DoNotOptimize(rows.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kRows));
}

void BM_SortByTime(benchmark::State& state) {
  SortBy(state, lcTimeStamp);
}
void BM_SortByUser(benchmark::State& state) {
  SortBy(state, lcUserName);
}
void BM_SortByPatient(benchmark::State& state) {
  SortBy(state, lcPatID);
}
void BM_SortByImage(benchmark::State& state) {
  SortBy(state, lcImgID);
}
// Every row its own text: the most distinct values a column can have.
void BM_SortByParameters(benchmark::State& state) {
  SortBy(state, lcParameters);
}

// What the workspace's filter rebuild does: every record through the filter into the list.
// "Jansen" selects one user in twenty, about 5 % of the rows.
void BM_TextFilterRebuild(benchmark::State& state) {
  const TCorpus& c = Corpus();
  TLogMessageList list;
  list.AddColumn(lcTimeStamp, "Time", 120);
  const std::string filter = FoldCase("Jansen");
  for (auto _ : state) {
    list.BeginUpdate();
    list.Clear();
    for (TDbLogMessage* m : c.loadOrder)
      if (MatchesTextFilter(*m, filter, false)) list.AddRow(m);
    list.EndUpdate();
  }
  state.counters["rows"] = list.RowCount();
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kRows));
}

// The rebuild after a load: no filter, every row, sorted by time when the update ends.
void BM_RebuildAllSortedByTime(benchmark::State& state) {
  const TCorpus& c = Corpus();
  TLogMessageList list;
  list.AddColumn(lcTimeStamp, "Time", 120);
  list.HeaderClick(0, TMouseButton::mbLeft);
  for (auto _ : state) {
    list.BeginUpdate();
    list.Clear();
    for (TDbLogMessage* m : c.loadOrder)
      if (MatchesTextFilter(*m, "", false)) list.AddRow(m);
    list.EndUpdate();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kRows));
}

// ovlog stats over every row: one pass hashing the keys' values, then the groups formatted.
void CountBy(benchmark::State& state, const std::vector<TStatsKey>& keys) {
  const TCorpus& c = Corpus();
  size_t groups = 0;
  for (auto _ : state) groups = CountLogMessages(c.loadOrder, keys).size();
  state.counters["groups"] = static_cast<double>(groups);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kRows));
}
void BM_StatsByUser(benchmark::State& state) {
  CountBy(state, {TStatsKey::User});
}
void BM_StatsByDayAndHour(benchmark::State& state) {
  CountBy(state, {TStatsKey::Day, TStatsKey::Hour});
}
void BM_StatsByFunctionUserComputer(benchmark::State& state) {
  CountBy(state, {TStatsKey::Function, TStatsKey::User, TStatsKey::Computer});
}

// A follow poll: 100 new rows into a million sorted by user, where the sort puts them.
void BM_FollowAddsHundredSortedRows(benchmark::State& state) {
  const TCorpus& c = Corpus();
  const std::vector<TDbLogMessage*> loaded(c.loadOrder.begin(), c.loadOrder.end() - 100);
  const std::vector<TDbLogMessage*> added(c.loadOrder.end() - 100, c.loadOrder.end());
  TLogMessageList list;
  list.HeaderClick(list.AddColumn(lcUserName, "User", 70), TMouseButton::mbLeft);
  for (auto _ : state) {
    state.PauseTiming();
    list.BeginUpdate();
    list.Clear();
    for (TDbLogMessage* m : loaded) list.AddRow(m);
    list.EndUpdate();
    state.ResumeTiming();
    list.AddRowsSorted(added);
  }
}

// The CSV of every row in the default columns, as ovlog writes it and the window exports it.
void BM_CsvOfEveryRow(benchmark::State& state) {
  const TCorpus& c = Corpus();
  const TLogRowsColumns columns = TLogRowsColumns::Of(
      {lcFunctionID, lcClinicID, lcPatID, lcImgID, lcText, lcComputerName, lcTimeStamp});
  size_t bytes = 0;
  for (auto _ : state) {
    std::ostringstream out;
    TLogRowsWriter writer(out, TLogRowsForm::Csv, columns, false);
    for (const TDbLogMessage* m : c.loadOrder) writer.Write(*m);
    writer.Finish();
    bytes = out.str().size();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kRows));
}

// Every row as JSON Lines, as ovlog query --format json writes them (into a buffer that is
// handed on at a megabyte).
void BM_JsonLinesOfEveryRow(benchmark::State& state) {
  const TCorpus& c = Corpus();
  size_t bytes = 0;
  for (auto _ : state) {
    std::string out;
    bytes = 0;
    for (const TDbLogMessage* m : c.loadOrder) {
      AppendMessageJson(out, *m);
      out += '\n';
      if (out.size() < (1u << 20)) continue;
      bytes += out.size();
      benchmark::DoNotOptimize(out.data());
      out.clear();
    }
    bytes += out.size();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kRows));
}

// The window's timeline over every shown row, 300 bars (a wide window): by result in load
// order, and by computer in an order that keeps no computer's rows together (sorted by user).
void BM_TimelineByResult(benchmark::State& state) {
  const TCorpus& c = Corpus();
  int buckets = 0;
  for (auto _ : state) buckets = BuildTimeline(c.loadOrder, TTimelineStack::Result, 300).Buckets;
  state.counters["buckets"] = buckets;
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kRows));
}
void BM_TimelineByComputerSortedByUser(benchmark::State& state) {
  const TCorpus& c = Corpus();
  std::vector<TDbLogMessage*> rows = c.loadOrder;
  std::stable_sort(rows.begin(), rows.end(), [](const TDbLogMessage* a, const TDbLogMessage* b) {
    return a->UserName.view() < b->UserName.view();
  });
  for (auto _ : state) benchmark::DoNotOptimize(BuildTimeline(rows, TTimelineStack::Computer, 300));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kRows));
}

// ---- the window's investigation: value filters, search, copied rows

// The default columns of the window.
void AddDefaultColumns(TLogMessageList& list) {
  for (int tag : {lcFunctionID, lcClinicID, lcPatID, lcImgID, lcText, lcComputerName, lcTimeStamp})
    list.AddColumn(tag, LogColumnCaption(tag), 100);
}

// The workspace's pass with value filters: every loaded message through the text filter (none
// here) and the chips, the rows sorted by time when the update ends.
void RebuildWithValueFilters(benchmark::State& state, const TLogValueFilters& filters) {
  const TCorpus& c = Corpus();
  TLogMessageList list;
  AddDefaultColumns(list);
  list.SetSort(6, TSortDirection::sdAscending);
  for (auto _ : state) {
    list.BeginUpdate();
    list.Clear();
    for (TDbLogMessage* m : c.loadOrder)
      if (filters.Matches(*m, false)) list.AddRow(m);
    list.EndUpdate();
  }
  state.counters["rows"] = list.RowCount();
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kRows));
}

// "Computer = WS07": a chip added.
void BM_ValueFilterComputer(benchmark::State& state) {
  TLogValueFilters f;
  f.Add({lcComputerName, "WS07", false});
  RebuildWithValueFilters(state, f);
}
// "Action = ..." and "User ≠ smith": a column that is no plain text, and a hidden value.
void BM_ValueFilterActionAndHiddenUser(benchmark::State& state) {
  TLogValueFilters f;
  f.Add({lcFunctionID, LogFunctionText(23), false});
  f.Add({lcUserName, "smith", true});
  RebuildWithValueFilters(state, f);
}
// The last chip removed: every message back, sorted by time.
void BM_ValueFilterRemoved(benchmark::State& state) {
  RebuildWithValueFilters(state, TLogValueFilters());
}

// The default columns and every row in load order.
void FillWithEveryRow(TLogMessageList& list) {
  AddDefaultColumns(list);
  for (TDbLogMessage* m : Corpus().loadOrder) list.AddRow(m);
}

// The search bar's first search of a text over every shown cell of a million rows.
void BM_SearchFind(benchmark::State& state) {
  TLogMessageList list;
  FillWithEveryRow(list);
  TLogListSearch search;
  for (auto _ : state) {
    search.SetText("ws07");
    search.Find(list);
  }
  state.counters["hits"] = search.HitCount();
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kRows));
}

// Next and previous from every thousandth row, with the hits found: what a key press costs.
void BM_SearchNextPrevious(benchmark::State& state) {
  TLogMessageList list;
  FillWithEveryRow(list);
  TLogListSearch search;
  search.SetText("ws07");
  search.Find(list);
  int row = 0;
  for (auto _ : state) {
    row = search.Next(row);
    benchmark::DoNotOptimize(search.HitNumber(row));
    benchmark::DoNotOptimize(search.Previous(row));
  }
}

// Ctrl+C of 10,000 selected rows in the default columns.
void BM_CopyTenThousandRows(benchmark::State& state) {
  TLogMessageList list;
  FillWithEveryRow(list);
  std::vector<int> rows;
  for (int r = 0; r < 10000; ++r) rows.push_back(r * 37);
  size_t bytes = 0;
  for (auto _ : state) bytes = ListRowsTsv(list, rows).size();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

}  // namespace

BENCHMARK(BM_SortByTime)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortByUser)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortByPatient)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortByImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortByParameters)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextFilterRebuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RebuildAllSortedByTime)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatsByUser)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatsByDayAndHour)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatsByFunctionUserComputer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FollowAddsHundredSortedRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CsvOfEveryRow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonLinesOfEveryRow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TimelineByResult)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TimelineByComputerSortedByUser)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValueFilterComputer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValueFilterActionAndHiddenUser)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValueFilterRemoved)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchFind)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchNextPrevious)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyTenThousandRows)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
