#pragma once
// What the SQL kinds select for a list of filters, so that both read the filters alike and
// each only spells the comparisons in its own SQL.

#include <vector>

#include "logmodel/DbSelectFilters.h"

// One comparison of the where clause.
enum class TLogSelectTerm {
  TimeRange,  // from <= TimeOfMessage < to
  TimeFrom,
  TimeTo,
  ClinicID,
  PatientID,
  ImageID,
  ImagePatientID,  // the image filter's own patient
  ComputerName,
  ClientName,
  UserName,
  FunctionID
};

// Terms: one or more per filter, in the filters' order, all of which hold. A term takes its
// values from the last filter of its class; ImagePatientID from the last image filter that
// names a patient. A time filter with two open ends has no term; the patient filter has a
// ClinicID term only for a clinic other than 0.
struct TLogSelectPlan {
  std::vector<TLogSelectTerm> Terms;
  const TCreatedDateTimeFilter* Time = nullptr;
  const TPatientSelectFilter* Patient = nullptr;
  const TImageSelectFilter* Image = nullptr;
  const TImageSelectFilter* ImagePatient = nullptr;
  const TComputerNameFilter* Computer = nullptr;
  const TClientNameFilter* Client = nullptr;
  const TUserNameFilter* User = nullptr;
  const TLogFunctionIDFilter* Function = nullptr;
};

// A time of (nearly) zero is an open end of a range, not a bound.
bool IsTimeBound(TDateTime t);

// filters may be null (no terms) and must outlive the plan. Fails with "Selection filter of
// class %s is not supported" for a filter derived from one of the filter classes.
TLogSelectPlan LogSelectPlan(const TDbSelectFilters* filters);

// Fails naming a term that a kind's dispatch does not know: a value outside the enumeration.
[[noreturn]] void RaiseUnknownSelectTerm(TLogSelectTerm term);
