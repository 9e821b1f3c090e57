#pragma once
// The one abstract settings store: named sections of named keys with text values, typed
// reads and writes, listings, and named sub-stores. Everything persisted goes through it.

#include <cstdint>
#include <string>
#include <vector>

#include "core/KrnIntf.h"

class ISettingsStorage : public virtual IInterface {
 public:
  static constexpr TGUID IID = StringToGUID("{49534314-83B5-4992-96A3-736977A32DFD}");

  virtual void WriteString(const std::string& section, const std::string& key,
                           const std::string& value) = 0;
  virtual std::string ReadString(const std::string& section, const std::string& key,
                                 const std::string& def) = 0;
  virtual void WriteInteger(const std::string& section, const std::string& key, int32_t value) = 0;
  virtual int32_t ReadInteger(const std::string& section, const std::string& key, int32_t def) = 0;
  virtual void WriteFloat(const std::string& section, const std::string& key, double value) = 0;
  virtual double ReadFloat(const std::string& section, const std::string& key, double def) = 0;
  virtual void WriteBool(const std::string& section, const std::string& key, bool value) = 0;
  virtual bool ReadBool(const std::string& section, const std::string& key, bool def) = 0;
  // The lists are cleared before they are filled.
  virtual void ReadSection(const std::string& section, std::vector<std::string>& list) = 0;
  // One "key=value" line per key.
  virtual void ReadSectionValues(const std::string& section, std::vector<std::string>& list) = 0;
  virtual void EraseSection(const std::string& section) = 0;
  virtual bool ValueExists(const std::string& section, const std::string& key) = 0;
  virtual TIntf<ISettingsStorage> GetSubSettings(const std::string& name) = 0;
  virtual void ReadSections(std::vector<std::string>& list) = 0;
  // Copies every section of source into this store, each replacing the section of its name.
  virtual void Assign(ISettingsStorage& source) = 0;
  virtual void DeleteKey(const std::string& section, const std::string& key) = 0;
};
