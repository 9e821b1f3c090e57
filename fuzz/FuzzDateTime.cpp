// The date-time parsers: the five attempts of the log date-time text over the core's
// parser, under two regional settings; what the program writes reads back.

#include <cmath>
#include <string>

#include "FuzzTarget.h"
#include "core/KrnDateUtils.h"
#include "logfiles/OvLogFileFormat.h"

namespace {

// ISO settings with '.' as time separator, AM and PM strings and a century window of 50: a second
// set under which every check must hold.
TFormatSettings Dotted() {
  TFormatSettings fs = TFormatSettings::Iso();
  fs.TimeSeparator = '.';
  fs.TimeAMString = "AM";
  fs.TimePMString = "PM";
  fs.TwoDigitYearCenturyWindow = 50;
  return fs;
}

// Years 1 to 9999.
bool InRange(TDateTime t) {
  return t >= -693593 && t < 2958466;
}

// Decodes to parts and encodes them again with zero milliseconds, e.g. 12:00:01.750 becomes
// 12:00:01, the precision the written text keeps.
TDateTime WholeSeconds(TDateTime t) {
  int y, mo, d, h, mi, s, ms;
  DecodeDate(t, y, mo, d);
  DecodeTime(t, h, mi, s, ms);
  return ComposeDateTime(EncodeDate(y, mo, d), EncodeTime(h, mi, s, 0));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Inputs over 256 bytes are ignored.
  if (size > 256) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (const TFormatSettings& fs : {TFormatSettings::Iso(), Dotted()}) {
    SetRegionalSettings(fs);
    // A known value, so the check below sees whether a failed parse wrote into t.
    TDateTime t = 12345.5;
    if (!ParseLogDateTime(text, t)) {
      Check(t == 12345.5, "a failed parse leaves the value as it was", text);
      continue;
    }
    Check(std::isfinite(t), "a parsed date-time is a number", text);
    // Zero and values outside years 1 to 9999 are not written back; only the rest go through the
    // round trip.
    if (t == 0 || !InRange(t)) continue;
    const std::string written = FormatLogDateTime(t);
    TDateTime back = 0;
    Check(ParseLogDateTime(written, back), "what the program writes reads back", written);
    Check(back == WholeSeconds(t), "it reads back to the second", text + " -> " + written);
  }
  return 0;
}
