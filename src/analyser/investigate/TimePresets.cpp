/*
 * Turns each preset into a From and To pair as seen at a given now, counting in days as TDateTime
 * does, and rounds a calendar's pick to whole days.
 */
#include "analyser/investigate/TimePresets.h"

#include <cmath>

#include "core/KrnDateUtils.h"

namespace {

// TDateTime counts days, so an hour is a twenty-fourth of one.
constexpr double kHour = 1.0 / 24;

TDateTime StartOfMonth(TDateTime t) {
  int y, m, d;
  DecodeDate(t, y, m, d);
  return EncodeDate(y, m, 1);
}

}  // namespace

const char* TimePresetCaption(TTimePreset preset) {
  switch (preset) {
    case TTimePreset::LastHour:
      return "Last hour";
    case TTimePreset::Last24Hours:
      return "Last 24 hours";
    case TTimePreset::Last7Days:
      return "Last 7 days";
    case TTimePreset::Last30Days:
      return "Last 30 days";
    case TTimePreset::ThisMonth:
      return "This month";
    case TTimePreset::PreviousMonth:
      return "Previous month";
  }
  // Only a value outside the enumeration gets here, and it gets an empty caption.
  return "";
}

TTimeRange TimePresetRange(TTimePreset preset, TDateTime now) {
  switch (preset) {
    case TTimePreset::LastHour:
      // To stays 0, an open end, for every preset but the previous month.
      return {now - kHour, 0};
    case TTimePreset::Last24Hours:
      return {now - 1, 0};
    case TTimePreset::Last7Days:
      return {now - 7, 0};
    case TTimePreset::Last30Days:
      return {now - 30, 0};
    case TTimePreset::ThisMonth:
      return {StartOfMonth(now), 0};
    case TTimePreset::PreviousMonth: {
      const TDateTime thisMonth = StartOfMonth(now);
      // From one month before this month's start up to that start: with now in March, From is 1
      // February and To is 1 March.
      return {IncMonth(thisMonth, -1), thisMonth};
    }
  }
  return {};
}

TDateTime StartOfDay(TDateTime t) {
  // Dropping the fraction drops the time of day.
  return std::floor(t);
}

TDateTime StartOfNextDay(TDateTime t) {
  return std::floor(t) + 1;
}
