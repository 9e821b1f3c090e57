#pragma once
// Access to one INI file as the Windows private-profile functions give it: section header
// lines "[name]", key lines "key=value", names compared without regard to ASCII case.
//
// The object keeps nothing of the file between calls: every call reads the file afresh, and
// every write replaces it at once, so two objects on one file see each other's writes.
// Reading never creates anything. The reading rules and encodings are TIniDocument's: lines
// end at CR LF, LF or a lone CR; UTF-16 files (with their byte-order mark) are read and
// written back as UTF-16, and a file in the ANSI code page stays so while the texts fit.
//
// Repeated names: where a section or a key occurs twice, the first one counts for reading
// and writing; EraseSection removes every section of the name, DeleteKey the key from every
// one of them.
//
// Writing keeps every other line, their order and their line ends. A name that is a symbolic
// link writes the file the link names and keeps the link. The new text goes to a temporary
// file beside the target ("." + name + "." + host + "." + process + ...tmp) that then
// replaces it, so a crash never leaves a half-written file; temporary files that killed
// writers left behind are removed by the next write. A new file, and every temporary file,
// is readable by its owner only from its first byte on (the file may hold a password); a
// file that is replaced keeps its mode. A folder in which no file can be made, holding a
// file that may be written, gets its file rewritten in place (a failure then puts the old
// text back). Between BeginUpdate and EndUpdate the file is read once and written once: a
// whole Assign is one replacement.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

inline constexpr const char* SUnableToWrite = "Unable to write to %s";

class TIniDocument;

class TIniFile {
 public:
  explicit TIniFile(std::string fileName);
  TIniFile(const TIniFile&) = delete;
  TIniFile& operator=(const TIniFile&) = delete;
  virtual ~TIniFile();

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
  // 1/0, true/false, yes/no, on/off in any case, or an integer (true when not 0); def when
  // absent or empty. Any other text raises SInvalidSettingsValue naming the key and the file.
  bool ReadBool(const std::string& section, const std::string& key, bool def) const;
  void WriteBool(const std::string& section, const std::string& key, bool value);

  // The lists are cleared first and filled in file order.
  void ReadSection(const std::string& section, std::vector<std::string>& list) const;
  void ReadSections(std::vector<std::string>& list) const;
  // "key=value" lines, the value as ReadString gives it.
  void ReadSectionValues(const std::string& section, std::vector<std::string>& list) const;
  // Removes the sections' headers and lines; raises "Unable to write to %s" on failure, also
  // when the file's folder does not exist.
  void EraseSection(const std::string& section);
  // Removes the key's lines; a failing write is ignored.
  void DeleteKey(const std::string& section, const std::string& key);
  bool ValueExists(const std::string& section, const std::string& key) const;

  // Brackets a series of calls: the file is read once, and EndUpdate writes what changed in
  // one replacement (raising "Unable to write to %s" when it cannot); CancelUpdate drops the
  // changes. Brackets nest; the outermost one counts.
  void BeginUpdate();
  void EndUpdate();
  void CancelUpdate();

 private:
  struct TLoaded;
  // The file's content for reading: the bracket's copy, or read now into scratch.
  const TIniDocument& Reading(std::unique_ptr<TLoaded>& scratch) const;
  // Applies change to the file's content and writes the file when it changed (at once, or
  // at the end of the bracket). change returns whether it changed anything.
  template <class Change>
  void Changing(Change change);

  std::string fileName_;
  int updates_ = 0;
  mutable std::unique_ptr<TLoaded> pending_;  // the bracket's copy, read on first use
};
