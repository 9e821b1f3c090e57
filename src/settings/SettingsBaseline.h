#pragma once
// What a settings store held when this program last read or wrote it, so that a save writes
// only the keys the program changed since, over what the store holds by then: another
// program that changed other keys meanwhile (ovlog config, a second window) keeps its
// changes, and a save that changes nothing writes nothing.

#include <string>

#include "core/KrnIntf.h"
#include "settings/KrnSettingsStorageIntf.h"

class TSettingsBaseline {
 public:
  // keepEmptyValues: an empty value counts as a value (a file that is written with empty
  // keys), or as an absent key (a working copy in a TMemStorage, which drops them).
  explicit TSettingsBaseline(bool keepEmptyValues);

  // The baseline := what source holds now, read in one pass.
  void Take(ISettingsStorage& source);
  // A new empty store that compares like the baseline, for a record to save into; it lists
  // its sections in the order they were first written.
  TIntf<ISettingsStorage> NewScratch() const;
  // Writes into target, in one update, every key whose value in working differs from the
  // baseline, and deletes there the keys the baseline holds and working lacks; keys that
  // working left as they were stay as target holds them. Then the baseline := target.
  void WriteChanges(ISettingsStorage& working, ISettingsStorage& target);
  // A copy of target with working's changes since the baseline over it (what working would
  // hold had it been read from target); the baseline := target.
  TIntf<ISettingsStorage> Rebase(ISettingsStorage& working, ISettingsStorage& target);

  ISettingsStorage& Values() { return *values_; }

 private:
  bool keepEmptyValues_;
  TIntf<ISettingsStorage> values_;
};

// Writes into target the keys whose value in now differs from base, and deletes there the keys
// base holds and now lacks, section by section in now's order.
void WriteChangedKeys(ISettingsStorage& base, ISettingsStorage& now, ISettingsStorage& target);

// A memory store holding what source holds, read in one pass; it names source (its file) in
// the messages about values that do not read.
TIntf<ISettingsStorage> CopyOfSettings(ISettingsStorage& source, bool keepEmptyValues = false);
