/*
 * Tests TObjStringList. An owning list destroys its objects on Delete, Clear and its own
 * destruction; a non-owning list leaves them alone. Lookups ignore case, a sorted list with
 * dupError throws on a duplicate, and Strings throws when the index is out of range.
 */
#include "core/KrnClasses.h"

#include <gtest/gtest.h>

namespace {
// Counts its own destruction through the shared counter, so each freed object adds one.
struct Counted {
  explicit Counted(int* n) : n_(n) {}
  ~Counted() { ++*n_; }
  int* n_;
};
}  // namespace

TEST(TObjStringList, OwningListFreesOnDeleteAndClear) {
  int freed = 0;
  {
    TObjStringList<Counted> list(true);
    list.AddObject("a", new Counted(&freed));
    list.AddObject("b", new Counted(&freed));
    list.AddObject("c", new Counted(&freed));
    // Deleting index 1 frees the object of "b" and moves "c" down to index 1.
    list.Delete(1);
    EXPECT_EQ(freed, 1);
    EXPECT_EQ(list.Strings(1), "c");
    list.Clear();
    // Clear frees the objects of "a" and "c", so the count reaches 3; the list's destruction frees
    // "d" and makes 4.
    EXPECT_EQ(freed, 3);
    list.AddObject("d", new Counted(&freed));
  }
  EXPECT_EQ(freed, 4);
}

TEST(TObjStringList, NonOwningListLeavesObjects) {
  int freed = 0;
  Counted keep(&freed);
  {
    TObjStringList<Counted> list(false);
    list.AddObject("a", &keep);
  }
  EXPECT_EQ(freed, 0);
}

TEST(TObjStringList, SortedCaseInsensitiveRefusesDuplicates) {
  TObjStringList<int> list(false);
  list.SetSorted(true);
  list.SetDuplicates(TDuplicates::dupError);
  list.Add("B");
  list.Add("a");
  list.Add("C");
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Strings(0), "a");
  EXPECT_EQ(list.Strings(1), "B");
  EXPECT_EQ(list.Strings(2), "C");
  // "c" finds "C" at index 2, so the comparison ignores case.
  EXPECT_EQ(list.IndexOf("c"), 2);
  try {
    // "b" equals "B" when case is ignored, so dupError makes Add throw.
    list.Add("b");
    FAIL();
  } catch (const EKrnError& e) {
    EXPECT_STREQ(e.what(), "String list does not allow duplicates");
  }
}

TEST(TObjStringList, UnsortedKeepsInsertionOrderAndLooksUpIgnoringCase) {
  TObjStringList<int> list;
  list.Add("zeta.log");
  list.Add("Alpha.LOG");
  EXPECT_EQ(list.Strings(0), "zeta.log");
  EXPECT_EQ(list.IndexOf("ALPHA.log"), 1);
  EXPECT_EQ(list.IndexOf("beta.log"), -1);
  EXPECT_THROW(list.Strings(2), EKrnError);
}
