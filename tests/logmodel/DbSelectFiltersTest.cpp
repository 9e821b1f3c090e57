/*
 * Checks the filter list. It keeps filters in the order they were added, finds only an exact class
 * and not a subclass of it, and destroys the filters it owns when it goes away. A counting
 * subclass records each destruction.
 */
#include "logmodel/DbSelectFilters.h"

#include <gtest/gtest.h>

namespace {
// Counts TCountingFilter destructions across the whole file. It is reset before the test that
// reads it.
int gDestroyed = 0;
class TCountingFilter : public TUserNameFilter {
 public:
  TCountingFilter() : TUserNameFilter("x") {}
  ~TCountingFilter() override { ++gDestroyed; }
};
}  // namespace

TEST(DbSelectFilters, KeepsOrderAndFindsExactClassOnly) {
  TDbSelectFilters list;
  EXPECT_EQ(list.AddNew<TCreatedDateTimeFilter>(1.0, 2.0)->ToDateTime, 2.0);
  // Add returns the index the filter takes, here 1 after the time filter.
  EXPECT_EQ(list.Add(std::make_unique<TCountingFilter>()), 1);
  list.AddNew<TUserNameFilter>("smith");
  EXPECT_EQ(list.Count(), 3);
  EXPECT_NE(dynamic_cast<TCreatedDateTimeFilter*>(list.Items(0)), nullptr);
  // The subclass at position 1 does not count as a TUserNameFilter.
  EXPECT_EQ(list.Find<TUserNameFilter>()->UserName, "smith");
  EXPECT_EQ(list.FindFilter(typeid(TDbSelectFilter)), nullptr);
  EXPECT_EQ(list.Find<TPatientSelectFilter>(), nullptr);
}

TEST(DbSelectFilters, FreeingTheListFreesItsFilters) {
  gDestroyed = 0;
  {
    TDbSelectFilters list;
    list.Add(std::make_unique<TCountingFilter>());
    list.Add(std::make_unique<TCountingFilter>());
  }
  EXPECT_EQ(gDestroyed, 2);
}
