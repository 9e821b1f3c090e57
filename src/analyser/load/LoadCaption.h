#pragma once
// The line above the list that names what it shows: a history with its count, the messages
// around a time, or a time range. Dates in the regional short form, as the edits take them.

#include <string>

#include "analyser/load/LoadRequest.h"

// count: the messages loaded (a history names it; a range leaves it to the status bar); -1
// while the load runs.
std::string LoadCaption(const TLoadRequest& request, int count);
