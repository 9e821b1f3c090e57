#pragma once
// A settings store held in memory: sections of "key=value" lines and named sub-stores. It
// can write itself to a byte stream and read itself back (IStorageStreaming).

#include <string>
#include <unordered_map>
#include <vector>

#include "core/KrnClasses.h"
#include "settings/KrnBaseSettingsStorage.h"
#include "settings/KrnStream.h"

inline constexpr const char* SStreamTruncated = "Settings stream ends before the store is complete";
inline constexpr const char* SStreamNegativeCount = "Settings stream holds a negative count (%d)";
inline constexpr const char* SStreamTooDeep =
    "Settings stream nests sub-stores deeper than %d levels";
inline constexpr int kMaxSubStoreDepth = 64;

class IStorageStreaming : public virtual IInterface {
 public:
  static constexpr TGUID IID = StringToGUID("{0B9B62EB-9034-4E6A-B2F2-462D32BD3B08}");
  virtual void LoadFromStream(TKrnStream& stream) = 0;
  virtual void SaveToStream(TKrnStream& stream) = 0;
};

struct TMemStorageSection {
  std::string Name;
  // One "key=value" line per key, in the order written.
  std::vector<std::string> Lines;
  // Upper-case key -> index of its first line, so that a key is found in constant time; built
  // on demand and dropped when lines are removed.
  std::unordered_map<std::string, size_t> Index;
  bool Indexed = false;
};

struct TSubSettingsEntry {
  TIntf<ISettingsStorage> Storage;
};

class TMemStorage : public TBaseSettingsStorage, public IStorageStreaming {
 public:
  // With keepEmptyValues an empty value is stored like any other, so that the store holds a
  // file's exact content (the analyser's settings file writes empty keys).
  explicit TMemStorage(bool keepEmptyValues = false);

  int32_t QueryInterface(const TGUID& iid, void** obj) override;

  // An empty key or an empty section name writes nothing; an empty value removes the key
  // (unless empty values are kept).
  void WriteString(const std::string& section, const std::string& key,
                   const std::string& value) override;
  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& def) override;
  void WriteInteger(const std::string& section, const std::string& key, int32_t value) override;
  // An empty text gives 0; a text that is no integer raises SInvalidSettingsValue.
  int32_t ReadInteger(const std::string& section, const std::string& key, int32_t def) override;
  void WriteFloat(const std::string& section, const std::string& key, double value) override;
  // An empty text gives 0; a text that is no number with "." is reported as "Invalid
  // number:" and gives 1.7e308.
  double ReadFloat(const std::string& section, const std::string& key, double def) override;
  void WriteBool(const std::string& section, const std::string& key, bool value) override;
  // 1/0, true/false, yes/no, on/off in any case, or an integer (true when not 0); def when
  // absent. Any other text raises SInvalidSettingsValue.
  bool ReadBool(const std::string& section, const std::string& key, bool def) override;
  void ReadSection(const std::string& section, std::vector<std::string>& list) override;
  void ReadSectionValues(const std::string& section, std::vector<std::string>& list) override;
  void EraseSection(const std::string& section) override;
  bool ValueExists(const std::string& section, const std::string& key) override;
  // The same memory store for every call with the name (case-insensitive).
  TIntf<ISettingsStorage> GetSubSettings(const std::string& name) override;
  // Sorted without regard to case.
  void ReadSections(std::vector<std::string>& list) override;
  void DeleteKey(const std::string& section, const std::string& key) override;

  void Clear();
  // Where the content came from (a file name), named in the messages about a value that does
  // not read; empty for none.
  std::string SourceName;
  // Integers are 32-bit little-endian; texts a count of UTF-16 code units and the units.
  // A store is its sections (name, line count, lines) and its sub-stores (name, store).
  void SaveToStream(TKrnStream& stream) override;
  // Replaces the content. A stream that ends early, holds a negative count or nests
  // sub-stores deeper than kMaxSubStoreDepth levels raises and leaves the store empty.
  void LoadFromStream(TKrnStream& stream) override;

 private:
  TMemStorageSection* FindSection(const std::string& section) const;
  void ReadStore(TKrnStream& stream, int depth);

  bool keepEmptyValues_;
  TObjStringList<TMemStorageSection> sections_{true};
  TObjStringList<TSubSettingsEntry> subStorages_{true};
};
