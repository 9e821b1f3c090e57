/*
 * Each call gives a new store that also stores nothing.
 */
#include "settings/KrnDummyStorage.h"

TIntf<ISettingsStorage> TDummyStorage::GetSubSettings(const std::string&) {
  return KrnNewIntf<ISettingsStorage, TDummyStorage>();
}
