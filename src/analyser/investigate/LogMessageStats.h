#pragma once
// Counts of the shown messages per function, user, computer, client, day, hour or result, or
// per combination of them: what `ovlog stats` prints. One pass over the messages with a hash
// of the keys' values; only the distinct groups are formatted and ordered.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/KrnDateUtils.h"
#include "logmodel/DbLogMessage.h"

enum class TStatsKey { Function, User, Computer, Client, Day, Hour, Result };

// "function", "user", "computer", "client", "day", "hour", "result".
std::optional<TStatsKey> StatsKeyFromName(std::string_view name);
std::string_view StatsKeyName(TStatsKey key);
// The key's column caption ("Action", "User", ...; "Day" and "Hour").
std::string StatsKeyCaption(TStatsKey key);
inline constexpr const char* kStatsCountCaption = "Count";

struct TStatsGroup {
  // The keys' values as the list shows them: the function's text, names as held, the day in
  // the short date form of fs, the hour of the day as two digits, the result as "true",
  // "false" or empty.
  std::vector<std::string> Cells;
  int64_t Count = 0;
};

// The groups of messages by the keys' values, ordered by those values, the first key first:
// functions by number, names by text ignoring case, days and hours in time order, results
// none, false, true.
std::vector<TStatsGroup> CountLogMessages(const std::vector<TDbLogMessage*>& messages,
                                          const std::vector<TStatsKey>& keys,
                                          const TFormatSettings& fs = RegionalSettings());
