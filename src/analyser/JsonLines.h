#pragma once
// The JSON Lines form of a message (one object with all twenty record fields), written by
// ovlog and the window's export and read by ovlog write.

#include <string>
#include <string_view>

#include "logmodel/DbLogMessage.h"

// Appends text as a JSON string, quotes included; a text that is no UTF-8 is read as
// Windows-1252, as the log files are.
void AppendJsonString(std::string& out, std::string_view text);
// Appends one object (without a line break) to out.
void AppendMessageJson(std::string& out, const TDbLogMessage& m);
// Reads one object; absent fields take their zero values. Raises EKrnError on bad input.
void ParseMessageJson(std::string_view line, TDbLogMessage& m);
