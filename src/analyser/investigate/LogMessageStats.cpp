/*
 * Counts messages in groups by up to seven keys and turns each group into display cells with its
 * count. Each message's key values fill a fixed-size TGroupKey that is hashed into a map of
 * counts; the groups are then sorted key by key and formatted with CellOf. Text values are
 * string_views into the messages, so the messages must stay alive until the cells are built. kKeys
 * is indexed by the enum value, so its entries must stay in TStatsKey's order.
 */
#include "analyser/investigate/LogMessageStats.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <unordered_map>

#include "analyser/list/LogMessageCells.h"
#include "core/KrnText.h"

namespace {

// Keys after the seventh are ignored by CountLogMessages.
constexpr size_t kMaxKeys = 7;

// One key's value of a message: a number, or a text that lives as long as the message.
struct TKeyValue {
  int64_t Number = 0;
  std::string_view Text;
  // string_view equality compares characters, so equal texts of different messages make one group.
  bool operator==(const TKeyValue&) const = default;
};

struct TGroupKey {
  // Unused slots keep their default value in every key, so they never split groups.
  std::array<TKeyValue, kMaxKeys> Values{};
  bool operator==(const TGroupKey&) const = default;
};

struct TGroupKeyHash {
  size_t operator()(const TGroupKey& k) const {
    size_t h = 0;
    for (const TKeyValue& v : k.Values) {
      // Each value is mixed into h in turn, so the same values in other positions give another
      // hash.
      h ^= std::hash<int64_t>()(v.Number) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
      h ^= std::hash<std::string_view>()(v.Text) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    }
    return h;
  }
};

struct TKeyInfo {
  TStatsKey Key;
  std::string_view Name;
  // -1 for Day and Hour, whose captions StatsKeyCaption names itself.
  int Column;  // the list column whose caption names the key, or -1
};

constexpr TKeyInfo kKeys[] = {
    {TStatsKey::Function, "function", lcFunctionID},
    {TStatsKey::User, "user", lcUserName},
    {TStatsKey::Computer, "computer", lcComputerName},
    {TStatsKey::Client, "client", lcClientName},
    {TStatsKey::Day, "day", -1},
    {TStatsKey::Hour, "hour", -1},
    {TStatsKey::Result, "result", lcLogResult},
};

const TKeyInfo& InfoOf(TStatsKey key) {
  // Relies on kKeys listing the keys in enum order.
  return kKeys[static_cast<size_t>(key)];
}

int HourOf(TDateTime t) {
  int hour, min, sec, msec;
  DecodeTime(t, hour, min, sec, msec);
  return hour;
}

TKeyValue ValueOf(const TDbLogMessage& m, TStatsKey key) {
  switch (key) {
    case TStatsKey::Function:
      // Number keys leave Text empty and text keys leave Number 0, so equality and hashing need no
      // knowledge of the key kind.
      return {m.FunctionID, {}};
    case TStatsKey::User:
      return {0, m.UserName.view()};
    case TStatsKey::Computer:
      return {0, m.ComputerName.view()};
    case TStatsKey::Client:
      return {0, m.ClientName.view()};
    case TStatsKey::Day:
      // The timestamp's whole part, so every time of one day shares one value.
      return {static_cast<int64_t>(std::trunc(m.TimeStamp)), {}};
    case TStatsKey::Hour:
      return {HourOf(m.TimeStamp), {}};
    case TStatsKey::Result:
      return {m.LogResult, {}};
  }
  return {};
}

bool IsTextKey(TStatsKey key) {
  return key == TStatsKey::User || key == TStatsKey::Computer || key == TStatsKey::Client;
}

int CompareValues(const TKeyValue& a, const TKeyValue& b, TStatsKey key) {
  if (IsTextKey(key)) {
    const int c = CompareText(a.Text, b.Text);
    // Texts that CompareText finds equal are still ordered by CompareStr, so distinct groups sort
    // in a fixed order.
    return c != 0 ? c : CompareStr(a.Text, b.Text);
  }
  return a.Number < b.Number ? -1 : a.Number > b.Number ? 1 : 0;
}

std::string CellOf(const TKeyValue& v, TStatsKey key, const TFormatSettings& fs) {
  switch (key) {
    case TStatsKey::Function:
      return LogFunctionText(static_cast<int32_t>(v.Number));
    case TStatsKey::Day:
      return FormatDateTime(fs.ShortDateFormat, static_cast<TDateTime>(v.Number), fs);
    case TStatsKey::Hour:
      // 7 gives "07", 14 gives "14".
      return (v.Number < 10 ? "0" : "") + std::to_string(v.Number);
    case TStatsKey::Result: {
      // A scratch message carries the result, so the cell reads as it does in the list's Result
      // column.
      TDbLogMessage m;
      m.LogResult = static_cast<uint8_t>(v.Number);
      return LogCellText(m, lcLogResult, false, fs);
    }
    default:
      return std::string(v.Text);
  }
}

}  // namespace

std::optional<TStatsKey> StatsKeyFromName(std::string_view name) {
  for (const TKeyInfo& k : kKeys)
    if (k.Name == name) return k.Key;
  return std::nullopt;
}

std::string_view StatsKeyName(TStatsKey key) {
  return InfoOf(key).Name;
}

std::string StatsKeyCaption(TStatsKey key) {
  if (key == TStatsKey::Day) return "Day";
  if (key == TStatsKey::Hour) return "Hour";
  return LogColumnCaption(InfoOf(key).Column);
}

std::vector<TStatsGroup> CountLogMessages(const std::vector<TDbLogMessage*>& messages,
                                          const std::vector<TStatsKey>& keys,
                                          const TFormatSettings& fs) {
  const size_t n = std::min(keys.size(), kMaxKeys);
  std::unordered_map<TGroupKey, int64_t, TGroupKeyHash> counts;
  // Reused for every message; only the first n slots are written, so the rest keep their default.
  TGroupKey k;
  for (const TDbLogMessage* m : messages) {
    for (size_t i = 0; i < n; ++i) k.Values[i] = ValueOf(*m, keys[i]);
    ++counts[k];
  }
  // Pointers into the map's keys, which stay put because the map is not changed after counting.
  std::vector<std::pair<const TGroupKey*, int64_t>> ordered;
  ordered.reserve(counts.size());
  for (const auto& [key, count] : counts) ordered.emplace_back(&key, count);
  std::sort(ordered.begin(), ordered.end(), [&](const auto& a, const auto& b) {
    for (size_t i = 0; i < n; ++i) {
      const int c = CompareValues(a.first->Values[i], b.first->Values[i], keys[i]);
      if (c != 0) return c < 0;
    }
    // Equal on every key means not less, keeping the comparison a strict weak ordering.
    return false;
  });
  std::vector<TStatsGroup> groups;
  groups.reserve(ordered.size());
  for (const auto& [key, count] : ordered) {
    TStatsGroup g;
    for (size_t i = 0; i < n; ++i) g.Cells.push_back(CellOf(key->Values[i], keys[i], fs));
    // With keys user then hour, messages by "ann" at 09:10 and 09:40 and by "bob" at 14:00 give
    // ("ann", "09") with 2 and ("bob", "14") with 1.
    g.Count = count;
    groups.push_back(std::move(g));
  }
  return groups;
}
