/*
 * Tests TLogMessageList, which keeps columns and rows that point at messages it does not own.
 * Left-button header clicks choose the sort column and flip its direction, and rows are ordered by
 * CompareLogMessages with ties kept in adding order. BeginUpdate and EndUpdate nest, and only the
 * outermost EndUpdate sorts and notifies the observer; AddRowsSorted merges batches into an
 * already sorted list. The fixture owns the records in unique pointers and passes raw pointers, so
 * the records outlive every list that shows them.
 */
#include "analyser/list/LogMessageList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "analyser/list/LogMessageCells.h"
#include "core/KrnError.h"

namespace {

constexpr double kMs = 1.0 / 86400000.0;
// Day number that the fixture's time stamps are offset from.
constexpr double kDay = 45000;  // 2023-03-15

// Counts each notification so tests can check how often, not just whether, the list reports.
struct TCountingObserver : ILogMessageListObserver {
  int rows = 0, columns = 0, sorts = 0;
  void RowsReset() override { ++rows; }
  void ColumnsReset() override { ++columns; }
  void SortChanged() override { ++sorts; }
};

// Records owned by the test, as the workspace owns them.
class LogMessageList : public ::testing::Test {
 protected:
  // Adds a record owned by the fixture, stamped msOfDay milliseconds into kDay, and returns the
  // pointer the list will hold.
  TDbLogMessage* Add(const char* user, double msOfDay, const char* patID = "") {
    auto m = std::make_unique<TDbLogMessage>();
    m->UserName = user;
    m->TimeStamp = kDay + msOfDay * kMs;
    m->PatID = patID;
    records.push_back(std::move(m));
    return records.back().get();
  }
  // Fills the list in one update so it is sorted and reported once, at EndUpdate.
  void Fill(TLogMessageList& list) {
    list.BeginUpdate();
    list.Clear();
    for (auto& r : records) list.AddRow(r.get());
    list.EndUpdate();
  }
  std::vector<std::string> Users(const TLogMessageList& list) {
    std::vector<std::string> r;
    for (int i = 0; i < list.RowCount(); ++i) r.push_back(list.Row(i)->UserName.str());
    return r;
  }
  // Pointers, not texts, so equal-looking rows in a different order are told apart.
  std::vector<TDbLogMessage*> Order(const TLogMessageList& list) { return list.Rows(); }

  std::vector<std::unique_ptr<TDbLogMessage>> records;
};

using Strings = std::vector<std::string>;

}  // namespace

TEST_F(LogMessageList, ColumnsKeepTagCaptionAndWidth) {
  TLogMessageList list;
  // AddColumn returns the new column's index.
  EXPECT_EQ(list.AddColumn(lcTimeStamp, "Time", 120), 0);
  EXPECT_EQ(list.AddColumn(lcUserName, "User", 80), 1);
  EXPECT_EQ(list.ColumnCount(), 2);
  EXPECT_EQ(list.ColumnTag(1), lcUserName);
  EXPECT_EQ(list.ColumnCaption(0), "Time");
  list.SetColumnWidth(1, 95);
  EXPECT_EQ(list.ColumnWidth(1), 95);
  EXPECT_EQ(list.ColumnWidth(0), 120);
  // A bad index throws EKrnError whose text carries the index.
  try {
    list.ColumnTag(2);
    FAIL();
  } catch (const EKrnError& e) {
    EXPECT_STREQ(e.what(), "List index out of bounds (2)");
  }
  EXPECT_THROW(list.SetColumnWidth(-1, 10), EKrnError);

  // Gives the list a sort column so ClearColumns can be seen resetting it to NoColumn.
  list.HeaderClick(0, TMouseButton::mbLeft);
  list.ClearColumns();
  EXPECT_EQ(list.ColumnCount(), 0);
  EXPECT_EQ(list.SortColumn(), TLogMessageList::NoColumn);
}

TEST_F(LogMessageList, CellTextsFollowColumnsAndPatientLinkMode) {
  TLogMessageList list;
  list.AddColumn(lcPatID, "Patient", 60);
  list.AddColumn(lcUserName, "User", 60);
  TDbLogMessage* m = Add("smith", 0, "   42");
  m->PatLink = "L7";
  Fill(list);
  // The padded patient ID is shown compact, as LogCellText renders it.
  EXPECT_EQ(list.CellText(0, 0), "42");
  EXPECT_EQ(list.CellText(0, 1), "smith");
  EXPECT_EQ(list.CellText(0, TLogMessageList::NoColumn), "");
  list.SetPatientLinkMode(true);
  EXPECT_EQ(list.CellText(0, 0), "L7");
  // Row 1 does not exist in a one-row list, and a null row is refused.
  EXPECT_THROW(list.CellText(1, 0), EKrnError);
  EXPECT_THROW(list.AddRow(nullptr), EKrnError);
}

TEST_F(LogMessageList, HeaderClicksSortTintAndFlip) {
  TLogMessageList list;
  TCountingObserver observer;
  list.SetObserver(&observer);
  list.AddColumn(lcTimeStamp, "Time", 120);
  list.AddColumn(lcUserName, "User", 80);
  Add("young", 30);
  Add("baker", 10);
  Add("young", 20);
  Add("adams", 40);
  Fill(list);
  EXPECT_EQ(Users(list), (Strings{"young", "baker", "young", "adams"}));  // no sort column yet
  EXPECT_FALSE(list.SortColumnTinted(0));
  EXPECT_FALSE(list.SortColumnTinted(TLogMessageList::NoColumn));

  // The first left click on a column sorts ascending, here by time: 10, 20, 30, then 40 ms.
  list.HeaderClick(0, TMouseButton::mbLeft);
  EXPECT_EQ(list.SortColumn(), 0);
  EXPECT_EQ(list.SortDirection(), TSortDirection::sdAscending);
  EXPECT_TRUE(list.SortColumnTinted(0));
  EXPECT_EQ(Users(list), (Strings{"baker", "young", "young", "adams"}));
  EXPECT_EQ(list.Row(1)->TimeStamp, kDay + 20 * kMs);

  // A second click on the same column flips it to descending.
  list.HeaderClick(0, TMouseButton::mbLeft);
  EXPECT_EQ(list.SortDirection(), TSortDirection::sdDescending);
  EXPECT_EQ(Users(list), (Strings{"adams", "young", "young", "baker"}));

  // Clicking another column starts it ascending; the two rows with the same user stay in time
  // order, 20 ms before 30.
  list.HeaderClick(1, TMouseButton::mbLeft);
  EXPECT_EQ(list.SortColumn(), 1);
  EXPECT_EQ(list.SortDirection(), TSortDirection::sdAscending);
  EXPECT_TRUE(list.SortColumnTinted(1));
  EXPECT_FALSE(list.SortColumnTinted(0));
  EXPECT_EQ(Users(list), (Strings{"adams", "baker", "young", "young"}));
  EXPECT_EQ(list.Row(2)->TimeStamp, kDay + 20 * kMs);  // equal users by time
  // Three clicks, three SortChanged notifications.
  EXPECT_EQ(observer.sorts, 3);

  // Other buttons, and a click beside the columns, change nothing.
  auto before = Order(list);
  list.HeaderClick(0, TMouseButton::mbRight);
  list.HeaderClick(1, TMouseButton::mbMiddle);
  list.HeaderClick(2, TMouseButton::mbLeft);
  list.HeaderClick(TLogMessageList::NoColumn, TMouseButton::mbLeft);
  EXPECT_EQ(list.SortColumn(), 1);
  EXPECT_EQ(list.SortDirection(), TSortDirection::sdAscending);
  EXPECT_EQ(Order(list), before);
  EXPECT_EQ(observer.sorts, 3);
}

TEST_F(LogMessageList, EndUpdateSortsStablyAndNotifiesOnce) {
  TLogMessageList list;
  TCountingObserver observer;
  list.SetObserver(&observer);
  list.AddColumn(lcUserName, "User", 80);
  list.HeaderClick(0, TMouseButton::mbLeft);
  // Resets the counts after the click's notification, so only the update is counted.
  observer = {};
  // Equal users whose stamps are 0.4 ms apart are equal: they keep the order of adding.
  TDbLogMessage* first = Add("smith", 100);
  TDbLogMessage* second = Add("smith", 100.4);
  TDbLogMessage* third = Add("smith", 99.8);
  Add("jones", 500);
  Add("smith", 50);

  // Two nested begins need two ends before the list sorts.
  list.BeginUpdate();
  list.BeginUpdate();
  list.Clear();
  for (auto& r : records) list.AddRow(r.get());
  list.EndUpdate();
  EXPECT_EQ(list.Row(0)->UserName, "smith");  // the inner end neither sorts nor notifies
  EXPECT_EQ(observer.rows, 0);
  list.EndUpdate();
  EXPECT_EQ(observer.rows, 1);
  EXPECT_EQ(observer.columns, 0);
  ASSERT_EQ(list.RowCount(), 5);
  // Ascending by user: the other user sorts first, then the matching user at 50 ms, then the three
  // stamped 99.8 to 100.4 ms, which tie and keep adding order.
  EXPECT_EQ(list.Row(0)->UserName, "jones");
  EXPECT_EQ(list.Row(1)->TimeStamp, kDay + 50 * kMs);
  EXPECT_EQ(list.Row(2), first);
  EXPECT_EQ(list.Row(3), second);
  EXPECT_EQ(list.Row(4), third);

  list.HeaderClick(0, TMouseButton::mbLeft);  // descending: equal rows still in adding order
  EXPECT_EQ(list.Row(0), first);
  EXPECT_EQ(list.Row(1), second);
  EXPECT_EQ(list.Row(2), third);
  EXPECT_EQ(list.Row(4)->UserName, "jones");

  // Column changes inside an update report once, at its end.
  list.BeginUpdate();
  list.ClearColumns();
  list.AddColumn(lcTimeStamp, "Time", 100);
  list.AddColumn(lcUserName, "User", 100);
  EXPECT_EQ(observer.columns, 0);
  list.EndUpdate();
  EXPECT_EQ(observer.columns, 1);
  list.EndUpdate();  // unbalanced: ignored
  EXPECT_FALSE(list.Updating());
}

// The sort works on keys computed once per row; it must give exactly the order of a plain
// stable sort with the comparison. The second round spreads numbers and time stamps so widely
// that the keys no longer fit into one 64-bit number.
TEST_F(LogMessageList, FastSortEqualsStableSortWithComparison) {
  // Fixed seed, so every run checks the same 3000 records.
  std::mt19937 rng(20240305);
  auto pick = [&](const std::vector<const char*>& pool) {
    return pool[std::uniform_int_distribution<size_t>(0, pool.size() - 1)(rng)];
  };
  auto number = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  // Identifiers mixing plain, v-prefixed, padded, empty and non-numeric forms, to stress the
  // patient and image keys.
  const std::vector<const char*> ids = {"9", "10",  "v9", "v10", "   12", "12", "",
                                        "v", "vx1", "V3", "abc", "123",   " 9", "v 10"};
  const std::vector<const char*> texts = {
      "", "a", "ab", "B", "smith", "Smith", "\xC3\xA9", "z", "M\xC3\xBCller", "smith "};
  // Process IDs at and above 2^31, beyond a signed 32-bit value.
  const std::vector<uint32_t> procs = {0, 1, 17, 1700, 4294967295u, 2147483648u};
  const int32_t kMin = INT32_MIN, kMax = INT32_MAX;

  for (bool wide : {false, true}) {
    records.clear();
    for (int i = 0; i < 3000; ++i) {
      auto m = std::make_unique<TDbLogMessage>();
      // In the wide round about one record in ten gets extreme values: int32 limits, the largest
      // image version, or a zero or negative stamp.
      bool extreme = wide && number(0, 9) == 0;
      m->FunctionID = extreme ? (number(0, 1) ? kMin : kMax) : number(-2, 28);
      m->ClinicID = extreme ? kMin : number(-2, 3);
      m->PatID = pick(ids);
      m->PatLink = pick(ids);
      m->ImgID = pick(ids);
      m->ImgVNum = number(0, 3) == 0 ? (extreme ? kMax : number(-2, 3)) : 0;
      m->Text = pick(texts);
      m->Parameters = pick(texts);
      m->LogResult = static_cast<uint8_t>(number(0, 2));
      m->ErrorText = pick(texts);
      m->Version = pick(texts);
      m->Source = extreme ? kMax : number(-3, 3);
      m->UserName = pick(texts);
      m->LinkUser = pick(texts);
      m->ComputerName = pick(texts);
      m->ClientName = pick(texts);
      m->LocationName = pick(texts);
      m->ProcID = procs[static_cast<size_t>(number(0, 5))];
      // Whole milliseconds 2 ms apart, some 0.4 ms off: equal within a millisecond, or apart.
      m->TimeStamp = kDay + (2.0 * number(0, 60) + (number(0, 3) == 0 ? 0.4 : 0.0)) * kMs;
      if (extreme && number(0, 1)) m->TimeStamp = number(0, 1) ? 0 : -700000;
      records.push_back(std::move(m));
    }
    std::vector<TDbLogMessage*> loaded;
    for (auto& r : records) loaded.push_back(r.get());

    for (int tag = 0; tag <= kLogColumnCount; ++tag) {  // kLogColumnCount: an unknown tag
      for (bool link : {false, true}) {
        // Link mode is exercised only for the patient column.
        if (link && tag != lcPatID) continue;
        for (bool descending : {false, true}) {
          TLogMessageList list;
          list.SetPatientLinkMode(link);
          list.AddColumn(tag, "column", 50);
          // One click sorts ascending and a second flips to descending, before the rows arrive.
          list.HeaderClick(0, TMouseButton::mbLeft);
          if (descending) list.HeaderClick(0, TMouseButton::mbLeft);
          Fill(list);

          std::vector<TDbLogMessage*> expected = loaded;
          // The reference order: a plain stable sort where descending uses r > 0, so equal rows
          // keep loaded order in both directions, as the list does.
          std::stable_sort(expected.begin(), expected.end(), [&](auto* a, auto* b) {
            int r = CompareLogMessages(*a, *b, tag, link);
            return descending ? r > 0 : r < 0;
          });
          EXPECT_EQ(Order(list), expected)
              << "tag " << tag << (link ? " link" : "") << (descending ? " descending" : "")
              << (wide ? " wide" : "");
        }
      }
    }
  }
}

TEST_F(LogMessageList, RowsAddedSortedStandWhereAWholeSortPutsThem) {
  std::mt19937 random(7);
  const char* users[] = {"anna", "Bert", "carl", "anna"};
  // 60 records from four user names, one listed twice, with stamps of 0 to 4 ms.
  for (int i = 0; i < 60; ++i) Add(users[random() % 4], static_cast<double>(random() % 5));
  // Stamps a millisecond apart are equal to CompareLogMessages, not to the sort.
  for (int column : {0, 1})
    for (TSortDirection direction : {TSortDirection::sdAscending, TSortDirection::sdDescending}) {
      // grown gets a first load and then batches, whole gets every row in one update, and the two
      // orders must match.
      TLogMessageList grown, whole;
      for (TLogMessageList* l : {&grown, &whole}) {
        l->AddColumn(lcTimeStamp, "Time", 100);
        l->AddColumn(lcUserName, "User", 100);
        // SetSort sets column and direction directly, without header clicks.
        l->SetSort(column, direction);
      }
      TCountingObserver observer;
      grown.SetObserver(&observer);
      // A loaded list, then batches as follow adds them.
      std::vector<TDbLogMessage*> first, batch;
      for (size_t i = 0; i < 20; ++i) first.push_back(records[i].get());
      grown.BeginUpdate();
      for (TDbLogMessage* m : first) grown.AddRow(m);
      grown.EndUpdate();
      // The 40 rows after the first 20 make exactly five batches of 8.
      for (size_t i = 20; i < records.size(); ++i) {
        batch.push_back(records[i].get());
        if (batch.size() == 8) {
          grown.AddRowsSorted(batch);
          batch.clear();
        }
      }
      // The batch is empty here, and the count of 6, one for the update and five for the batches,
      // shows this call adds no notification.
      grown.AddRowsSorted(batch);
      Fill(whole);
      EXPECT_EQ(Order(grown), Order(whole)) << column;
      EXPECT_EQ(observer.rows, 6);  // the update, then once per batch
    }
  // Without a sort column the rows come last, in the order given.
  TLogMessageList plain;
  plain.AddRowsSorted({records[3].get(), records[1].get()});
  EXPECT_EQ(Order(plain), (std::vector<TDbLogMessage*>{records[3].get(), records[1].get()}));
}
