#pragma once
// Reads the schema version of a Firebird database and what its catalogue says about columns
// and character sets. Created for one call, inside a transaction level.

#include <map>
#include <set>
#include <string>
#include <vector>

class TFirebirdDbComponent;

class TOv3FirebirdUtils {
 public:
  explicit TOv3FirebirdUtils(TFirebirdDbComponent& connection) : connection_(connection) {}

  // The "CurrentVersion" setting of the table "SETTING"; empty when there is none.
  void ReadVersion(std::string& version);

  // A text column (CHAR, VARCHAR or text blob) of a table or view.
  struct TTextColumn {
    std::string Name;
    bool Blob = false;
    // Its character set: NONE in databases of old suite versions, which hold bytes of the
    // workstations' code page there.
    std::string CharSet;
  };
  std::vector<TTextColumn> TextColumns(const std::string& relation);
  // The rows of a query of privileges (an object's name, a privilege), each as "NAME P".
  std::set<std::string> Privileges(const char* sql);

  struct TCharSet {
    std::string Name;
    int BytesPerCharacter = 1;
  };
  // Every character set by its number.
  std::map<unsigned, TCharSet> CharacterSets();

 private:
  TFirebirdDbComponent& connection_;
};
