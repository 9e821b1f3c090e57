/*
 * Keeps settings in memory as a sorted, case-insensitive list of named sections, plus a list of
 * named sub-stores. Each section is a vector of "key=value" lines with a lazily built upper-case
 * key index. Typed reads and writes go through ReadString and WriteString as text. SaveToStream
 * writes sections and then sub-stores recursively. LoadFromStream clears the store and rebuilds it
 * through ReadStore, which recurses once per nested sub-store and tracks the depth.
 */
#include "settings/KrnMemStorage.h"

#include <algorithm>
#include <memory>

#include "core/KrnError.h"
#include "core/KrnFormat.h"
#include "core/KrnText.h"
#include "core/KrnUtils.h"
#include "settings/SettingsValues.h"

namespace {

// "Width=10" and "WIDTH" both give "WIDTH", which is how keys match without regard to case.
std::string KeyOf(std::string_view line) {
  return UpperCase(SplitKeyLine(line).first);
}

// Index of the key's line: the first whose part before "=" equals the key ignoring case.
int FindLine(TMemStorageSection& section, std::string_view key) {
  // emplace keeps the first index for a key met twice, so a rebuilt index points at the key's
  // first line even when loaded lines repeat a key.
  if (!section.Indexed) {
    section.Index.clear();
    for (size_t i = 0; i < section.Lines.size(); ++i)
      section.Index.emplace(KeyOf(section.Lines[i]), i);
    section.Indexed = true;
  }
  auto it = section.Index.find(UpperCase(key));
  return it == section.Index.end() ? -1 : static_cast<int>(it->second);
}

void AddLine(TMemStorageSection& section, std::string line) {
  // Lines.size() before the push is the new line's index; with no index yet, the next FindLine
  // builds one that includes the line.
  if (section.Indexed) section.Index.emplace(KeyOf(line), section.Lines.size());
  section.Lines.push_back(std::move(line));
}

void RemoveLine(TMemStorageSection& section, int i) {
  section.Lines.erase(section.Lines.begin() + i);
  // Erasing shifts every later line down, so the index is dropped rather than patched, and it is
  // rebuilt on the next lookup.
  section.Indexed = false;
}

template <class T>
void SetUpList(TObjStringList<T>& list) {
  // Sorted, case-insensitive and with dupError, so adding a name already present in any case
  // raises.
  list.SetSorted(true);
  list.SetCaseSensitive(false);
  list.SetDuplicates(TDuplicates::dupError);
}

void WriteInt32(TKrnStream& stream, int32_t value) {
  // Low byte first: 258 is written as 02 01 00 00.
  auto u = static_cast<uint32_t>(value);
  uint8_t bytes[4] = {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8),
                      static_cast<uint8_t>(u >> 16), static_cast<uint8_t>(u >> 24)};
  stream.Write(bytes, sizeof bytes);
}

void WriteText(TKrnStream& stream, const std::string& text) {
  std::u16string units = Utf8ToUtf16(text);
  // The count is in UTF-16 units, not bytes: "AB" writes 2, then 41 00 42 00.
  WriteInt32(stream, static_cast<int32_t>(units.size()));
  std::vector<uint8_t> bytes;
  bytes.reserve(units.size() * 2);
  for (char16_t u : units) {
    bytes.push_back(static_cast<uint8_t>(u & 0xFF));
    bytes.push_back(static_cast<uint8_t>(u >> 8));
  }
  // An empty text writes only its count of 0.
  if (!bytes.empty()) stream.Write(bytes.data(), bytes.size());
}

void ReadExactly(TKrnStream& stream, void* buffer, size_t count) {
  if (stream.Read(buffer, count) != count) RaiseError(SStreamTruncated);
}

int32_t ReadInt32(TKrnStream& stream) {
  uint8_t b[4];
  ReadExactly(stream, b, sizeof b);
  return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                              (static_cast<uint32_t>(b[2]) << 16) |
                              (static_cast<uint32_t>(b[3]) << 24));
}

int32_t ReadCount(TKrnStream& stream) {
  int32_t n = ReadInt32(stream);
  if (n < 0) RaiseError(Format(SStreamNegativeCount, {n}));
  return n;
}

std::string ReadText(TKrnStream& stream) {
  int32_t n = ReadInt32(stream);
  // A zero or negative length reads as empty text without consuming anything more, unlike counts,
  // which raise when negative.
  if (n <= 0) return {};
  // In pieces, so that a damaged length does not reserve gigabytes before the stream ends.
  std::u16string units;
  uint8_t buffer[8192];
  for (size_t left = static_cast<size_t>(n); left > 0;) {
    // The 8192-byte buffer holds 4096 units: a length of 5000 is read as 4096 units and then 904.
    size_t take = std::min(left, sizeof buffer / 2);
    ReadExactly(stream, buffer, take * 2);
    for (size_t i = 0; i < take; ++i)
      units += static_cast<char16_t>(buffer[2 * i] | (buffer[2 * i + 1] << 8));
    left -= take;
  }
  return Utf16ToUtf8(units);
}

}  // namespace

TMemStorage::TMemStorage(bool keepEmptyValues) : keepEmptyValues_(keepEmptyValues) {
  SetUpList(sections_);
  SetUpList(subStorages_);
}

int32_t TMemStorage::QueryInterface(const TGUID& iid, void** obj) {
  return QueryInterfaceOf<ISettingsStorage, IStorageStreaming>(this, iid, obj);
}

TMemStorageSection* TMemStorage::FindSection(const std::string& section) const {
  if (section.empty()) return nullptr;
  int i = sections_.IndexOf(section);
  return i < 0 ? nullptr : sections_.Objects(i);
}

void TMemStorage::WriteString(const std::string& section, const std::string& key,
                              const std::string& value) {
  // A section is never found by an empty name, so writing under one would only pile up
  // unreachable sections.
  if (key.empty() || section.empty()) return;
  TMemStorageSection* s = FindSection(section);
  if (!s) {
    // The section stays in the unique_ptr until AddObject returns, so a raise there frees it;
    // release then leaves it to the list.
    auto fresh = std::make_unique<TMemStorageSection>();
    fresh->Name = section;
    sections_.AddObject(section, fresh.get());
    s = fresh.release();
  }
  int i = FindLine(*s, key);
  // Without keepEmptyValues, writing "" to Width removes its line, and a later read gives the
  // caller's default.
  if (value.empty() && !keepEmptyValues_) {
    if (i >= 0) RemoveLine(*s, i);
  } else if (i >= 0) {
    // Overwriting keeps the same upper-case key, so the index stays valid; the line takes the case
    // of the key just written.
    s->Lines[i] = key + "=" + value;
  } else {
    AddLine(*s, key + "=" + value);
  }
}

std::string TMemStorage::ReadString(const std::string& section, const std::string& key,
                                    const std::string& def) {
  TMemStorageSection* s = FindSection(section);
  if (!s) return def;
  int i = FindLine(*s, key);
  // Everything after the first "=" is the value, so "Path=a=b" reads as "a=b".
  return i < 0 ? def : std::string(SplitKeyLine(s->Lines[i]).second);
}

void TMemStorage::WriteInteger(const std::string& section, const std::string& key, int32_t value) {
  WriteString(section, key, std::to_string(value));
}

int32_t TMemStorage::ReadInteger(const std::string& section, const std::string& key, int32_t def) {
  // A missing key yields def's text and parses back to def; an empty text can be stored only with
  // keepEmptyValues.
  std::string text = ReadString(section, key, std::to_string(def));
  if (text.empty()) return 0;
  int value = 0;
  if (!TryStrToInt(text, value))
    RaiseInvalidSettingsValue(text, section, key, SourceName, SWholeNumberExpected);
  return value;
}

void TMemStorage::WriteFloat(const std::string& section, const std::string& key, double value) {
  WriteString(section, key, FloatToTextDot(value));
}

double TMemStorage::ReadFloat(const std::string& section, const std::string& key, double def) {
  std::string text = ReadString(section, key, FloatToTextDot(def));
  if (text.empty()) return 0;
  return TextToFloatDot(text, 1.7e308);
}

void TMemStorage::WriteBool(const std::string& section, const std::string& key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

bool TMemStorage::ReadBool(const std::string& section, const std::string& key, bool def) {
  // An absent key reaches TryBoolText as empty text, with value already holding def.
  const std::string text = ReadString(section, key, "");
  bool value = def;
  if (!TryBoolText(text, value))
    RaiseInvalidSettingsValue(text, section, key, SourceName, SBooleanExpected);
  return value;
}

void TMemStorage::ReadSection(const std::string& section, std::vector<std::string>& list) {
  list.clear();
  if (TMemStorageSection* s = FindSection(section))
    for (const std::string& line : s->Lines) list.emplace_back(SplitKeyLine(line).first);
}

void TMemStorage::ReadSectionValues(const std::string& section, std::vector<std::string>& list) {
  list.clear();
  if (TMemStorageSection* s = FindSection(section)) list = s->Lines;
}

void TMemStorage::EraseSection(const std::string& section) {
  if (section.empty()) return;
  int i = sections_.IndexOf(section);
  if (i >= 0) sections_.Delete(i);
}

bool TMemStorage::ValueExists(const std::string& section, const std::string& key) {
  TMemStorageSection* s = FindSection(section);
  return s && FindLine(*s, key) >= 0;
}

TIntf<ISettingsStorage> TMemStorage::GetSubSettings(const std::string& name) {
  // Case-insensitive lookup, so "Colors" and "COLORS" give the same store.
  int i = subStorages_.IndexOf(name);
  if (i >= 0) return subStorages_.Objects(i)->Storage;
  auto entry = std::make_unique<TSubSettingsEntry>();
  entry->Storage = KrnNewIntf<ISettingsStorage, TMemStorage>();
  subStorages_.AddObject(name, entry.get());
  return entry.release()->Storage;
}

void TMemStorage::ReadSections(std::vector<std::string>& list) {
  list.clear();
  for (int i = 0; i < sections_.Count(); ++i) list.push_back(sections_.Strings(i));
}

void TMemStorage::DeleteKey(const std::string& section, const std::string& key) {
  TMemStorageSection* s = FindSection(section);
  if (!s) return;
  int i = FindLine(*s, key);
  if (i >= 0) RemoveLine(*s, i);
}

void TMemStorage::Clear() {
  sections_.Clear();
  subStorages_.Clear();
}

void TMemStorage::SaveToStream(TKrnStream& stream) {
  // Sections go out in the list's sorted order, each under its list name.
  WriteInt32(stream, sections_.Count());
  for (int i = 0; i < sections_.Count(); ++i) {
    const TMemStorageSection* s = sections_.Objects(i);
    WriteText(stream, sections_.Strings(i));
    WriteInt32(stream, static_cast<int32_t>(s->Lines.size()));
    for (const std::string& line : s->Lines) WriteText(stream, line);
  }
  WriteInt32(stream, subStorages_.Count());
  for (int i = 0; i < subStorages_.Count(); ++i) {
    WriteText(stream, subStorages_.Strings(i));
    TIntf<IStorageStreaming> sub = Supports<IStorageStreaming>(subStorages_.Objects(i)->Storage);
    // Sub-stores made by GetSubSettings and ReadStore are memory stores, which offer
    // IStorageStreaming.
    if (!sub) RaiseInvalidCast();
    sub->SaveToStream(stream);
  }
}

void TMemStorage::LoadFromStream(TKrnStream& stream) {
  // Clearing first makes the load replace the content; clearing again on any exception discards
  // what was read before the failure.
  Clear();
  try {
    ReadStore(stream, 0);
  } catch (...) {
    Clear();
    throw;
  }
}

void TMemStorage::ReadStore(TKrnStream& stream, int depth) {
  // Every level is a call: a crafted stream must not run the stack out.
  if (depth > kMaxSubStoreDepth) RaiseError(Format(SStreamTooDeep, {kMaxSubStoreDepth}));
  for (int32_t n = ReadCount(stream); n > 0; --n) {
    auto section = std::make_unique<TMemStorageSection>();
    section->Name = ReadText(stream);
    for (int32_t lines = ReadCount(stream); lines > 0; --lines)
      section->Lines.push_back(ReadText(stream));
    // A section name that repeats in the stream, in any case, raises here through dupError.
    sections_.AddObject(section->Name, section.get());
    section.release();
  }
  for (int32_t n = ReadCount(stream); n > 0; --n) {
    std::string name = ReadText(stream);
    auto* sub = KrnNew<TMemStorage>();
    auto entry = std::make_unique<TSubSettingsEntry>();
    entry->Storage = TIntf<ISettingsStorage>(sub);
    // The entry joins the list before the sub-store reads, so a failure deep inside is still
    // cleaned up by the top-level Clear.
    subStorages_.AddObject(name, entry.get());
    entry.release();
    sub->ReadStore(stream, depth + 1);
  }
}
