#pragma once
// Binary data records of a module, found by name: the program's own records are embedded at
// build time (the resources of a Windows program file); tests and hosts build modules in memory.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

class IResourceModule {
 public:
  virtual ~IResourceModule() = default;
  // The record named name, compared ignoring case; false when the module has none.
  virtual bool FindResource(std::string_view name, std::string_view& data) const = 0;
  // The record names, always listed in the same order.
  virtual int ResourceCount() const = 0;
  virtual std::string_view ResourceName(int index) const = 0;
};

// Records added at run time, listed in the order they were added.
class TMemResourceModule : public IResourceModule {
 public:
  // A name already present (ignoring case) keeps its place and takes the new data.
  void Add(std::string name, std::string data);

  bool FindResource(std::string_view name, std::string_view& data) const override;
  int ResourceCount() const override { return static_cast<int>(entries_.size()); }
  std::string_view ResourceName(int index) const override;

 private:
  std::vector<std::pair<std::string, std::string>> entries_;
};

// The program's own records (the language records), by name in ascending order.
IResourceModule& ProgramModule();
