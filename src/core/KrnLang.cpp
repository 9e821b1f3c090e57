/*
 * Loads the program's numbered texts from the LANG records of each registered family and serves
 * them by number. The manager and both record lists live in one shared state that TKrnLangImpl and
 * the free functions both use. SetActive(true) fills the user and English lists family by family
 * through LoadResource, which picks a record name, parses it with TRecordReader and appends it.
 * GetText reads the user list first and the English list second, so the manager must be switched
 * on before any text is asked for.
 */
#include "core/KrnLang.h"

#include <algorithm>
#include <cstdlib>

#include "core/KrnApp.h"
#include "core/KrnError.h"
#include "core/KrnFormat.h"
#include "core/KrnLangRecord.h"
#include "core/KrnText.h"
#include "core/KrnUserLang.h"

namespace {

constexpr const char* SResourceNotFound = "Language resource '%s%s' not found";
constexpr const char* SResourceCorrupted = "Resource is corrupted";
constexpr const char* SUnknownVersion = "Unknown language resource version %d";
constexpr const char* SErrorLoading = "Error loading language resource %s";
constexpr const char* SResourceOverlaps =
    "Language resource '%s'(%d to %d) overlaps with '%s'(%d to %d)";
constexpr const char* SCannotSetLanguage = "Language manager: cannot set language ID when active";
constexpr const char* SNoLanguageResource =
    "Fatal error: unable to run without a language resource loaded";

constexpr uint16_t LangEnglish = 0x0009;

// A static empty string, so the references that TextOf and Lookup return stay valid after the
// call.
const std::string EmptyText;

struct TLangState {
  std::unique_ptr<TKrnLangImpl> Manager;
  std::unique_ptr<TLanguageResources> UserList;
  std::unique_ptr<TLanguageResources> EnglishList;
};

// Created on the first call, so every function here shares one instance.
TLangState& State() {
  static TLangState state;
  return state;
}

// Little-endian reader over a record that fails with "Resource is corrupted" when it runs out.
class TRecordReader {
 public:
  explicit TRecordReader(std::string_view data) : data_(data) {}

  std::string_view Bytes(std::size_t n) {
    // Written as a subtraction so a huge n can't wrap pos_ + n; pos_ never passes the size, so the
    // subtraction can't wrap either.
    if (n > data_.size() - pos_) RaiseError(SResourceCorrupted);
    std::string_view r = data_.substr(pos_, n);
    pos_ += n;
    return r;
  }
  uint16_t U16() {
    std::string_view b = Bytes(2);
    // Low byte first: the bytes 0x34 0x12 give 0x1234.
    return static_cast<uint16_t>(Byte(b, 0) | Byte(b, 1) << 8);
  }
  int32_t I32() {
    std::string_view b = Bytes(4);
    // The top byte lands in bit 31, so the bytes FF FF FF FF read back as -1.
    return static_cast<int32_t>(Byte(b, 0) | Byte(b, 1) << 8 | Byte(b, 2) << 16 | Byte(b, 3) << 24);
  }

 private:
  static uint32_t Byte(std::string_view b, std::size_t i) { return static_cast<uint8_t>(b[i]); }

  std::string_view data_;
  std::size_t pos_ = 0;
};

std::string LangHex(uint16_t identifier) {
  // Four upper-case hex digits, so 0x0407 gives "0407".
  return Format("%4.4x", {identifier});
}

bool InRange(int32_t number, const TLanguageResource& r) {
  return number >= r.FirstID && number <= r.LastID;
}

}  // namespace

// --- TKrnLangMgrBase ---

TKrnLangMgrBase::TKrnLangMgrBase() : languageID_(UserDefaultLangID()) {}

uint32_t TKrnLangMgrBase::GetLanguageID() {
  return languageID_;
}

void TKrnLangMgrBase::SetLanguageID(uint32_t languageID) {
  if (IsActive()) RaiseError(SCannotSetLanguage);
  languageID_ = languageID;
}

// --- TLangMgrResourceBase ---

TLangMgrResourceBase::TLangMgrResourceBase(IResourceModule& ownModule) : ownModule_(ownModule) {
  // Registered in the constructor, so this family is first in resNames_ and its record is loaded
  // and looked up ahead of any family added later.
  resNames_.Add("KrnLang", &ownModule_);
}

void TLangMgrResourceBase::AddResourceName(std::string name, IResourceModule& module) {
  // A repeated name keeps its first module.
  if (resNames_.IndexOf(name) < 0) resNames_.Add(std::move(name), &module);
}

// --- TKrnLangImpl ---

std::string TKrnLangImpl::GetText(int number) {
  return ::GetText(number);
}

bool TKrnLangImpl::IsActive() {
  return State().UserList != nullptr;
}

void TKrnLangImpl::SetActive(bool on) {
  // Switching on while already on returns here and doesn't reload.
  if (on == IsActive()) return;
  TLangState& state = State();
  if (!on) {
    state.UserList.reset();
    return;
  }
  // The user list is always new here because switching off destroys it. The English list is kept
  // but cleared, so repeated activations don't stack duplicate records.
  state.UserList = std::make_unique<TLanguageResources>();
  if (state.EnglishList)
    state.EnglishList->Clear();
  else
    state.EnglishList = std::make_unique<TLanguageResources>();
  // Only the low 16 bits of the stored ID select the records.
  const auto user = static_cast<uint16_t>(languageID_ & 0xFFFF);
  for (int i = 0; i < resNames_.Count(); ++i) {
    const std::string& name = resNames_.Strings(i);
    IResourceModule& module = *resNames_.Objects(i);
    state.UserList->LoadResource(module, name, user);
    state.EnglishList->LoadResource(module, name, LangEnglish);
  }
}

// --- TLanguageResource ---

void TLanguageResource::Clear(int32_t first) {
  Texts.clear();
  FirstID = first;
  LastID = first - 1;
}

const std::string& TLanguageResource::TextOf(int32_t number) const {
  if (number < FirstID || number > LastID) return EmptyText;
  // A record with fewer texts than its range gives empty texts for the missing numbers.
  const auto i = static_cast<std::size_t>(static_cast<int64_t>(number) - FirstID);
  return i < Texts.size() ? Texts[i] : EmptyText;
}

void TLanguageResource::LoadFromData(std::string_view data) {
  TRecordReader reader(data);
  if (reader.Bytes(LangRecordMagic.size()) != LangRecordMagic) RaiseError(SResourceCorrupted);
  const int32_t version = reader.I32();
  if (version != LangRecordVersion) RaiseError(Format(SUnknownVersion, {version}));
  const uint16_t languageID = reader.U16();
  const int32_t first = reader.I32();
  const int32_t last = reader.I32();
  const int32_t count = reader.I32();
  if (count < 0) RaiseError(SResourceCorrupted);
  std::vector<std::string> texts;
  // Each text costs at least its two length bytes, so a record can't hold more than size / 2
  // texts. The cap keeps a corrupt count from reserving more than that.
  texts.reserve(
      static_cast<std::size_t>(std::min<int64_t>(count, static_cast<int64_t>(data.size() / 2))));
  for (int32_t i = 0; i < count; ++i) {
    const uint16_t length = reader.U16();
    texts.emplace_back(reader.Bytes(length));
  }
  // The members change only after the whole record has parsed, so a raise above leaves the
  // resource as it was.
  Clear(first);
  LastID = last;
  Texts = std::move(texts);
  LanguageID = languageID;
}

// --- TLanguageResources ---

std::string TLanguageResources::FindResourceName(const IResourceModule& module,
                                                 std::string_view base, uint16_t identifier) {
  const std::string digits = LangHex(identifier);
  std::string name = std::string(base) + digits;
  std::string_view data;
  if (module.FindResource(name, data)) return name;

  // Same primary language in any sub-language: the sub-language digits (the high byte) as "00".
  const std::string pattern = std::string(base) + "00" + digits.substr(2);
  for (int i = 0; i < module.ResourceCount(); ++i) {
    const std::string_view listed = module.ResourceName(i);
    if (listed.size() <= 4) continue;
    std::string candidate(listed);
    // Replaces the first two of the last four characters, so "KrnLang0407" becomes "KrnLang0007"
    // and matches the pattern for identifier 0x0007.
    candidate.replace(candidate.size() - 4, 2, "00");
    if (SameText(candidate, pattern)) return std::string(listed);
  }
  return {};
}

bool TLanguageResources::LoadResource(const IResourceModule& module, std::string_view base,
                                      uint16_t identifier) {
  std::string name = FindResourceName(module, base, identifier);
  uint16_t used = identifier;
  // Only a non-English identifier falls back, to LangEnglishUS; a missing English record is
  // reported under the identifier that was asked for.
  if (name.empty() && (identifier & 0x3FF) != LangEnglish) {
    used = LangEnglishUS;
    name = FindResourceName(module, base, used);
  }
  if (name.empty()) {
    WarningReport(Format(SResourceNotFound, {base, LangHex(used)}));
    return false;
  }

  auto resource = std::make_unique<TLanguageResource>();
  // Only EKrnError becomes a report and a false result; other exceptions reach the caller.
  try {
    std::string_view data;
    if (!module.FindResource(name, data)) RaiseError(SResourceCorrupted);
    resource->LoadFromData(data);
    resource->Name = name;
  } catch (const EKrnError& e) {
    ErrorReport(Format(SErrorLoading, {name}) + "\r\n\r\n" + e.what());
    return false;
  }

  // Warns when either end of the new range lies inside an earlier record's range. The record is
  // appended anyway, and the earlier one keeps winning Lookup for the shared numbers.
  for (const auto& old : items_)
    if (InRange(resource->FirstID, *old) || InRange(resource->LastID, *old))
      WarningReport(Format(SResourceOverlaps, {resource->Name, resource->FirstID, resource->LastID,
                                               old->Name, old->FirstID, old->LastID}));
  items_.push_back(std::move(resource));
  return true;
}

const std::string& TLanguageResources::Lookup(int number) const {
  if (number <= 0) return EmptyText;
  // The first record whose range holds the number decides, even when its text there is empty;
  // later records aren't consulted.
  for (const auto& r : items_)
    if (InRange(number, *r)) return r->TextOf(number);
  return EmptyText;
}

const TLanguageResource& TLanguageResources::Items(int index) const {
  if (index < 0 || index >= Count()) RaiseListIndexError(index);
  return *items_[static_cast<std::size_t>(index)];
}

// --- program-wide state ---

TKrnLangImpl& KrnLangManager() {
  TLangState& state = State();
  // Created on the first call; after ResetLangState the next call makes a new one.
  if (!state.Manager) state.Manager = std::make_unique<TKrnLangImpl>();
  return *state.Manager;
}

TLanguageResources* UserLanguageResources() {
  return State().UserList.get();
}
TLanguageResources* EnglishLanguageResources() {
  return State().EnglishList.get();
}

void ResetLangState() {
  TLangState& state = State();
  state.Manager.reset();
  state.UserList.reset();
  state.EnglishList.reset();
}

std::string GetText(int number) {
  TLangState& state = State();
  if (!state.UserList) {
    ErrorReport(SNoLanguageResource);
    std::exit(1);
  }
  const std::string& text = state.UserList->Lookup(number);
  if (!text.empty()) return text;
  const std::string& english = state.EnglishList ? state.EnglishList->Lookup(number) : EmptyText;
  // Example: an empty user text for 12 and the English "Open" give "?Open[12]"; with no English
  // text either, the result is "?[12]".
  return Format("?%s[%d]", {english, number});
}

std::string GetLabelText(int number) {
  return GetText(number) + ":";
}
