#pragma once
// Base class of every settings store: a reference-counted object offering ISettingsStorage,
// with the one Assign that all stores share.

#include <string>
#include <string_view>
#include <utility>

#include "core/KrnInterfacedObject.h"
#include "settings/KrnSettingsStorageIntf.h"

class TBaseSettingsStorage : public TKrnInterfacedObject, public ISettingsStorage {
 public:
  int32_t QueryInterface(const TGUID& iid, void** obj) override;

  // For every section of source, in its order: erase the section here, then write each of
  // the source's lines through this store's own WriteString, so this store's rules apply.
  // Sections that only this store holds stay untouched.
  void Assign(ISettingsStorage& source) final;
};

// The key (before the first "=") and the value (after it) of a "key=value" line; a line
// without "=" is all key.
std::pair<std::string_view, std::string_view> SplitKeyLine(std::string_view line);
