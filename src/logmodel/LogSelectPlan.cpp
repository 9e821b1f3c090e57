/*
 * Turns a filter list into the where-clause terms of a selection, in filter order. Each filter
 * dispatches through VisitFilter to an overload that appends its terms and stores a pointer to it
 * in the plan. A later filter of the same class replaces the earlier pointer while both filters'
 * terms stay in Terms. The plan borrows the filters and copies nothing.
 */
#include "logmodel/LogSelectPlan.h"

#include <cmath>

#include "core/KrnError.h"
#include "core/KrnFormat.h"

namespace {

void AddTimeTerms(TLogSelectPlan& plan, const TCreatedDateTimeFilter& f) {
  // From set and to zero gives TimeFrom; both zero adds no term, yet plan.Time is still set.
  const bool from = IsTimeBound(f.FromDateTime), to = IsTimeBound(f.ToDateTime);
  if (from && to)
    plan.Terms.push_back(TLogSelectTerm::TimeRange);
  else if (from)
    plan.Terms.push_back(TLogSelectTerm::TimeFrom);
  else if (to)
    plan.Terms.push_back(TLogSelectTerm::TimeTo);
  plan.Time = &f;
}

void AddPatientTerms(TLogSelectPlan& plan, const TPatientSelectFilter& f) {
  // ClinicID comes before PatientID, and only for a nonzero clinic; PatientID is always added.
  if (f.ClinicID != 0) plan.Terms.push_back(TLogSelectTerm::ClinicID);
  plan.Terms.push_back(TLogSelectTerm::PatientID);
  plan.Patient = &f;
}

// An image of any patient unless the filter names its patient as well.
void AddImageTerms(TLogSelectPlan& plan, const TImageSelectFilter& f) {
  plan.Terms.push_back(TLogSelectTerm::ImageID);
  if (!f.PatientID.empty()) {
    plan.Terms.push_back(TLogSelectTerm::ImagePatientID);
    // Only image filters that name a patient update ImagePatient, so a later filter without one
    // leaves the earlier pointer in place.
    plan.ImagePatient = &f;
  }
  plan.Image = &f;
}

template <class F>
void AddTerm(TLogSelectPlan& plan, TLogSelectTerm term, const F& f, const F*& last) {
  // Repeated filters of one class each push their term, while last ends at the final one.
  plan.Terms.push_back(term);
  last = &f;
}

}  // namespace

bool IsTimeBound(TDateTime t) {
  // Times within 1e-12 days of zero count as an open end rather than a bound.
  return std::fabs(t) > 1e-12;
}

void RaiseUnknownSelectTerm(TLogSelectTerm term) {
  RaiseError(Format("Selection term %d is not supported", {static_cast<int>(term)}));
}

TLogSelectPlan LogSelectPlan(const TDbSelectFilters* filters) {
  TLogSelectPlan plan;
  const TFilterOverloads add{
      [&](const TCreatedDateTimeFilter& f) { AddTimeTerms(plan, f); },
      [&](const TPatientSelectFilter& f) { AddPatientTerms(plan, f); },
      [&](const TImageSelectFilter& f) { AddImageTerms(plan, f); },
      [&](const TComputerNameFilter& f) {
        AddTerm(plan, TLogSelectTerm::ComputerName, f, plan.Computer);
      },
      [&](const TClientNameFilter& f) {
        AddTerm(plan, TLogSelectTerm::ClientName, f, plan.Client);
      },
      [&](const TUserNameFilter& f) { AddTerm(plan, TLogSelectTerm::UserName, f, plan.User); },
      [&](const TLogFunctionIDFilter& f) {
        AddTerm(plan, TLogSelectTerm::FunctionID, f, plan.Function);
      }};
  // A null filters pointer stops the loop at once, so the plan has no terms and no pointers.
  for (int i = 0; filters && i < filters->Count(); ++i) VisitFilter(*filters->Items(i), add);
  return plan;
}
