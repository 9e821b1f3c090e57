#pragma once
// The language manager: user-visible texts by number, taken from the "LANG" records of every
// registered text family in the user's language, with English as the marked fall-back.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/KrnClasses.h"
#include "core/KrnLangIntf.h"
#include "core/KrnResourceModule.h"

class TKrnLangMgrBase : public TKrnLangIntf {
 public:
  // Starts inactive with the user's language.
  TKrnLangMgrBase();

  uint32_t GetLanguageID() override;
  // Low 16 bits: the language identifier; refused while active.
  void SetLanguageID(uint32_t languageID);
  virtual bool IsActive() = 0;
  virtual void SetActive(bool on) = 0;

 protected:
  uint32_t languageID_;
};

// Text family base names, each with the module that holds its records.
class TLanguageResNames : public TObjStringList<IResourceModule> {
 public:
  TLanguageResNames() : TObjStringList<IResourceModule>(false) {}
  int Add(std::string name, IResourceModule* module) { return AddObject(std::move(name), module); }
};

class TLangMgrResourceBase : public TKrnLangMgrBase {
 public:
  // The framework's own family "KrnLang" is registered for ownModule.
  explicit TLangMgrResourceBase(IResourceModule& ownModule = ProgramModule());

  // Registers a family unless a name equal ignoring case is already listed.
  void AddResourceName(std::string name, IResourceModule& module);
  // A family of the manager's own module.
  void AddResourceName(std::string name) { AddResourceName(std::move(name), ownModule_); }

  const TLanguageResNames& ResNames() const { return resNames_; }

 protected:
  TLanguageResNames resNames_;
  IResourceModule& ownModule_;
};

// The program's manager. Its loaded texts live in the program-wide lists below, which the
// free GetText reads as well.
class TKrnLangImpl : public TLangMgrResourceBase {
 public:
  using TLangMgrResourceBase::TLangMgrResourceBase;

  std::string GetText(int number) override;
  // True while the user-language list exists.
  bool IsActive() override;
  // On: (re)loads, for every family in order, the user's and the English record. Off: frees
  // the user-language list; the English one stays.
  void SetActive(bool on) override;
};

// One loaded record.
class TLanguageResource {
 public:
  TLanguageResource() { Clear(0); }

  void Clear(int32_t first);
  // Empty outside FirstID..LastID.
  const std::string& TextOf(int32_t number) const;
  // Reads a "LANG" record; raises "Resource is corrupted" or
  // "Unknown language resource version %d".
  void LoadFromData(std::string_view data);

  int32_t FirstID;
  int32_t LastID;
  std::vector<std::string> Texts;
  uint16_t LanguageID = 0;
  std::string Name;
};

// An ordered list of loaded records; earlier records win lookups.
class TLanguageResources {
 public:
  // base + "%4.4x" of identifier when the module has it, else the first listed name of the
  // same primary language in any sub-language, else empty.
  static std::string FindResourceName(const IResourceModule& module, std::string_view base,
                                      uint16_t identifier);
  // Appends the family's record for identifier (falling back to English, 0409); reports a
  // missing, unreadable or overlapping record and returns whether one was appended.
  bool LoadResource(const IResourceModule& module, std::string_view base, uint16_t identifier);
  // The text of the first record whose range holds number (possibly empty).
  const std::string& Lookup(int number) const;

  int Count() const { return static_cast<int>(items_.size()); }
  const TLanguageResource& Items(int index) const;
  void Clear() { items_.clear(); }

 private:
  std::vector<std::unique_ptr<TLanguageResource>> items_;
};

// The program-wide manager, created on first use with the user's language.
TKrnLangImpl& KrnLangManager();
// The program-wide lists; nullptr while absent (the user list exists while the manager is
// active, the English list from the first activation on).
TLanguageResources* UserLanguageResources();
TLanguageResources* EnglishLanguageResources();
// Frees the manager and both lists, as at program start.
void ResetLangState();

// The user's text; when empty, "?" + the English text + "[number]". Before the manager was
// switched on, reports "Fatal error: unable to run without a language resource loaded" and
// ends the program with exit code 1.
std::string GetText(int number);
// GetText(number) + ":".
std::string GetLabelText(int number);
