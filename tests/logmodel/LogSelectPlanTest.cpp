/*
 * Checks how LogSelectPlan turns a filter list into a plan: a sequence of terms in filter order,
 * plus pointers to the filter of each class whose values get bound. A time filter gives a range, a
 * from or a to term, or none, depending on which ends are nonzero. Clinic and image-of-patient
 * filters add a second term. A filter whose class is derived from a filter class is refused with
 * an error naming that class.
 */
#include "logmodel/LogSelectPlan.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/KrnError.h"

namespace {

using T = TLogSelectTerm;
using L = TDbSelectFilters&;

// Fill adds one case's filters to an empty list, and Terms is the sequence the plan must produce.
struct TPlanCase {
  const char* Name;
  std::function<void(TDbSelectFilters&)> Fill;
  std::vector<TLogSelectTerm> Terms;
};

// Differs from TUserNameFilter only by being a subclass, which the plan must refuse.
class TStationUserFilter : public TUserNameFilter {
 public:
  TStationUserFilter() : TUserNameFilter("smith") {}
};

}  // namespace

TEST(LogSelectPlan, TermsFollowTheFiltersInTheirOrder) {
  // A zero time end counts as open: (1,0) gives TimeFrom, (0,2) gives TimeTo, and (0,0) gives no
  // term. Clinic 0 gives only PatientID, while clinic 3 puts ClinicID first. Two time filters give
  // a term each.
  const std::vector<TPlanCase> cases = {
      {"none", [](L) {}, {}},
      {"range", [](L l) { l.AddNew<TCreatedDateTimeFilter>(1.0, 2.0); }, {T::TimeRange}},
      {"from", [](L l) { l.AddNew<TCreatedDateTimeFilter>(1.0, 0.0); }, {T::TimeFrom}},
      {"to", [](L l) { l.AddNew<TCreatedDateTimeFilter>(0.0, 2.0); }, {T::TimeTo}},
      {"open", [](L l) { l.AddNew<TCreatedDateTimeFilter>(0.0, 0.0); }, {}},
      {"patient", [](L l) { l.AddNew<TPatientSelectFilter>(0, "7"); }, {T::PatientID}},
      {"clinic", [](L l) { l.AddNew<TPatientSelectFilter>(3, "7"); }, {T::ClinicID, T::PatientID}},
      {"image", [](L l) { l.AddNew<TImageSelectFilter>("", "9"); }, {T::ImageID}},
      {"image of a patient",
       [](L l) { l.AddNew<TImageSelectFilter>("7", "9"); },
       {T::ImageID, T::ImagePatientID}},
      {"mixed",
       [](L l) {
         l.AddNew<TUserNameFilter>("smith");
         l.AddNew<TLogFunctionIDFilter>(4);
         l.AddNew<TCreatedDateTimeFilter>(1.0, 2.0);
         l.AddNew<TClientNameFilter>("c");
         l.AddNew<TComputerNameFilter>("WS01");
       },
       {T::UserName, T::FunctionID, T::TimeRange, T::ClientName, T::ComputerName}},
      {"twice",
       [](L l) {
         l.AddNew<TCreatedDateTimeFilter>(1.0, 0.0);
         l.AddNew<TCreatedDateTimeFilter>(0.0, 2.0);
       },
       {T::TimeFrom, T::TimeTo}},
  };
  for (const auto& c : cases) {
    TDbSelectFilters list;
    c.Fill(list);
    EXPECT_EQ(LogSelectPlan(&list).Terms, c.Terms) << c.Name;
  }
  // A null list yields an empty plan rather than an error.
  EXPECT_TRUE(LogSelectPlan(nullptr).Terms.empty());
}

TEST(LogSelectPlan, ValuesComeFromTheLastFilterOfEachClass) {
  TDbSelectFilters list;
  auto* time1 = list.AddNew<TCreatedDateTimeFilter>(1.0, 0.0);
  auto* image1 = list.AddNew<TImageSelectFilter>("7", "9");
  auto* user1 = list.AddNew<TUserNameFilter>("smith");
  auto* image2 = list.AddNew<TImageSelectFilter>("", "10");
  auto* time2 = list.AddNew<TCreatedDateTimeFilter>(0.0, 0.0);
  auto* user2 = list.AddNew<TUserNameFilter>("jones");
  // Every filter still contributes its own terms, but each pointer holds the last filter of its
  // class.
  const TLogSelectPlan plan = LogSelectPlan(&list);
  EXPECT_EQ(plan.Terms, (std::vector<TLogSelectTerm>{T::TimeFrom, T::ImageID, T::ImagePatientID,
                                                     T::UserName, T::ImageID, T::UserName}));
  // The later time filter has open ends, yet its values are the ones bound.
  EXPECT_NE(plan.Time, time1);
  EXPECT_EQ(plan.Time, time2);
  EXPECT_EQ(plan.Image, image2);
  // ImagePatient points to image1, the filter that gave the ImagePatientID term, because image2
  // has no patient and gives none.
  EXPECT_EQ(plan.ImagePatient, image1);
  EXPECT_NE(plan.User, user1);
  EXPECT_EQ(plan.User, user2);
  // Classes absent from the list leave their pointers null.
  EXPECT_EQ(plan.Patient, nullptr);
  EXPECT_EQ(plan.Computer, nullptr);
  EXPECT_EQ(plan.Client, nullptr);
  EXPECT_EQ(plan.Function, nullptr);
}

TEST(LogSelectPlan, AFilterDerivedFromAFilterClassFailsNamingItsClass) {
  TDbSelectFilters list;
  list.AddNew<TCreatedDateTimeFilter>(1.0, 2.0);
  list.Add(std::make_unique<TStationUserFilter>());
  // The message is checked for its fixed phrase and for the class name separately, not as one
  // whole text.
  try {
    LogSelectPlan(&list);
    FAIL() << "no error";
  } catch (const EKrnError& e) {
    EXPECT_NE(std::string(e.what()).find("Selection filter of class"), std::string::npos)
        << e.what();
    EXPECT_NE(std::string(e.what()).find("TStationUserFilter"), std::string::npos) << e.what();
  }
}
