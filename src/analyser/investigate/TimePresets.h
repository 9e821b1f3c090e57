#pragma once
// The time ranges that the window's presets write into the From and To edits: the last hour,
// day, week or month up to now, this month and the previous month. A range's To of 0 is an
// open end, so that messages written after the choice are loaded too.

#include <array>

#include "core/KrnDateTime.h"

enum class TTimePreset { LastHour, Last24Hours, Last7Days, Last30Days, ThisMonth, PreviousMonth };

inline constexpr std::array<TTimePreset, 6> kTimePresets = {
    TTimePreset::LastHour,   TTimePreset::Last24Hours, TTimePreset::Last7Days,
    TTimePreset::Last30Days, TTimePreset::ThisMonth,   TTimePreset::PreviousMonth};

struct TTimeRange {
  TDateTime From = 0;
  TDateTime To = 0;  // 0: open
};

// "Last hour", "Last 24 hours", ... as the presets menu shows them.
const char* TimePresetCaption(TTimePreset preset);
// The preset's range as seen at now (local time).
TTimeRange TimePresetRange(TTimePreset preset, TDateTime now);
// The start of the day of t, and of the day after it: what a calendar writes into From and To
// (To excludes its time, so the chosen day is included whole).
TDateTime StartOfDay(TDateTime t);
TDateTime StartOfNextDay(TDateTime t);
