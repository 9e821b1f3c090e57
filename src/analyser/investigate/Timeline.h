#pragma once
// The timeline of the shown messages: counts per time bucket, stacked by result or by
// computer, and the time span that a drag over it narrows the view to. No widgets: the window
// paints what BuildTimeline counts.

#include <cstdint>
#include <string>
#include <vector>

#include "core/KrnDateTime.h"
#include "logmodel/DbLogMessage.h"

// A narrowing of the view to [From, To): From inclusive, To exclusive, as the load's range.
struct TTimeSpan {
  TDateTime From = 0;
  TDateTime To = 0;
  bool Contains(TDateTime t) const { return t >= From && t < To; }
  friend bool operator==(const TTimeSpan&, const TTimeSpan&) = default;
};

enum class TTimelineStack { Result, Computer };

struct TTimeline {
  // Whole milliseconds: bucket edges stay exact however long the span.
  int64_t StartMs = 0;  // the first bucket's start, a whole multiple of StepMs
  int64_t StepMs = 0;   // 0 when there are no messages
  int Buckets = 0;
  // The stacks' names, bottom first: "failed", "succeeded", "no result"; or the computers with
  // the most messages, by count, then "other computers".
  std::vector<std::string> Series;
  // Buckets x Series counts, a bucket's series side by side.
  std::vector<int32_t> Counts;
  int32_t MaxTotal = 0;  // the largest bucket's count

  TDateTime Start() const { return EdgeTime(0); }
  TDateTime End() const { return EdgeTime(Buckets); }
  TDateTime Step() const;
  int32_t Count(int bucket, int series) const {
    return Counts[static_cast<size_t>(bucket) * Series.size() + static_cast<size_t>(series)];
  }
  int32_t Total(int bucket) const;
  TTimeSpan BucketSpan(int bucket) const { return {EdgeTime(bucket), EdgeTime(bucket + 1)}; }
  // The bucket whose span holds t, clamped to the buckets.
  int BucketAt(TDateTime t) const;

 private:
  TDateTime EdgeTime(int bucket) const;
};

// Counts messages per bucket. The bucket is the smallest of the steps users read (1, 5, 10, 30
// seconds; 1, 5, 10, 30 minutes; 1, 3, 6, 12 hours; 1 and 7 days; 30 and 365 days) that needs
// at most maxBuckets buckets over the messages' span. By computer, the maxSeries - 1 busiest
// computers get a stack each and the rest share one.
TTimeline BuildTimeline(const std::vector<TDbLogMessage*>& messages, TTimelineStack stack,
                        int maxBuckets, int maxSeries = 6);

inline constexpr const char* STimelineFailed = "failed";
inline constexpr const char* STimelineSucceeded = "succeeded";
inline constexpr const char* STimelineNoResult = "no result";
inline constexpr const char* STimelineOtherComputers = "other computers";
