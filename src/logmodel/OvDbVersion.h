#pragma once
// The schema version rules shared by the database kinds: the stored version must have the
// required major number; an older minor number is only logged.

#include <string>
#include <string_view>

// Checks stored against required ("6.0", "1.1"). Raises "Please update the database",
// "Unknown Db version format: ", "Invalid Db version: ", the too-new or the upgrade message;
// writes the upgrade message to the application log when only the minor number is older.
void CheckDbVersionText(const std::string& stored, const std::string& required);
