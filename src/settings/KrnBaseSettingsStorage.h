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
  // Sections that only this store holds stay untouched. Both stores are bracketed by their
  // update hooks: a store on a file reads it once and writes it once, and writes nothing when
  // the copy fails.
  void Assign(ISettingsStorage& source) final;

  // A store's update bracket for one scope: a store on a file reads it at most once and
  // writes it at most once, at Commit; leaving the scope without Commit drops the changes.
  // Stores of other classes take no bracket.
  class TUpdate {
   public:
    explicit TUpdate(ISettingsStorage& store);
    ~TUpdate();
    TUpdate(const TUpdate&) = delete;
    TUpdate& operator=(const TUpdate&) = delete;
    void Commit();

   private:
    TBaseSettingsStorage* store_;
  };

 protected:
  // A series of calls that a store may gather into one read and one write; Cancel drops
  // what the series changed. Brackets nest. Stores without a file do nothing.
  virtual void BeginUpdate() {}
  virtual void EndUpdate() {}
  virtual void CancelUpdate() {}
};

// The key (before the first "=") and the value (after it) of a "key=value" line; a line
// without "=" is all key.
std::pair<std::string_view, std::string_view> SplitKeyLine(std::string_view line);
