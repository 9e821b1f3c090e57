#pragma once
// Access to one INI file as the Windows private-profile functions give it: section header
// lines "[name]", key lines "key=value", names compared without regard to ASCII case.
//
// The object keeps nothing of the file: every call reads the file afresh, and every write
// replaces it at once, so two objects on one file see each other's writes. A write keeps
// every other line, their order and their line ends; it goes to a temporary file in the same
// folder that then replaces the original, so a crash never leaves a half-written file.
// Reading never creates anything.
//
// Reading: blanks around names and around the value are ignored, a value enclosed in a pair
// of double or single quotes is read without them, lines beginning with ";" are comments,
// other lines without "=" are ignored, and a line that is not valid UTF-8 is decoded as
// Windows-1252. Where a section or a key occurs twice, the first one counts.

#include <cstdint>
#include <string>
#include <vector>

inline constexpr const char* SUnableToWrite = "Unable to write to %s";

class TIniFile {
 public:
  explicit TIniFile(std::string fileName);
  TIniFile(const TIniFile&) = delete;
  TIniFile& operator=(const TIniFile&) = delete;
  virtual ~TIniFile() = default;

  const std::string& FileName() const { return fileName_; }

  // The default when the section or the key is absent; "" for a key with an empty value.
  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& def) const;
  // Creates the file, the section and the key as needed. An empty key writes nothing.
  // Raises "Unable to write to %s" when the file cannot be written.
  void WriteString(const std::string& section, const std::string& key, const std::string& value);
  // Decimal, or hexadecimal after "$", "x", "0x"; other texts, and empty ones, give def.
  int32_t ReadInteger(const std::string& section, const std::string& key, int32_t def) const;
  void WriteInteger(const std::string& section, const std::string& key, int32_t value);
  // By the integer rule with default 1 or 0; true when not 0.
  bool ReadBool(const std::string& section, const std::string& key, bool def) const;
  void WriteBool(const std::string& section, const std::string& key, bool value);

  // The lists are cleared first and filled in file order.
  void ReadSection(const std::string& section, std::vector<std::string>& list) const;
  void ReadSections(std::vector<std::string>& list) const;
  // "key=value" lines, the value as ReadString gives it.
  void ReadSectionValues(const std::string& section, std::vector<std::string>& list) const;
  // Removes the section's header and lines; raises "Unable to write to %s" on failure.
  void EraseSection(const std::string& section);
  // Removes the key's line; a failing write is ignored.
  void DeleteKey(const std::string& section, const std::string& key);
  bool ValueExists(const std::string& section, const std::string& key) const;

 private:
  std::string fileName_;
};
