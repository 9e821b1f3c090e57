#pragma once
// Reads the schema version of a Firebird database. Created for one call.

#include <string>

class TFirebirdDbComponent;

class TOv3FirebirdUtils {
 public:
  explicit TOv3FirebirdUtils(TFirebirdDbComponent& connection) : connection_(connection) {}

  // The "CurrentVersion" setting of the table "SETTING"; empty when there is none.
  void ReadVersion(std::string& version);

 private:
  TFirebirdDbComponent& connection_;
};
