// The INI text layer: any bytes parse; an unchanged file is written back byte for byte; every
// listed key reads; written values read back, also after the file is read again.

#include <string>
#include <vector>

#include "FuzzTarget.h"
#include "core/KrnText.h"
#include "settings/IniDocument.h"

namespace {

// A name from input bytes: letters and digits only (a name may not hold "=", start with ";"
// or "[", or end in blanks, and stay the same name).
std::string Name(std::string_view bytes) {
  std::string n;
  for (char c : bytes)
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) n += c;
  return n.empty() ? "K" : n;
}

void CheckListsRead(const TIniDocument& doc) {
  std::vector<std::string> sections, lines;
  doc.SectionNames(sections);
  for (const std::string& s : sections) {
    doc.KeyLines(s, lines);
    for (const std::string& line : lines) {
      const size_t eq = line.find('=');
      std::string value;
      Check(doc.Find(s, line.substr(0, eq), value), "a listed key is found", s + "/" + line);
      Check(value == line.substr(eq + 1), "a listed key reads its listed value", line);
    }
  }
}

void CheckReads(const TIniDocument& doc, const std::string& section, const std::string& key,
                const std::string& expected) {
  std::string value;
  Check(doc.Find(section, key, value) && value == expected, "a written value reads back",
        section + "/" + key + "=" + expected + " read " + value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  TIniDocument doc = TIniDocument::Parse(bytes);
  const TTextBom bom = DetectBom(bytes);
  if (bom != TTextBom::Utf16LE && bom != TTextBom::Utf16BE)
    Check(doc.Serialize() == bytes, "an unchanged file is written back byte for byte");
  CheckListsRead(doc);

  // Names and a value from the input's last bytes; the value may hold anything but a break.
  const std::string_view tail = bytes.substr(size > 24 ? size - 24 : 0);
  auto piece = [&](size_t from, size_t n) {
    return from < tail.size() ? tail.substr(from, n) : std::string_view();
  };
  const std::string section = Name(piece(0, 4)), key = Name(piece(4, 4));
  std::string value = DecodeLogText(piece(8, 16));
  value = value.substr(0, value.find_first_of("\r\n"));
  doc.Write(section, key, value);
  doc.Write("Fuzz.2", key, "\xE6\x97\xA5 " + value);
  CheckReads(doc, section, key, value);
  CheckReads(doc, "Fuzz.2", key, "\xE6\x97\xA5 " + value);
  CheckListsRead(doc);

  TIniDocument again = TIniDocument::Parse(doc.Serialize());
  CheckReads(again, section, key, value);
  CheckReads(again, "Fuzz.2", key, "\xE6\x97\xA5 " + value);
  again.DeleteKey(section, key);
  std::string gone;
  Check(!again.Find(section, key, gone), "a deleted key is gone");
  again.EraseSection("Fuzz.2");
  Check(!TIniDocument::Parse(again.Serialize()).Find("Fuzz.2", key, gone),
        "an erased section is gone");
  return 0;
}
