/*
 * ParseMessageJson and AppendMessageJson, the JSON form of one log message, are tested through
 * Parse. Parse turns each outcome into a value: a read message, a refusal for a JSON line that
 * cannot be stored as written, or a line that is not JSON. EMessageRefused is caught before
 * EKrnError, so the two failures stay apart. The cases check strict field types, ranges and names,
 * time forms, escapes, a round trip in both output forms, and where the readable fields stand.
 */
#include "analyser/output/JsonLines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/KrnDateUtils.h"

namespace {

enum class TOutcome { Read, Refused, NoJson };

struct TParsed {
  TOutcome outcome;
  std::string error;
  TDbLogMessage message;
};

TParsed Parse(const std::string& line) {
  // On either failure the message goes back to its default, so only a line that was read has
  // fields worth comparing.
  TParsed p{TOutcome::Read, {}, {}};
  try {
    ParseMessageJson(line, p.message);
  } catch (const EMessageRefused& e) {
    p = {TOutcome::Refused, e.what(), {}};
  } catch (const EKrnError& e) {
    p = {TOutcome::NoJson, e.what(), {}};
  }
  return p;
}

// Joins a date and a time with milliseconds into one TDateTime.
TDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  return ComposeDateTime(EncodeDate(y, mo, d), EncodeTime(h, mi, s, ms));
}

}  // namespace

TEST(JsonLines, StrictInputRefusesWhatCannotBeStoredAsWritten) {
  // Each field has its own range: FunctionID, ClinicID, Source and LogID take the signed 32-bit
  // range, ProcID 0 to 4294967295 and LogResult 0 to 255. A number must be written whole, so 1.0
  // is refused although its value is whole, and text fields refuse numbers and arrays alike.
  struct Case {
    std::string line;
    TOutcome outcome;
    std::string error;  // the whole reason
  } cases[] = {
      {R"({"FunctionID":6,"Text":null,"ProcID":4294967295,"LogResult":255})", TOutcome::Read, ""},
      {R"({})", TOutcome::Read, ""},
      {R"({"TimeStamp":"2026-12-01"})", TOutcome::Read, ""},
      // Types.
      {R"({"FunctionID":true})", TOutcome::Refused,
       "FunctionID must be a whole number from -2147483648 to 2147483647, not true"},
      {R"({"ClinicID":"3"})", TOutcome::Refused,
       "ClinicID must be a whole number from -2147483648 to 2147483647, not \"3\""},
      {R"({"Source":1.0})", TOutcome::Refused,
       "Source must be a whole number from -2147483648 to 2147483647, not 1.0"},
      {R"({"LogID":2147483648})", TOutcome::Refused,
       "LogID must be a whole number from -2147483648 to 2147483647, not 2147483648"},
      {R"({"ProcID":-1})", TOutcome::Refused,
       "ProcID must be a whole number from 0 to 4294967295, not -1"},
      {R"({"LogResult":256})", TOutcome::Refused,
       "LogResult must be a whole number from 0 to 255, not 256"},
      {R"({"PatID":4711})", TOutcome::Refused, "PatID must be a text, not 4711"},
      {R"({"Text":["a",{"b":[1]}]})", TOutcome::Refused,
       "Text must be a text, not [\"a\",{\"b\":[1]}]"},
      // The readable fields are read past, texts or nulls only.
      {R"({"FunctionID":12,"Action":"Moved image","Result":"failed","Time":"yesterday"})",
       TOutcome::Read, ""},
      {R"({"Action":null,"Result":null,"Time":null})", TOutcome::Read, ""},
      {R"({"Time":46357.6})", TOutcome::Refused, "Time must be a text, not 46357.6"},
      {R"({"Result":false})", TOutcome::Refused, "Result must be a text, not false"},
      {R"({"Action":"x","Action":"y"})", TOutcome::Refused, "the field \"Action\" appears twice"},
      // Names.
      {R"({"PatientID":"4711"})", TOutcome::Refused, "the field \"PatientID\" is unknown"},
      {R"({"time":"2026-12-01"})", TOutcome::Refused, "the field \"time\" is unknown"},
      {R"({"Txet":"x","Text":"y"})", TOutcome::Refused, "the field \"Txet\" is unknown"},
      {R"({"ClinicID":1,"ClinicID":3})", TOutcome::Refused, "the field \"ClinicID\" appears twice"},
      // Times a log line can hold: the years 1 to 9999.
      {R"({"TimeStamp":1e300})", TOutcome::Refused,
       "TimeStamp must be days since 1899-12-30 or a local time yyyy-mm-ddThh:mm:ss.fff, of the "
       "years 1 to 9999, not 1e300"},
      {R"({"TimeStamp":2958466})", TOutcome::Refused, ""},
      {R"({"TimeStamp":-693594})", TOutcome::Refused, ""},
      {R"({"TimeStamp":"yesterday"})", TOutcome::Refused, ""},
      {R"({"TimeStamp":"2026-12-01T10:00:00Z"})", TOutcome::Refused, ""},
      {R"({"TimeStamp":"2026-12-01T10:00:00+01:00"})", TOutcome::Refused, ""},
      {R"({"TimeStamp":"2026-02-30"})", TOutcome::Refused, ""},
      {R"({"TimeStamp":"2026-12-01T10:00:00.1234"})", TOutcome::Refused, ""},
      {R"({"TimeStamp":true})", TOutcome::Refused, ""},
      // Not JSON: the write stops there.
      {R"({"Text":"a"} x)", TOutcome::NoJson, "invalid JSON message: {\"Text\":\"a\"} x"},
      {R"({"Text":"a",})", TOutcome::NoJson, ""},
      {R"({"Source":01})", TOutcome::NoJson, ""},
      {R"({"Source":+1})", TOutcome::NoJson, ""},
      {R"({"Text":"\x"})", TOutcome::NoJson, ""},
      {R"({"Text":"\u12"})", TOutcome::NoJson, ""},
      {R"([1])", TOutcome::NoJson, ""},
  };
  // An empty expected error checks only the outcome.
  for (const auto& c : cases) {
    const TParsed p = Parse(c.line);
    EXPECT_EQ(p.outcome, c.outcome) << c.line << ": " << p.error;
    if (!c.error.empty()) {
      EXPECT_EQ(p.error, c.error) << c.line;
    }
  }
}

// A number is taken as days as written, and null gives 0. Text may hold the date alone, hours and
// minutes, a space instead of T, and up to three decimals of a second. The years 1 and 9999 are
// the ends the strict test enforces.
TEST(JsonLines, TimeStampsAsDaysOrIsoText) {
  struct Case {
    const char* value;
    TDateTime time;
  } cases[] = {
      {"43864.5", 43864.5},
      {"null", 0},
      {"\"2026-12-01\"", At(2026, 12, 1)},
      {"\"2026-12-01T10:20\"", At(2026, 12, 1, 10, 20)},
      {"\"2026-12-01 10:20:30\"", At(2026, 12, 1, 10, 20, 30)},
      {"\"2026-12-01T10:20:30.5\"", At(2026, 12, 1, 10, 20, 30, 500)},
      {"\"2026-12-01T10:20:30.123\"", At(2026, 12, 1, 10, 20, 30, 123)},
      {"\"0001-01-01T00:00:00\"", At(1, 1, 1)},
      {"\"1899-12-29T06:00\"", At(1899, 12, 29, 6)},
      {"\"9999-12-31T23:59:59.999\"", At(9999, 12, 31, 23, 59, 59, 999)},
  };
  for (const auto& c : cases) {
    // Each value becomes the only field of a line.
    const TParsed p = Parse(std::string("{\"TimeStamp\":") + c.value + "}");
    ASSERT_EQ(p.outcome, TOutcome::Read) << c.value << ": " << p.error;
    EXPECT_EQ(p.message.TimeStamp, c.time) << c.value;
  }
}

TEST(JsonLines, UnicodeEscapesAndSurrogatePairs) {
  using namespace std::string_literals;
  struct Case {
    const char* escaped;  // inside the JSON string
    bool read;            // false: the line is refused
    // The texts are std::string, so the zero case, built with the s suffix, keeps its single zero
    // byte.
    std::string text;     // UTF-8
  } cases[] = {
      {R"(\u0041\u00e9\u65e5)", true, "A\xC3\xA9\xE6\x97\xA5"},
      {R"(\u00E9)", true, "\xC3\xA9"},
      // A pair as Python's json.dumps writes an emoji, and the highest character.
      {R"(\ud83d\ude00)", true, "\xF0\x9F\x98\x80"},
      {R"(\uD83D\uDE00!)", true, "\xF0\x9F\x98\x80!"},
      {R"(\udbff\udfff)", true, "\xF4\x8F\xBF\xBF"},
      {R"(C:\\new\\images \"x\" \/ \b\f\n\r\t)", true, "C:\\new\\images \"x\" / \b\f\n\r\t"},
      {R"(\u0000)", true, "\0"s},
      // Broken pairs: a high half alone, followed by another character or escape, a low half
      // alone, two high halves.
      {R"(\ud83d)", false, ""},
      {R"(\ud83dx)", false, ""},
      {R"(\ud83d\u0041)", false, ""},
      {R"(\ude00)", false, ""},
      {R"(x\ude00\ud83d)", false, ""},
      {R"(\ud83d\ud83d\ude00)", false, ""},
  };
  for (const auto& c : cases) {
    // The UserName after the text checks that parsing goes on correctly past the escapes, not only
    // that the text decodes.
    const TParsed p = Parse(std::string("{\"Text\":\"") + c.escaped + "\",\"UserName\":\"u\"}");
    if (!c.read) {
      EXPECT_EQ(p.outcome, TOutcome::Refused) << c.escaped;
      // Every broken pair is refused with a reason that starts the same way, whichever half is
      // wrong.
      EXPECT_EQ(p.error.rfind("a broken surrogate pair: \\u", 0), 0u) << p.error;
      continue;
    }
    ASSERT_EQ(p.outcome, TOutcome::Read) << c.escaped << ": " << p.error;
    EXPECT_EQ(p.message.Text.str(), c.text) << c.escaped;
    EXPECT_EQ(p.message.UserName.str(), "u");
  }
}

TEST(JsonLines, WrittenMessagesReadBackUnchanged) {
  TDbLogMessage m;
  m.LogID = -7;
  m.FunctionID = 12;
  m.ClinicID = 3;
  m.PatID = ExpandPatientID("4711:901");
  m.ImgID = ExpandImageID("C:\\new\\images\\1.dcm");
  // The text mixes a quote, a backslash, control bytes and non-ASCII bytes, each of which must be
  // escaped or passed through so that it reads back the same.
  m.Text = "quote \" backslash \\ control \x01\x1B\x7F tab\t emoji \xF0\x9F\x98\x80";
  m.Parameters = "Path=C:\\new\\images\r\nName=\"x\"";
  m.LogResult = 2;
  m.UserName = "M\xC3\xBCller";
  m.TimeStamp = At(2026, 12, 1, 10, 20, 30, 123);
  m.ProcID = 4294967295u;
  // Both forms must read back equal to m; the readable form adds "Action" and the other readable
  // fields, which the reader reads past.
  for (bool readable : {false, true}) {
    std::string line;
    AppendMessageJson(line, m, readable);
    EXPECT_EQ(line.find("\"Action\"") != std::string::npos, readable) << line;
    const TParsed p = Parse(line);
    ASSERT_EQ(p.outcome, TOutcome::Read) << line << ": " << p.error;
    EXPECT_TRUE(p.message == m) << line;
  }
}

TEST(JsonLines, ReadableFieldsStandBesideTheStoredOnes) {
  struct Case {
    int32_t function;
    // A result outside the known values, such as 7, is still written as LogResult, with a null
    // Result beside it.
    uint8_t result;
    TDateTime time;
    std::vector<std::string> parts;  // in this order in the line
  } cases[] = {
      {12,
       TDbLogMessage::lrFalse,
       At(2026, 11, 11, 20, 18, 3, 250),
       {R"("FunctionID":12,"Action":"Deleted image",)", R"("LogResult":1,"Result":"failed",)",
        R"(,"Time":"2026-11-11T20:18:03.250)"}},
      {7,
       TDbLogMessage::lrTrue,
       At(2026, 1, 2, 3, 4, 5),
       {R"("Action":"Added image",)", R"("Result":"succeeded",)",
        R"("Time":"2026-01-02T03:04:05.000)"}},
      // No result, an unknown function, no time.
      {99,
       TDbLogMessage::lrNone,
       0,
       {R"("Action":"Unknown function 99",)", R"("Result":null,)", R"("Time":null,)"}},
      {0, 7, 0, {R"("Action":"",)", R"("LogResult":7,"Result":null,)"}},
  };
  for (const Case& c : cases) {
    TDbLogMessage m;
    m.FunctionID = c.function;
    m.LogResult = c.result;
    m.TimeStamp = c.time;
    std::string line;
    AppendMessageJson(line, m, true);
    // Each part is searched for after the end of the one before, so the parts must appear in the
    // listed order; this puts each readable field right after the stored one it stands beside,
    // such as "Result" after "LogResult".
    size_t at = 0;
    for (const std::string& part : c.parts) {
      const size_t found = line.find(part, at);
      ASSERT_NE(found, std::string::npos) << part << " in " << line;
      at = found + part.size();
    }
  }
}
