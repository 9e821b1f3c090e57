#pragma once
// The settings stores: INI files, memory and the store that stores nothing.

#include "settings/KrnDummyStorage.h"
#include "settings/KrnIniFileStorage.h"
#include "settings/KrnMemStorage.h"
#include "settings/KrnSettingsStorageIntf.h"
