#pragma once
// The JSON Lines form of a message: one object with all twenty record fields.

#include <string>
#include <string_view>

#include "logmodel/DbLogMessage.h"

// Appends one object (without a line break) to out.
void AppendMessageJson(std::string& out, const TDbLogMessage& m);
// Reads one object; absent fields take their zero values. Raises EKrnError on bad input.
void ParseMessageJson(std::string_view line, TDbLogMessage& m);
