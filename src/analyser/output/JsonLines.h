#pragma once
// The JSON Lines form of a message (one object with all twenty record fields), written by
// ovlog and the window's export and read by ovlog write.

#include <string>
#include <string_view>

#include "core/KrnError.h"
#include "logmodel/DbLogMessage.h"

// Appends text as a JSON string, quotes included; a text that is no UTF-8 is read as
// Windows-1252, as the log files are.
void AppendJsonString(std::string& out, std::string_view text);
// Appends one object (without a line break) to out.
void AppendMessageJson(std::string& out, const TDbLogMessage& m);
// A line that is JSON but no message that can be stored as it was written: a field of the
// wrong type or out of its range, an unknown or repeated name, a TimeStamp outside the years a
// log line can hold, a broken surrogate pair. A writer refuses the line and goes on.
class EMessageRefused : public EKrnError {
 public:
  using EKrnError::EKrnError;
};

// Reads one object of the fields that AppendMessageJson writes; absent fields and nulls take
// their zero values. TimeStamp is the number of days since 1899-12-30 or a local time as ISO
// 8601 text (yyyy-mm-dd, then T or a blank and hh:mm, :ss and up to three decimals optional).
// Raises EKrnError for a line that is no JSON object, EMessageRefused for one that is no
// message.
void ParseMessageJson(std::string_view line, TDbLogMessage& m);
