#pragma once
// The text of one INI file held in memory for reading and changing: its lines with their
// line ends, its encoding, and indexes of its sections and keys, so that every read and
// write costs the same whatever the file's size and a whole file is read in linear time.
//
// Reading: lines end at CR LF, LF or a lone CR; blanks around names and values are ignored,
// a value enclosed in a pair of double or single quotes is read without them, lines
// beginning with ";" are comments, other lines without "=" are ignored. Names are compared
// without regard to ASCII case. Where a section, or a key within the first section of a
// name, occurs twice, the first one counts.
//
// Encodings: a UTF-16 file (with its byte-order mark) is read as text and written back as
// UTF-16; a UTF-8 byte-order mark is kept; in a file that is not valid UTF-8 every line is
// taken in the system's ANSI code page (Windows-1252 on Linux) unless it is valid UTF-8 by
// itself, and such a file stays in that code page while the texts written into it fit, else
// it becomes UTF-8.
//
// Writing keeps every other line, their order and their line ends.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/KrnText.h"

class TIniDocument {
 public:
  // An empty document (an absent file) writes new lines with newLineEnd.
  explicit TIniDocument(std::string newLineEnd = "\n");
  // The document of a file's bytes.
  static TIniDocument Parse(std::string_view bytes, std::string newLineEnd = "\n");
  // The file's bytes; Serialize(Parse(x)) gives x back.
  std::string Serialize() const;

  // The value of a key; false when the section or the key is absent.
  bool Find(std::string_view section, std::string_view key, std::string& value) const;
  // Names of the sections, of the keys of a section, and "key=value" lines, in file order.
  void SectionNames(std::vector<std::string>& list) const;
  void KeyNames(std::string_view section, std::vector<std::string>& list) const;
  void KeyLines(std::string_view section, std::vector<std::string>& list) const;

  // Each returns whether the document changed. Write stores a value (the section and the key
  // are made as needed; names and values must hold no line break); EraseSection removes
  // every section of the name with its keys, DeleteKey every line of the key in every
  // section of the name.
  bool Write(std::string_view section, std::string_view key, std::string_view value);
  bool EraseSection(std::string_view section);
  bool DeleteKey(std::string_view section, std::string_view key);

 private:
  enum class TKind : uint8_t { Other, Section, Key };
  struct TLine {
    std::string text;  // as in the file (UTF-8 in a UTF-16 document), without the line end
    std::string eol;   // "\r\n", "\n", "\r", or "" for a last line without one
    TKind kind = TKind::Other;
    bool deleted = false;
  };
  struct TSection {
    bool hasHeader = false;  // the part before the first header has none
    TLine header;
    std::vector<TLine> lines;
    std::string name;  // decoded and trimmed
    int lastKey = -1;  // index in lines of the last key line, deleted or not
    // Upper-case name -> index in lines of its first key line.
    std::unordered_map<std::string, int> keys;
  };
  // Ansi: the system's code page (KrnText's AnsiCodePage).
  enum class TEncoding : uint8_t { Utf8, Ansi, Utf16LE, Utf16BE };

  void AddLine(std::string_view text, std::string_view eol);
  const TSection* FirstSection(std::string_view name) const;
  TSection* FirstSection(std::string_view name);
  // The text of a line this object makes, in the document's encoding.
  std::string Encode(std::string_view utf8);
  void ConvertToUtf8();
  // The last line still in the document, or nullptr.
  TLine* LastLine();
  void InsertLine(TSection& section, int index, std::string text);
  // Whether no line is left from the section at that index on.
  bool NothingFrom(size_t section) const;
  void RemoveTrailingBlanks();
  void EraseOne(TSection& section);

  TEncoding encoding_ = TEncoding::Utf8;
  std::string bom_;
  std::string newLineEnd_;
  bool lineEndSeen_ = false;
  std::vector<TSection> sections_;
  // Upper-case name -> indexes in sections_ of every section of that name, in file order.
  std::unordered_map<std::string, std::vector<int>> sectionIndex_;
};
