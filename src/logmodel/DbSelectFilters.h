#pragma once
// Selection filters of one request; all filters of a list hold at once.

#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "core/KrnObject.h"
#include "logmodel/DbLogMessage.h"

class TDbSelectFilter : public TObject {};

// TimeStamp in [FromDateTime, ToDateTime); a bound of 0 is open.
class TCreatedDateTimeFilter : public TDbSelectFilter {
 public:
  TCreatedDateTimeFilter(TDateTime from, TDateTime to) : FromDateTime(from), ToDateTime(to) {}
  TDateTime FromDateTime;
  TDateTime ToDateTime;
};

class TPatientSelectFilter : public TDbSelectFilter {
 public:
  TPatientSelectFilter(int32_t clinicID, std::string patientID)
      : ClinicID(clinicID), PatientID(std::move(patientID)) {}
  int32_t ClinicID;
  std::string PatientID;
};

class TImageSelectFilter : public TDbSelectFilter {
 public:
  TImageSelectFilter(std::string patientID, std::string imageID)
      : PatientID(std::move(patientID)), ImageID(std::move(imageID)) {}
  std::string PatientID;
  std::string ImageID;
};

class TComputerNameFilter : public TDbSelectFilter {
 public:
  explicit TComputerNameFilter(std::string name) : ComputerName(std::move(name)) {}
  std::string ComputerName;
};

class TClientNameFilter : public TDbSelectFilter {
 public:
  explicit TClientNameFilter(std::string name) : ClientName(std::move(name)) {}
  std::string ClientName;
};

class TUserNameFilter : public TDbSelectFilter {
 public:
  explicit TUserNameFilter(std::string name) : UserName(std::move(name)) {}
  std::string UserName;
};

class TLogFunctionIDFilter : public TDbSelectFilter {
 public:
  explicit TLogFunctionIDFilter(int32_t id) : FunctionID(id) {}
  int32_t FunctionID;
};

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
