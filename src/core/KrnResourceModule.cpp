/*
 * Two lookup modules over named binary records: an embedded one that views a fixed span of entries
 * without owning them, and an in-memory one that owns name/data pairs and grows through Add. Both
 * find a record by a linear scan that compares names with SameText, so case is ignored only for
 * ASCII letters. Both check ResourceName indexes against ResourceCount and raise
 * RaiseListIndexError when out of range. ProgramModule wraps EmbeddedLangResources() in the
 * embedded kind.
 */
#include "core/KrnResourceModule.h"

#include "core/KrnClasses.h"
#include "core/KrnLangData.h"
#include "core/KrnText.h"

namespace {

class TEmbeddedResourceModule : public IResourceModule {
 public:
  explicit TEmbeddedResourceModule(std::span<const TEmbeddedResource> entries)
      : entries_(entries) {}

  bool FindResource(std::string_view name, std::string_view& data) const override {
    for (const auto& e : entries_)
      if (SameText(e.Name, name)) {
        // The view points at the entry's own bytes; nothing is copied.
        data = std::string_view(reinterpret_cast<const char*>(e.Data), e.Size);
        return true;
      }
    return false;
  }
  int ResourceCount() const override { return static_cast<int>(entries_.size()); }
  std::string_view ResourceName(int index) const override {
    if (index < 0 || index >= ResourceCount()) RaiseListIndexError(index);
    return entries_[static_cast<std::size_t>(index)].Name;
  }

 private:
  std::span<const TEmbeddedResource> entries_;
};

}  // namespace

void TMemResourceModule::Add(std::string name, std::string data) {
  for (auto& e : entries_)
    if (SameText(e.first, name)) {
      e.second = std::move(data);
      return;
    }
  entries_.emplace_back(std::move(name), std::move(data));
}

bool TMemResourceModule::FindResource(std::string_view name, std::string_view& data) const {
  for (const auto& e : entries_)
    if (SameText(e.first, name)) {
      // The view points into the stored string. A later Add can replace that string or grow the
      // vector and move it, so the view should not be used after the next Add.
      data = e.second;
      return true;
    }
  return false;
}

std::string_view TMemResourceModule::ResourceName(int index) const {
  if (index < 0 || index >= ResourceCount()) RaiseListIndexError(index);
  return entries_[static_cast<std::size_t>(index)].first;
}

IResourceModule& ProgramModule() {
  // The function-local static is built on the first call, and C++ makes that start-up thread-safe;
  // every later call returns the same module.
  static TEmbeddedResourceModule module(EmbeddedLangResources());
  return module;
}
