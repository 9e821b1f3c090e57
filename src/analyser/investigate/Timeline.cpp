#include "analyser/investigate/Timeline.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>

namespace {

constexpr double kMsPerDay = 86400000.0;
constexpr int64_t kStepSeconds[] = {1,     5,         10,         30,         60,       300,
                                    600,   1800,      3600,       3 * 3600,   6 * 3600, 12 * 3600,
                                    86400, 7 * 86400, 30 * 86400, 365 * 86400};
constexpr const char* kNoComputer = "(no computer)";

int64_t ToMs(TDateTime t) {
  return std::llround(t * kMsPerDay);
}

int64_t FloorDiv(int64_t a, int64_t b) {
  return a / b - (a % b != 0 && (a < 0) != (b < 0) ? 1 : 0);
}

// The step and the first bucket's start for the span [lo, hi].
void ChooseStep(TDateTime lo, TDateTime hi, int maxBuckets, TTimeline& t) {
  const int64_t loMs = ToMs(lo), hiMs = ToMs(hi);
  auto bucketsFor = [&](int64_t step) { return (hiMs - FloorDiv(loMs, step) * step) / step + 1; };
  int64_t step = 0;
  for (int64_t s : kStepSeconds) {
    step = s * 1000;
    if (bucketsFor(step) <= maxBuckets) break;
  }
  // Centuries of messages: whole years per bucket.
  while (bucketsFor(step) > maxBuckets) step += kStepSeconds[std::size(kStepSeconds) - 1] * 1000;
  t.StepMs = step;
  t.StartMs = FloorDiv(loMs, step) * step;
  t.Buckets = static_cast<int>(bucketsFor(step));
}

// Numbers the computers' names as they come. Texts met again share their buffer, so a
// name's buffer finds its number without hashing the text.
class TComputerNames {
 public:
  int IndexOf(std::string_view name) {
    auto known = byBuffer_.find(name.data());
    if (known != byBuffer_.end()) return known->second;
    auto [it, added] = byText_.try_emplace(name, static_cast<int>(names_.size()));
    if (added) names_.push_back(name);
    byBuffer_.emplace(name.data(), it->second);
    return it->second;
  }
  const std::vector<std::string_view>& Names() const { return names_; }

 private:
  std::unordered_map<const char*, int> byBuffer_;
  std::unordered_map<std::string_view, int> byText_;
  std::vector<std::string_view> names_;
};

// Turns name numbers into stacks: the busiest maxSeries - 1 computers (all of them when they
// fit) get their own, in order of their counts, the rest one together.
void StackByComputer(const TComputerNames& computers, int maxSeries, std::vector<uint32_t>& keys,
                     std::vector<std::string>& series) {
  const std::vector<std::string_view>& names = computers.Names();
  std::vector<int64_t> counts(names.size());
  for (uint32_t k : keys) ++counts[k];
  std::vector<size_t> byCount(names.size());
  for (size_t i = 0; i < byCount.size(); ++i) byCount[i] = i;
  std::sort(byCount.begin(), byCount.end(), [&](size_t a, size_t b) {
    return counts[a] != counts[b] ? counts[a] > counts[b] : names[a] < names[b];
  });
  const size_t own = names.size() <= static_cast<size_t>(maxSeries)
                         ? names.size()
                         : static_cast<size_t>(maxSeries - 1);
  std::vector<uint32_t> stackOfName(names.size(), static_cast<uint32_t>(own));
  for (size_t r = 0; r < own; ++r) {
    stackOfName[byCount[r]] = static_cast<uint32_t>(r);
    series.emplace_back(names[byCount[r]].empty() ? kNoComputer : names[byCount[r]]);
  }
  if (own < names.size()) series.emplace_back(STimelineOtherComputers);
  for (uint32_t& k : keys) k = stackOfName[k];
}

}  // namespace

int32_t TTimeline::Total(int bucket) const {
  int32_t total = 0;
  for (size_t s = 0; s < Series.size(); ++s) total += Count(bucket, static_cast<int>(s));
  return total;
}

TDateTime TTimeline::Step() const {
  return StepMs / kMsPerDay;
}

TDateTime TTimeline::EdgeTime(int bucket) const {
  return (StartMs + bucket * StepMs) / kMsPerDay;
}

int TTimeline::BucketAt(TDateTime t) const {
  if (Buckets == 0) return 0;
  int b =
      static_cast<int>(std::clamp<int64_t>(FloorDiv(ToMs(t) - StartMs, StepMs), 0, Buckets - 1));
  // Agree with the spans' own comparisons where rounding to milliseconds would not.
  while (b > 0 && t < EdgeTime(b)) --b;
  while (b < Buckets - 1 && t >= EdgeTime(b + 1)) ++b;
  return b;
}

TTimeline BuildTimeline(const std::vector<TDbLogMessage*>& messages, TTimelineStack stack,
                        int maxBuckets, int maxSeries) {
  TTimeline t;
  if (messages.empty() || maxBuckets < 1) return t;
  maxSeries = std::clamp(maxSeries, 2, 255);
  // One pass over the records (scattered in memory when the list is sorted): their times and
  // keys; the counting then runs over these arrays alone.
  const size_t n = messages.size();
  std::vector<TDateTime> times(n);
  std::vector<uint32_t> keys(n);
  TComputerNames computers;
  // LogResult none, false, true to the stacks failed, succeeded, no result.
  constexpr uint32_t kResultStack[] = {2, 0, 1};
  const bool byComputer = stack == TTimelineStack::Computer;
  TDateTime lo = messages.front()->TimeStamp, hi = lo;
  for (size_t i = 0; i < n; ++i) {
    const TDbLogMessage& m = *messages[i];
    times[i] = m.TimeStamp;
    lo = std::min(lo, m.TimeStamp);
    hi = std::max(hi, m.TimeStamp);
    keys[i] = byComputer ? static_cast<uint32_t>(computers.IndexOf(m.ComputerName.view()))
                         : kResultStack[std::min<uint8_t>(m.LogResult, 2)];
  }
  if (byComputer)
    StackByComputer(computers, maxSeries, keys, t.Series);
  else
    t.Series = {STimelineFailed, STimelineSucceeded, STimelineNoResult};
  ChooseStep(lo, hi, maxBuckets, t);
  const size_t width = t.Series.size();
  t.Counts.assign(static_cast<size_t>(t.Buckets) * width, 0);
  for (size_t i = 0; i < n; ++i)
    ++t.Counts[static_cast<size_t>(t.BucketAt(times[i])) * width + keys[i]];
  for (int b = 0; b < t.Buckets; ++b) t.MaxTotal = std::max(t.MaxTotal, t.Total(b));
  return t;
}
