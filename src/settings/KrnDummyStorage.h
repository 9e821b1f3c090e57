/*
 * Every settings call is a no-op here: writes and erasures drop their input, reads return the
 * default handed in, and list reads empty the caller's list.
 */
#pragma once
// A store that stores nothing: every read gives the caller's default, every list is empty.
// Loading a settings record from it gives every field its default.

#include "settings/KrnBaseSettingsStorage.h"

class TDummyStorage : public TBaseSettingsStorage {
 public:
  void WriteString(const std::string&, const std::string&, const std::string&) override {}
  std::string ReadString(const std::string&, const std::string&, const std::string& def) override {
    return def;
  }
  void WriteInteger(const std::string&, const std::string&, int32_t) override {}
  int32_t ReadInteger(const std::string&, const std::string&, int32_t def) override { return def; }
  void WriteFloat(const std::string&, const std::string&, double) override {}
  double ReadFloat(const std::string&, const std::string&, double def) override { return def; }
  void WriteBool(const std::string&, const std::string&, bool) override {}
  bool ReadBool(const std::string&, const std::string&, bool def) override { return def; }
  // The caller's list is cleared rather than left as it was, so stale entries never survive a
  // read.
  void ReadSection(const std::string&, std::vector<std::string>& list) override { list.clear(); }
  void ReadSectionValues(const std::string&, std::vector<std::string>& list) override {
    list.clear();
  }
  void EraseSection(const std::string&) override {}
  // False even right after a write, since nothing is kept.
  bool ValueExists(const std::string&, const std::string&) override { return false; }
  TIntf<ISettingsStorage> GetSubSettings(const std::string&) override;
  // With no sections listed, Assign from this store copies nothing into its target.
  void ReadSections(std::vector<std::string>& list) override { list.clear(); }
  void DeleteKey(const std::string&, const std::string&) override {}
};
