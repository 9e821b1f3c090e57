#pragma once
// Reads the schema version of a Firebird database and what it says about its own columns.
// Created for one call.

#include <string>
#include <vector>

class TFirebirdDbComponent;

class TOv3FirebirdUtils {
 public:
  explicit TOv3FirebirdUtils(TFirebirdDbComponent& connection) : connection_(connection) {}

  // The "CurrentVersion" setting of the table "SETTING"; empty when there is none.
  void ReadVersion(std::string& version);
  // The text columns (CHAR, VARCHAR) of a table or view that are held in character set NONE,
  // each with its length in bytes: databases of old suite versions keep bytes of the
  // workstations' code page there.
  struct TColumn {
    std::string Name;
    int Length;
  };
  std::vector<TColumn> NoneTextColumns(const std::string& relation);

 private:
  TFirebirdDbComponent& connection_;
};
