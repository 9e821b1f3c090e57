#pragma once
// Selection filters of one request; all filters of a list hold at once.

#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "core/KrnObject.h"
#include "logmodel/DbLogMessage.h"

// The classes of selection filters. Every dispatch over them is a switch without default
// (the build turns a missing case into an error), so a new class is handled everywhere or
// fails to compile.
enum class TDbSelectFilterKind {
  CreatedDateTime,
  Patient,
  Image,
  ComputerName,
  ClientName,
  UserName,
  LogFunctionID
};

class TDbSelectFilter : public TObject {
 public:
  virtual TDbSelectFilterKind Kind() const = 0;
};

// TimeStamp in [FromDateTime, ToDateTime); a bound of 0 is open.
class TCreatedDateTimeFilter : public TDbSelectFilter {
 public:
  TDbSelectFilterKind Kind() const override { return TDbSelectFilterKind::CreatedDateTime; }
  TCreatedDateTimeFilter(TDateTime from, TDateTime to) : FromDateTime(from), ToDateTime(to) {}
  TDateTime FromDateTime;
  TDateTime ToDateTime;
};

class TPatientSelectFilter : public TDbSelectFilter {
 public:
  TDbSelectFilterKind Kind() const override { return TDbSelectFilterKind::Patient; }
  TPatientSelectFilter(int32_t clinicID, std::string patientID)
      : ClinicID(clinicID), PatientID(std::move(patientID)) {}
  int32_t ClinicID;
  std::string PatientID;
};

class TImageSelectFilter : public TDbSelectFilter {
 public:
  TDbSelectFilterKind Kind() const override { return TDbSelectFilterKind::Image; }
  TImageSelectFilter(std::string patientID, std::string imageID)
      : PatientID(std::move(patientID)), ImageID(std::move(imageID)) {}
  std::string PatientID;
  std::string ImageID;
};

class TComputerNameFilter : public TDbSelectFilter {
 public:
  TDbSelectFilterKind Kind() const override { return TDbSelectFilterKind::ComputerName; }
  explicit TComputerNameFilter(std::string name) : ComputerName(std::move(name)) {}
  std::string ComputerName;
};

class TClientNameFilter : public TDbSelectFilter {
 public:
  TDbSelectFilterKind Kind() const override { return TDbSelectFilterKind::ClientName; }
  explicit TClientNameFilter(std::string name) : ClientName(std::move(name)) {}
  std::string ClientName;
};

class TUserNameFilter : public TDbSelectFilter {
 public:
  TDbSelectFilterKind Kind() const override { return TDbSelectFilterKind::UserName; }
  explicit TUserNameFilter(std::string name) : UserName(std::move(name)) {}
  std::string UserName;
};

class TLogFunctionIDFilter : public TDbSelectFilter {
 public:
  TDbSelectFilterKind Kind() const override { return TDbSelectFilterKind::LogFunctionID; }
  explicit TLogFunctionIDFilter(int32_t id) : FunctionID(id) {}
  int32_t FunctionID;
};

// Fails naming the filter's class: one derived from a filter class, whose added meaning no
// selection knows.
[[noreturn]] void RaiseUnknownSelectFilter(const TDbSelectFilter& filter);

// The filter as the class its kind names, when it is exactly of that class.
template <class F>
const F& ExactFilter(const TDbSelectFilter& filter) {
  if (typeid(filter) != typeid(F)) RaiseUnknownSelectFilter(filter);
  return static_cast<const F&>(filter);
}

// Calls visit with the filter as its own class; visit needs an overload for every class (see
// TFilterOverloads).
template <class V>
void VisitFilter(const TDbSelectFilter& filter, V&& visit) {
  switch (filter.Kind()) {
    case TDbSelectFilterKind::CreatedDateTime:
      return visit(ExactFilter<TCreatedDateTimeFilter>(filter));
    case TDbSelectFilterKind::Patient:
      return visit(ExactFilter<TPatientSelectFilter>(filter));
    case TDbSelectFilterKind::Image:
      return visit(ExactFilter<TImageSelectFilter>(filter));
    case TDbSelectFilterKind::ComputerName:
      return visit(ExactFilter<TComputerNameFilter>(filter));
    case TDbSelectFilterKind::ClientName:
      return visit(ExactFilter<TClientNameFilter>(filter));
    case TDbSelectFilterKind::UserName:
      return visit(ExactFilter<TUserNameFilter>(filter));
    case TDbSelectFilterKind::LogFunctionID:
      return visit(ExactFilter<TLogFunctionIDFilter>(filter));
  }
  RaiseUnknownSelectFilter(filter);
}

// One lambda per filter class as a single visitor: a class without its lambda fails to compile.
template <class... L>
struct TFilterOverloads : L... {
  using L::operator()...;
};
template <class... L>
TFilterOverloads(L...) -> TFilterOverloads<L...>;

// Owns its filters, in the order they were added.
class TDbSelectFilters {
 public:
  int Add(std::unique_ptr<TDbSelectFilter> filter) {
    items_.push_back(std::move(filter));
    return static_cast<int>(items_.size()) - 1;
  }
  template <class F, class... A>
  F* AddNew(A&&... args) {
    auto f = std::make_unique<F>(std::forward<A>(args)...);
    F* raw = f.get();
    Add(std::move(f));
    return raw;
  }
  int Count() const { return static_cast<int>(items_.size()); }
  TDbSelectFilter* Items(int index) const { return items_.at(static_cast<size_t>(index)).get(); }

  // The first filter whose class is exactly filterClass (a subclass does not count).
  TDbSelectFilter* FindFilter(const std::type_info& filterClass) const {
    for (const auto& f : items_) {
      const TDbSelectFilter& filter = *f;
      if (typeid(filter) == filterClass) return f.get();
    }
    return nullptr;
  }
  template <class F>
  F* Find() const {
    return static_cast<F*>(FindFilter(typeid(F)));
  }

 private:
  std::vector<std::unique_ptr<TDbSelectFilter>> items_;
};
