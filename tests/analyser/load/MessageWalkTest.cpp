/*
 * WalkMessages is run over a fake result set of fixed records, and the test reads back what the
 * walk posted to a TWorkerJob: the records it kept, its progress counts and its end report. Walk
 * runs one walk to the end and takes all the news afterwards. It then removes the record the end
 * report takes back, so each case compares the list a load would end with. The cases cover the
 * limit at the earliest or newest end, progress, a read failure, cancel, and messages known from
 * an earlier load.
 */
#include "analyser/load/MessageWalk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/KrnError.h"
#include "core/KrnInterfacedObject.h"

namespace {

// A result set over fixed records; fails at failAt when set.
class TListDataSet : public TKrnInterfacedObject, public IV3DbDataSet {
 public:
  TListDataSet(std::vector<TDbLogMessage> records, int failAt = -1)
      : records_(std::move(records)), failAt_(failAt) {}
  int32_t QueryInterface(const TGUID& iid, void** obj) override {
    return QueryInterfaceOf<IV3DbDataSet>(this, iid, obj);
  }
  bool Eof() override { return pos_ >= records_.size(); }
  void ReadInto(TObject* target) override {
    // The check comes before the copy, so the record at failAt is never read: with failAt 120,
    // records 0 to 119 are read and the 121st raises.
    if (static_cast<int>(pos_) == failAt_) RaiseError("connection lost");
    static_cast<TDbLogMessage*>(target)->Assign(records_[pos_]);
  }
  void Next() override { ++pos_; }
  int32_t Count() override { return -1; }

 private:
  std::vector<TDbLogMessage> records_;
  size_t pos_ = 0;
  int failAt_;
};

// Records named by their texts ("" says nothing and is not kept), at the given times.
std::vector<TDbLogMessage> Records(const std::vector<std::pair<std::string, double>>& spec) {
  std::vector<TDbLogMessage> out;
  for (const auto& [text, time] : spec) {
    TDbLogMessage m;
    m.Text = text;
    m.TimeStamp = time;
    out.push_back(m);
  }
  return out;
}

// counts holds only news that carried a count; end stays empty when the walk threw; error holds
// the exception's text.
struct TWalked {
  std::vector<std::string> kept;
  std::vector<int> counts;
  std::optional<TWalkEnd> end;
  std::string error;
};

TWalked Walk(std::vector<TDbLogMessage> records, TWalkLimit limit, int failAt = -1) {
  TIntf<IV3DbDataSet> rs = KrnNewIntf<IV3DbDataSet, TListDataSet>(std::move(records), failAt);
  // With no callback, nothing takes the news during the walk; all of it is taken at once after
  // WalkMessages returns or throws.
  TWorkerJob job({}, true);
  TWalked w;
  try {
    WalkMessages(rs.get(), limit, std::chrono::milliseconds(0), job);
  } catch (const std::exception& e) {
    w.error = e.what();
  }
  for (TJobNews& n : job.TakeNews()) {
    for (const auto& m : n.Records) w.kept.push_back(m->Text.str());
    if (n.Count >= 0) w.counts.push_back(n.Count);
    if (n.End) w.end = n.End;
  }
  // Records reach the job as they are read, so one that later falls outside the limit was already
  // delivered; the end report names it by its index among the kept records. For c3, a1, b2 with a
  // limit of 2, c comes first and must go, leaving a, b.
  if (w.end && w.end->DropKeptIndex >= 0) w.kept.erase(w.kept.begin() + w.end->DropKeptIndex);
  return w;
}

}  // namespace

// Over the limit, the Earliest end drops the latest record, or the last delivered among equal
// latest times; Newest drops the earliest, or the first delivered among equals. The others keep
// delivery order: x5, y5, a1 with a limit of 2 drops y and leaves x, a.
TEST(MessageWalk, TheLimitKeepsTheChosenEndInTheOrderTheyCame) {
  constexpr TSelectEnd kNewest = TSelectEnd::Newest;
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, double>> records;  // as the query delivers them
    int max;
    std::vector<std::string> kept;
    bool limit;
    TSelectEnd end = TSelectEnd::Earliest;
  };
  const Case cases[] = {
      {"fewer than the limit", {{"a", 3}, {"b", 1}}, 5, {"a", "b"}, false},
      {"exactly the limit", {{"a", 3}, {"b", 1}}, 2, {"a", "b"}, false},
      {"one more, the latest last", {{"a", 1}, {"b", 2}, {"c", 3}}, 2, {"a", "b"}, true},
      {"one more, the latest first", {{"c", 3}, {"a", 1}, {"b", 2}}, 2, {"a", "b"}, true},
      {"the latest in the middle", {{"a", 1}, {"c", 3}, {"b", 2}}, 2, {"a", "b"}, true},
      {"equal times: the last delivered goes", {{"a", 2}, {"b", 2}, {"c", 2}}, 2, {"a", "b"}, true},
      {"equal latest, the extra one earlier", {{"x", 5}, {"y", 5}, {"a", 1}}, 2, {"x", "a"}, true},
      {"the latest says nothing", {{"a", 1}, {"", 9}, {"b", 2}}, 2, {"a", "b"}, true},
      {"the extra one says nothing", {{"a", 1}, {"b", 2}, {"", 0}}, 2, {"a"}, true},
      {"a limit of 0", {{"a", 1}}, 0, {}, true},
      {"newest: fewer than the limit", {{"a", 3}, {"b", 1}}, 5, {"a", "b"}, false, kNewest},
      {"newest: the earliest first", {{"a", 1}, {"b", 2}, {"c", 3}}, 2, {"b", "c"}, true, kNewest},
      {"newest: the earliest last", {{"b", 2}, {"c", 3}, {"a", 1}}, 2, {"b", "c"}, true, kNewest},
      {"newest: the earliest between",
       {{"b", 2}, {"a", 1}, {"c", 3}},
       2,
       {"b", "c"},
       true,
       kNewest},
      {"newest, equal times: the first delivered goes",
       {{"a", 2}, {"b", 2}, {"c", 2}},
       2,
       {"b", "c"},
       true,
       kNewest},
      {"newest: the earliest says nothing",
       {{"", 0}, {"a", 1}, {"b", 2}},
       2,
       {"a", "b"},
       true,
       kNewest},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TWalked w = Walk(Records(c.records), {c.max, c.end});
    EXPECT_EQ(w.kept, c.kept);
    ASSERT_TRUE(w.end);
    EXPECT_EQ(w.end->LimitReached, c.limit);
    // Count is the records read up to the limit, kept or not, and an empty record still takes part
    // in the choice: a1, b2 and an empty one at 0 with a limit of 2 drop b as the latest, and the
    // empty one is not kept, leaving only a.
    EXPECT_EQ(w.end->Count, std::min<int>(c.max, static_cast<int>(c.records.size())));
  }
}

TEST(MessageWalk, ProgressEveryHundredthRecordWithinTheLimit) {
  std::vector<std::pair<std::string, double>> spec;
  for (int i = 0; i < 301; ++i) spec.push_back({"m" + std::to_string(i), i});
  // 301 read for a limit of 300: the extra record's count is never shown.
  TWalked w = Walk(Records(spec), {300});
  // The 301st record is over the limit, so no count for it; m299 is last because the Earliest end
  // dropped m300, the latest.
  EXPECT_EQ(w.counts, (std::vector<int>{100, 200, 300}));
  EXPECT_EQ(w.kept.size(), 300u);
  EXPECT_EQ(w.kept.back(), "m299");
  EXPECT_EQ(w.end->Count, 300);
}

TEST(MessageWalk, AFailureDeliversWhatWasKeptBeforeIt) {
  std::vector<std::pair<std::string, double>> spec;
  for (int i = 0; i < 150; ++i) spec.push_back({"m" + std::to_string(i), i});
  TWalked w = Walk(Records(spec), {1000}, 120);
  EXPECT_EQ(w.error, "connection lost");
  EXPECT_EQ(w.kept.size(), 120u);
  EXPECT_EQ(w.counts, (std::vector<int>{100, 120}));
  EXPECT_FALSE(w.end);
}

TEST(MessageWalk, ACancelledJobStopsAtItsNextRecord) {
  std::vector<std::pair<std::string, double>> spec;
  for (int i = 0; i < 500; ++i) spec.push_back({"m" + std::to_string(i), i});
  TIntf<IV3DbDataSet> rs = KrnNewIntf<IV3DbDataSet, TListDataSet>(Records(spec));
  int taken = 0;
  TWorkerJob job(
      [&](TWorkerJob& j) {
        for (TJobNews& n : j.TakeNews()) taken += static_cast<int>(n.Records.size());
        if (taken >= 200) j.Cancel();
      },
      true);
  WalkMessages(rs.get(), {1000}, std::chrono::milliseconds(0), job);
  EXPECT_EQ(taken, 200);
}

TEST(MessageWalk, KnownMessagesAreLeftOutOneForOneAndDoNotCount) {
  // Shown before: "b" at 2 and one of two equal "c" at 3; the next load reads from 2 on.
  const std::vector<TDbLogMessage> shown = Records({{"b", 2}, {"c", 3}});
  TKnownMessages known({&shown[0], &shown[1]});
  TWalked w =
      Walk(Records({{"b", 2}, {"c", 3}, {"c", 3}, {"d", 4}, {"e", 5}, {"f", 6}}), {2, {}, &known});
  EXPECT_EQ(w.kept, (std::vector<std::string>{"c", "d"}));
  ASSERT_TRUE(w.end);
  EXPECT_TRUE(w.end->LimitReached);
  EXPECT_EQ(w.end->Count, 2);
  EXPECT_TRUE(known.Empty());
}
