#include "logfiles/OvLogFileFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/KrnClasses.h"
#include "core/KrnDateUtils.h"
#include "core/KrnError.h"
#include "core/KrnFormat.h"
#include "core/KrnText.h"
#include "core/KrnUtils.h"

namespace {

struct CodeEntry {
  int32_t id;
  const char* written;
  const char* read;  // nullptr: the same as written
};

constexpr CodeEntry kCodes[] = {
    {1, "RESTRUCT", nullptr},
    {2, "REINDEX", nullptr},
    {3, "REPAIR", nullptr},
    {4, "ADDPAT", nullptr},
    {6, "DELPAT", nullptr},
    {7, "ADDIMG", nullptr},
    {8, "IMPORTIMG", nullptr},
    {9, "EXPORTIMG", nullptr},
    {10, "IMGIERCHG", nullptr},
    {12, "DELIMG", nullptr},
    {14, "VIDACQ", nullptr},
    {15, "MOVEFROMIMG", nullptr},
    {16, "MOVETOIMG", nullptr},
    {17, "SELECTROLE", "ROLESELECTED"},
    {18, "ACTIVATED", nullptr},
    {19, "DEVRECONFIG", nullptr},
    {20, "APPSTART", nullptr},
    {21, "APPSTOP", nullptr},
    {22, "ROLEOVERRIDE", "ROLEIDOVERRIDE"},
    {23, "OPENPAT", nullptr},
    {24, "CLOSEPAT", nullptr},
    {25, "PATIDCHANGEFROM", nullptr},
    {26, "PATIDCHANGETO", nullptr},
};

constexpr std::string_view kUnknownPrefix = "Unknown ";

inline bool Digit(char c) {
  return c >= '0' && c <= '9';
}
inline int D2(const char* p) {
  return (p[0] - '0') * 10 + (p[1] - '0');
}

// "yyyy-mm-dd" or "yyyy-mm-dd HH:nn:ss": the form this program writes. The first two
// attempts can never read it (a day above 31, no "/"), so reading it directly gives the
// same value as the third attempt.
bool ParseWrittenForm(std::string_view s, char timeSep, TDateTime& t) {
  if (s.size() != 10 && s.size() != 19) return false;
  const char* p = s.data();
  if (!Digit(p[0]) || !Digit(p[1]) || !Digit(p[2]) || !Digit(p[3]) || p[4] != '-' || !Digit(p[5]) ||
      !Digit(p[6]) || p[7] != '-' || !Digit(p[8]) || !Digit(p[9]))
    return false;
  int year = D2(p) * 100 + D2(p + 2), month = D2(p + 5), day = D2(p + 8);
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
    return false;
  double time = 0;
  if (s.size() == 19) {
    if (p[10] != ' ' || !Digit(p[11]) || !Digit(p[12]) || p[13] != timeSep || !Digit(p[14]) ||
        !Digit(p[15]) || p[16] != timeSep || !Digit(p[17]) || !Digit(p[18]))
      return false;
    int h = D2(p + 11), n = D2(p + 14), sec = D2(p + 17);
    if (h > 23 || n > 59 || sec > 59) return false;
    time = (h * 3600 + n * 60 + sec) / 86400.0;
  }
  auto days = static_cast<double>(DateSerial(year, month, day));
  t = days >= 0 ? days + time : ComposeDateTime(days, time);
  return true;
}

struct ParseAttempt {
  char separator;
  const char* format;
};
constexpr ParseAttempt kAttempts[5] = {
    {'-', "d/m/y"}, {'/', "m/d/y"}, {'-', "y/m/d"}, {'/', "d/m/y"}, {'-', "m/d/y"}};

// Appends text as one line can hold it: decoded to UTF-8 (so that one field cannot turn the
// whole line into the ANSI code page for the reader), TAB, CR and LF as blanks (they would break
// the line or forge other items).
void AppendOneLine(std::string& line, std::string_view text) {
  std::string scratch;
  text = DecodeLogTextView(text, scratch);
  size_t start = line.size();
  line += text;
  for (size_t i = start; i < line.size(); ++i)
    if (line[i] == '\t' || line[i] == '\r' || line[i] == '\n') line[i] = ' ';
}

void AppendItem(std::string& line, std::string_view tag, std::string_view value,
                bool keepEmpty = false) {
  if (value.empty() && !keepEmpty) return;
  if (!line.empty()) line += '\t';
  AppendOneLine(line, tag);
  line += '=';
  AppendOneLine(line, value);
}

void SplitParameterLines(std::string_view text, std::vector<std::string>& lines) {
  lines.clear();
  size_t i = 0;
  while (i < text.size()) {
    size_t j = i;
    while (j < text.size() && text[j] != '\r' && text[j] != '\n') ++j;
    lines.emplace_back(text.substr(i, j - i));
    if (j < text.size() && text[j] == '\r' && j + 1 < text.size() && text[j + 1] == '\n') ++j;
    i = j + 1;
  }
}

int32_t ToInt32Or0(std::string_view v) {
  int r;
  return TryStrToInt(v, r) ? r : 0;
}

// Tag identifiers for the tagged-line reader.
enum Tag { tNone, tTS, tVS, tCN, tUN, tLN, tPI, tOP, tSRC, tID1, tTX, tST, tET };

Tag TagOf(std::string_view t) {
  auto up = [&](size_t i) { return AsciiUpper(t[i]); };
  switch (t.size()) {
    case 2:
      switch (up(0)) {
        case 'T':
          if (up(1) == 'S') return tTS;
          if (up(1) == 'X') return tTX;
          break;
        case 'V':
          if (up(1) == 'S') return tVS;
          break;
        case 'C':
          if (up(1) == 'N') return tCN;
          break;
        case 'U':
          if (up(1) == 'N') return tUN;
          break;
        case 'L':
          if (up(1) == 'N') return tLN;
          break;
        case 'P':
          if (up(1) == 'I') return tPI;
          break;
        case 'O':
          if (up(1) == 'P') return tOP;
          break;
        case 'S':
          if (up(1) == 'T') return tST;
          break;
        case 'E':
          if (up(1) == 'T') return tET;
          break;
      }
      return tNone;
    case 3:
      if (up(0) == 'S' && up(1) == 'R' && up(2) == 'C') return tSRC;
      if (up(0) == 'I' && up(1) == 'D' && t[2] == '1') return tID1;
      return tNone;
    default:
      return tNone;
  }
}

constexpr unsigned Bit(Tag t) {
  return 1u << t;
}

// The tags that parameter lines name as the reader will see their items: after TAB, CR and
// LF became blanks and without the blanks the reader skips at the start of an item.
unsigned TagsNamedBy(const std::vector<std::string>& paramLines) {
  unsigned tags = 0;
  for (const std::string& p : paramLines) {
    size_t eq = p.find('=');
    if (eq == std::string::npos || eq + 1 == p.size()) continue;
    std::string name;
    AppendOneLine(name, std::string_view(p).substr(0, eq));
    std::string_view shown = name;
    while (!shown.empty() && shown.front() == ' ') shown.remove_prefix(1);
    if (Tag t = TagOf(shown); t != tNone) tags |= Bit(t);
  }
  return tags;
}

// The escapes of the identifier item, and what each stands for.
constexpr std::pair<std::string_view, char> kIdEscapes[] = {
    {"%25", '%'}, {"%3A", ':'}, {"%09", '\t'}, {"%0A", '\n'}, {"%0D", '\r'}};

// The character that the escape at text[i] stands for, or NUL when none starts there.
char IdEscapeAt(std::string_view text, size_t i) {
  for (const auto& [escape, c] : kIdEscapes)
    if (text.substr(i, 3) == escape) return c;
  return '\0';
}

// An identifier as the item carries it: as it stands, unless it holds what the item cannot
// carry: a ":" in a patient identifier (the reader would take what follows for the image), a
// TAB or a line break. Those become %3A, %09, %0A and %0D, and a "%" that would read as one of
// these escapes becomes %25. The suite's own readers take such an identifier for one that no
// patient has, never for another patient; every other identifier reads as before.
void AppendIdentifier(std::string& out, std::string_view id, bool patient) {
  for (size_t i = 0; i < id.size(); ++i) {
    const char c = id[i];
    if ((c == ':' && patient) || c == '\t' || c == '\n' || c == '\r' ||
        (c == '%' && IdEscapeAt(id, i) != '\0')) {
      for (const auto& [escape, meant] : kIdEscapes)
        if (meant == c) out += escape;
    } else {
      out += c;
    }
  }
}

// An identifier of the item with its escapes undone; text itself when it has none.
std::string_view ReadIdentifier(std::string_view text, std::string& scratch) {
  if (text.find('%') == std::string_view::npos) return text;
  scratch.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = IdEscapeAt(text, i);
    scratch += c != '\0' ? c : text[i];
    if (c != '\0') i += 2;
  }
  return scratch;
}

// The ID1 value: "clinic:patient", then ":image" when there is an image; "clinic::image" for an
// image without a patient, as the readers take it; the clinic alone without either (the
// reader takes the number alone); nothing for none of them. Each identifier is decoded on its
// own, as every other value.
std::string IdentifierItem(const TDbLogMessage& m) {
  const std::string pat = DecodeLogText(CompactID(m.PatID));
  const std::string img = DecodeLogText(CompactID(m.ImgID));
  if (pat.empty() && img.empty()) return m.ClinicID != 0 ? std::to_string(m.ClinicID) : "";
  std::string id1 = std::to_string(m.ClinicID);
  id1 += ':';
  AppendIdentifier(id1, pat, true);
  if (!img.empty()) {
    id1 += ':';
    AppendIdentifier(id1, img, false);
  }
  return id1;
}

}  // namespace

std::string FunctionCodeName(int32_t functionID) {
  for (const auto& c : kCodes)
    if (c.id == functionID) return c.written;
  return Format("Unknown %d", {functionID});
}

TFunctionCodeMap::TFunctionCodeMap() {
  for (const auto& c : kCodes) {
    entries_.emplace_back(c.read ? c.read : c.written, c.id);
    // Lines this program writes with its own codes read back with their function.
    if (c.read) entries_.emplace_back(c.written, c.id);
  }
  std::sort(entries_.begin(), entries_.end());
  for (size_t i = 1; i < entries_.size(); ++i)
    if (entries_[i].first == entries_[i - 1].first) RaiseError(SDuplicateString);
}

bool TFunctionCodeMap::Lookup(std::string_view code, int32_t& functionID) const {
  char buf[32];
  if (code.size() < sizeof buf) {
    for (size_t i = 0; i < code.size(); ++i) buf[i] = AsciiUpper(code[i]);
    std::string_view up(buf, code.size());
    auto it = std::lower_bound(
        entries_.begin(), entries_.end(), up,
        [](const auto& e, std::string_view k) { return std::string_view(e.first) < k; });
    if (it != entries_.end() && it->first == up) {
      functionID = it->second;
      return true;
    }
  }
  if (StartsText(kUnknownPrefix, code)) {
    int v;
    std::string_view num = code.substr(kUnknownPrefix.size());
    if (!num.empty() && (Digit(num[0]) || num[0] == '-') && TryStrToInt(num, v)) {
      functionID = v;
      return true;
    }
  }
  return false;
}

std::string FormatLogDateTime(TDateTime t) {
  if (t == 0) return {};
  int y, m, d, h, n, sec, ms;
  DecodeDate(t, y, m, d);
  double whole;
  if (std::modf(t, &whole) == 0) return Format("%.4d-%.2d-%.2d", {y, m, d});
  DecodeTime(t, h, n, sec, ms);
  const char sep = RegionalSettings().TimeSeparator;
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d%c%02d%c%02d", y, m, d, h, sep, n, sep, sec);
  return buf;
}

bool ParseLogDateTime(std::string_view text, TDateTime& t) {
  const TFormatSettings& regional = RegionalSettings();
  if (ParseWrittenForm(text, regional.TimeSeparator, t)) return true;
  // The five attempts' settings are built once per set of regional settings.
  struct Cache {
    char timeSep = 0;
    std::string am, pm;
    int window = -1;
    TFormatSettings attempts[5];
  };
  thread_local Cache cache;
  if (cache.timeSep != regional.TimeSeparator || cache.am != regional.TimeAMString ||
      cache.pm != regional.TimePMString || cache.window != regional.TwoDigitYearCenturyWindow) {
    cache.timeSep = regional.TimeSeparator;
    cache.am = regional.TimeAMString;
    cache.pm = regional.TimePMString;
    cache.window = regional.TwoDigitYearCenturyWindow;
    for (int i = 0; i < 5; ++i) {
      cache.attempts[i] = regional;
      cache.attempts[i].DateSeparator = kAttempts[i].separator;
      cache.attempts[i].ShortDateFormat = kAttempts[i].format;
    }
  }
  for (const TFormatSettings& fs : cache.attempts)
    if (TryStrToDateTime(text, t, fs)) return true;
  return false;
}

std::string LogHeaderLine(TDateTime created) {
  return Format("Log file created: %s", {FormatLogDateTime(created)});
}

std::string WriteMessageLine(const TDbLogMessage& m, std::vector<std::string>& paramLines) {
  SplitParameterLines(m.Parameters, paramLines);
  // A parameter named like a tag must not be read as that field: the field comes first, even
  // when empty, and the reader takes the first item of a tag.
  const unsigned named = TagsNamedBy(paramLines);
  std::string line;
  line.reserve(160);
  auto item = [&](Tag t, std::string_view tag, std::string_view value) {
    AppendItem(line, tag, value, (named & Bit(t)) != 0);
  };
  item(tTS, "TS", FormatLogDateTime(m.TimeStamp));
  item(tVS, "VS", m.Version);
  item(tCN, "CN", m.ComputerName);
  item(tUN, "UN", m.UserName);
  item(tLN, "LN", m.LinkUser);
  item(tPI, "PI", std::to_string(m.ProcID));
  item(tOP, "OP", FunctionCodeName(m.FunctionID));
  item(tSRC, "SRC", std::to_string(m.Source));
  item(tID1, "ID1", IdentifierItem(m));
  item(tTX, "TX", m.Text);
  item(tST, "ST",
       m.LogResult == TDbLogMessage::lrFalse  ? "0"
       : m.LogResult == TDbLogMessage::lrTrue ? "1"
                                              : "");
  item(tET, "ET", m.ErrorText);
  for (const std::string& p : paramLines) {
    size_t eq = p.find('=');
    if (eq == std::string::npos) continue;  // no value part: nothing to write
    AppendItem(line, std::string_view(p).substr(0, eq), std::string_view(p).substr(eq + 1));
  }
  return line;
}

namespace {

inline bool IsQuote(char c) {
  return c == '\'' || c == '"';
}

// Position of c in line from pos on, or npos.
inline size_t FindChar(std::string_view line, char c, size_t pos, size_t end) {
  if (pos >= end) return std::string_view::npos;
  const void* p = std::memchr(line.data() + pos, c, end - pos);
  return p ? static_cast<size_t>(static_cast<const char*>(p) - line.data())
           : std::string_view::npos;
}

// Whether the item that starts at pos (after its blanks) is tagged: holds a "=".
inline bool TaggedItemAt(std::string_view line, size_t pos) {
  while (pos < line.size() && line[pos] == ' ') ++pos;
  size_t tab = FindChar(line, '\t', pos, line.size());
  return FindChar(line, '=', pos, tab == std::string_view::npos ? line.size() : tab) !=
         std::string_view::npos;
}

}  // namespace

// Just after the closing quote of the run that opens at quote; quote itself when the run is
// never closed; or the first TAB inside the run that a tagged item follows.
size_t TLogLineItems::SkipQuoted(size_t quote) const {
  size_t close = FindChar(line_, line_[quote], quote + 1, line_.size());
  if (close == std::string_view::npos) return quote;
  for (size_t tab = FindChar(line_, '\t', quote + 1, close); tab != std::string_view::npos;
       tab = FindChar(line_, '\t', tab + 1, close))
    if (TaggedItemAt(line_, tab + 1)) return tab;
  return close + 1;
}

inline size_t TLogLineItems::ItemEnd(size_t start) {
  const size_t n = line_.size();
  size_t scan = start;
  if (scan < n && IsQuote(line_[scan])) scan = SkipQuoted(scan);
  size_t tab = FindChar(line_, '\t', scan, n);
  if (tab == std::string_view::npos) tab = n;
  // A quote right after the item's first "=" opens a run as well.
  size_t eq = FindChar(line_, '=', scan, tab);
  equalsKnown_ = scan == start;
  equals_ = eq == std::string_view::npos ? eq : eq - start;
  if (eq != std::string_view::npos && eq + 1 < tab && IsQuote(line_[eq + 1])) {
    size_t after = SkipQuoted(eq + 1);
    if (after != eq + 1) {
      tab = FindChar(line_, '\t', after, n);
      if (tab == std::string_view::npos) tab = n;
    }
  }
  return tab;
}

inline bool TLogLineItems::Next(std::string_view& item) {
  const size_t n = line_.size();
  while (pos_ < n) {
    while (pos_ < n && line_[pos_] == ' ') ++pos_;
    const size_t start = pos_;
    const size_t end = ItemEnd(start);
    pos_ = end + 1;
    if (end > start) {
      item = line_.substr(start, end - start);
      return true;
    }
  }
  return false;
}

void SplitLogLineItems(std::string_view line, std::vector<std::string_view>& items) {
  items.clear();
  TLogLineItems cursor(line);
  std::string_view item;
  while (cursor.Next(item)) items.push_back(item);
}

namespace {

// Reads the items that decide the kind of a line into head: the first, and for a line that
// is not tagged the second and third.
TLogLineKind Classify(TLogLineItems& items, std::string_view (&head)[3]) {
  if (!items.Next(head[0])) return TLogLineKind::Skipped;
  if (StartsText(LogHeaderPrefix, head[0])) return TLogLineKind::Header;
  if (items.Equals(head[0]) != std::string_view::npos) return TLogLineKind::Tagged;
  return items.Next(head[1]) && items.Next(head[2]) ? TLogLineKind::Legacy : TLogLineKind::Skipped;
}

}  // namespace

TLogLineKind ClassifyLogLine(std::string_view line) {
  TLogLineItems items(line);
  std::string_view head[3];
  return Classify(items, head);
}

// ---- legacy text reader ----

char TOvOldLogFormatParametersParser::NextChar() {
  if (pos_ >= text_.size()) return '\0';
  return text_[pos_++];
}

template <class Test>
bool TOvOldLogFormatParametersParser::ReadToken(std::string_view separators, bool consumeSeparator,
                                                Test test) {
  token_.clear();
  bool done = false, accepted = false, lastWasSeparator = false;
  do {
    char c = NextChar();
    done = c == '\0' || c == '\r' || c == '\n';
    bool isSep = !done && separators.find(c) != std::string_view::npos;
    lastWasSeparator = isSep;
    if (!done && !isSep && !(c == ' ' && token_.empty())) token_ += c;
    if (isSep || done) accepted = test(token_, done);
  } while (!done && !accepted);
  if (lastWasSeparator && !consumeSeparator && pos_ > 0) --pos_;
  return accepted;
}

void TOvOldLogFormatParametersParser::Read(std::string_view text, TDbLogMessage& m) {
  static constexpr std::pair<const char*, int32_t> kPhrases[] = {{"Orvanta Logging started.", 20},
                                                                 {"Orvanta exiting...", 21},
                                                                 {"Xray acquired", 8},
                                                                 {"Added patient", 4},
                                                                 {"Added Photo", 7},
                                                                 {"Deleted Photo", 12},
                                                                 {"Deleted patient", 6}};
  text_ = text;
  pos_ = 0;
  auto phrase = [&](const std::string& tok, bool&) {
    for (const auto& [p, id] : kPhrases)
      if (SameText(tok, p)) {
        m.FunctionID = id;
        return true;
      }
    return false;
  };
  auto keyword = [](const char* word) {
    return [word](const std::string& tok, bool&) { return SameText(tok, word); };
  };
  auto clinic = [&](const std::string& tok, bool& done) {
    m.ClinicID = ToInt32Or0(Trim(tok));
    done = true;
    return true;
  };
  auto patient = [&](const std::string& tok, bool& done) {
    m.PatID = ExpandPatientID(tok);
    done = true;
    return true;
  };
  auto image = [&](const std::string& tok, bool& done) {
    m.ImgID = ExpandImageID(tok);
    done = true;
    return true;
  };
  if (!ReadToken(":", true, phrase)) return;
  const int32_t f = m.FunctionID;
  if (f != 4 && f != 6 && f != 7 && f != 12) return;
  if (!ReadToken(" ", true, keyword("DentistID:"))) return;
  if (!ReadToken(",", true, clinic)) return;
  if (!ReadToken(" ", true, keyword("PatientID:"))) return;
  if (f == 4 || f == 6) {
    ReadToken("(", false, patient);
    return;
  }
  if (!ReadToken(",", true, patient)) return;
  if (!ReadToken(" ", true, keyword("PhotoID:"))) return;
  ReadToken("(", false, image);
}

// ---- line reader ----

size_t TOvTextCache::SlotOf(std::string_view value) {
  // The length and the first and last eight bytes: cheap, and different enough for texts that
  // differ (a collision only costs a new buffer).
  uint64_t head = 0, tail = 0;
  std::memcpy(&head, value.data(), std::min<size_t>(8, value.size()));
  if (value.size() > 8) std::memcpy(&tail, value.data() + value.size() - 8, 8);
  uint64_t h = (head ^ (tail * 0x9E3779B97F4A7C15u) ^ value.size()) * 0xFF51AFD7ED558CCDu;
  return static_cast<size_t>(h >> 56) % kSlots;
}

void TOvTextCache::Assign(TSharedText& field, std::string_view value) {
  if (field.view() == value) return;
  if (value.empty()) {
    field.clear();
    return;
  }
  TSharedText& slot = slots_[SlotOf(value)];
  if (slot.view() != value) slot = TSharedText(value);
  field = slot;
}

TOvLogLineReader::TOvLogLineReader(const TFunctionCodeMap& codes) : codes_(codes) {}

bool TOvLogLineReader::ReadLine(std::string_view line, TDbLogMessage& message) {
  line = DecodeLogTextView(line, decoded_);
  TLogLineItems items(line);
  std::string_view head[3];
  switch (Classify(items, head)) {
    case TLogLineKind::Tagged:
      ReadTagged(head[0], items, message);
      return true;
    case TLogLineKind::Legacy:
      ReadLegacy(head, message);
      return true;
    default:
      return false;
  }
}

void TOvLogLineReader::ReadTagged(std::string_view first, TLogLineItems& others, TDbLogMessage& m) {
  // Text fields are assigned in place so that values repeated from the previous line keep
  // their buffers; fields that this line does not set are cleared at the end.
  unsigned seen = 0;
  bool seenPat = false, seenImg = false;
  m.LogID = 0;
  m.FunctionID = 0;
  m.ClinicID = 0;
  m.ImgVNum = 0;
  m.LogResult = 0;
  m.Source = 0;
  m.TimeStamp = 0;
  m.ProcID = 0;
  m.PatLink.clear();
  m.ClientName.clear();
  m.LocationName.clear();
  params_.clear();
  std::string_view item = first;
  do {
    const size_t eq = others.Equals(item);
    std::string_view tag = item.substr(0, eq);
    std::string_view value =
        eq == std::string_view::npos ? std::string_view() : item.substr(eq + 1);
    Tag t = TagOf(tag);
    // A tag's first item counts: a later one cannot override the field.
    if (t != tNone && (seen & Bit(t))) t = tNone;
    seen |= Bit(t);
    switch (t) {
      case tTS:
        ParseLogDateTime(value, m.TimeStamp);
        break;
      case tVS:
        texts_.Assign(m.Version, value);
        break;
      case tCN:
        texts_.Assign(m.ComputerName, value);
        break;
      case tUN:
        texts_.Assign(m.UserName, value);
        break;
      case tLN:
        texts_.Assign(m.LinkUser, value);
        break;
      case tTX:
        texts_.Assign(m.Text, value);
        break;
      case tET:
        texts_.Assign(m.ErrorText, value);
        break;
      case tPI: {
        uint32_t v;
        m.ProcID = TryStrToUInt32(value, v) ? v : 0;
        break;
      }
      case tSRC:
        m.Source = ToInt32Or0(value);
        break;
      case tOP:
        codes_.Lookup(value, m.FunctionID);
        break;
      case tST:
        if (value == "1")
          m.LogResult = TDbLogMessage::lrTrue;
        else if (value == "0")
          m.LogResult = TDbLogMessage::lrFalse;
        break;
      case tID1: {
        size_t c1 = value.find(':');
        if (c1 == std::string_view::npos) {
          m.ClinicID = ToInt32Or0(value);
          break;
        }
        m.ClinicID = ToInt32Or0(value.substr(0, c1));
        std::string_view rest = value.substr(c1 + 1);
        size_t c2 = rest.find(':');
        std::string_view pat = c2 == std::string_view::npos ? rest : rest.substr(0, c2);
        if (!pat.empty()) {
          ExpandIDTo(expanded_, ReadIdentifier(pat, identifier_), kPatientIDWidth);
          texts_.Assign(m.PatID, expanded_);
          seenPat = true;
        }
        if (c2 != std::string_view::npos && c2 + 1 < rest.size()) {
          ExpandIDTo(expanded_, ReadIdentifier(rest.substr(c2 + 1), identifier_), kImageIDWidth);
          texts_.Assign(m.ImgID, expanded_);
          seenImg = true;
        }
        break;
      }
      case tNone:
        if (!params_.empty()) params_ += "\r\n";
        params_ += item;
        break;
    }
  } while (others.Next(item));
  if (!(seen & Bit(tVS))) m.Version.clear();
  if (!(seen & Bit(tCN))) m.ComputerName.clear();
  if (!(seen & Bit(tUN))) m.UserName.clear();
  if (!(seen & Bit(tLN))) m.LinkUser.clear();
  if (!(seen & Bit(tTX))) m.Text.clear();
  if (!(seen & Bit(tET))) m.ErrorText.clear();
  if (!seenPat) m.PatID.clear();
  if (!seenImg) m.ImgID.clear();
  texts_.Assign(m.Parameters, params_);
}

void TOvLogLineReader::ReadLegacy(const std::string_view (&items)[3], TDbLogMessage& m) {
  m.Clear();
  ParseLogDateTime(items[0], m.TimeStamp);
  m.Version = items[1];
  parser_.Read(items[2], m);
}

// ---- file names ----

std::string ExpandFileNameFormat(std::string_view pattern, const TDbLogMessage& m,
                                 std::string_view caption, TDateTime today) {
  int year, month, day;
  DecodeDate(today, year, month, day);
  std::string result, block, name;
  bool inVar = false, escape = false, inBlock = false, blockHasValue = false;
  auto resolve = [&](const std::string& var) -> std::string {
    if (SameText(var, "Caption")) return std::string(caption);
    if (SameText(var, "COMPUTERNAME")) return m.ComputerName.str();
    if (SameText(var, "USERNAME")) return m.UserName.str();
    if (SameText(var, "CLIENTNAME")) return m.ClientName.str();
    if (SameText(var, "Year")) return std::to_string(year);
    if (SameText(var, "Month")) return Format("%0.2d", {month});
    if (SameText(var, "Day")) return Format("%0.2d", {day});
    const char* env = std::getenv(var.c_str());
    if (!env || !*env) throw EKrnError(Format("Variable \"%s\" not found", {var}));
    return env;
  };
  auto literal = [&](char c) { (inBlock ? block : result) += c; };
  for (size_t i = 0; i < pattern.size(); ++i) {
    char c = pattern[i];
    int p = static_cast<int>(i) + 1;
    if (inVar) {
      if (c == '%') {
        inVar = false;
        std::string value = resolve(name);
        if (!value.empty()) {
          if (inBlock) {
            block += value;
            blockHasValue = true;
          } else {
            result += value;
          }
        }
      } else {
        name += c;
      }
    } else if (escape) {
      literal(c);
      escape = false;
    } else if (c == '%') {
      inVar = true;
      name.clear();
    } else if (c == '[') {
      if (inBlock)
        throw EKrnError(Format("Unexpected optional block start '[' (position: %d)", {p}));
      inBlock = true;
      block.clear();
      blockHasValue = false;
    } else if (c == '\\') {
      escape = true;
    } else if (c == ']') {
      if (!inBlock)
        throw EKrnError(Format("Unexpected optional block end ']' (position: %d)", {p}));
      if (!block.empty() && blockHasValue) result += block;
      inBlock = false;
    } else {
      literal(c);
    }
  }
  return result;
}

namespace {

// Dots at the start (a hidden file, which the folder's index does not read) become "_".
std::string VisibleFileName(std::string name) {
  for (size_t i = 0; i < name.size() && name[i] == '.'; ++i) name[i] = '_';
  return name;
}

}  // namespace

std::string FileNameSafeText(std::string_view text) {
  std::string name = MakeFileNameSafe(text);
  for (char& c : name)
    if (static_cast<unsigned char>(c) < 0x20) c = '_';
  return name;
}

namespace {

std::string ExpandNamingPattern(std::string_view pattern, const TDbLogMessage& m,
                                std::string_view caption, TDateTime today) {
  try {
    return ExpandFileNameFormat(pattern, m, caption, today);
  } catch (const EKrnError& e) {
    RaiseError(Format("Error expanding Orvanta log filename format (%s): ", {pattern}) + e.what());
  }
}

}  // namespace

void CheckFileNameFormat(std::string_view pattern) {
  // The message's own variables always resolve; the rest does not depend on the message.
  ExpandNamingPattern(pattern, TDbLogMessage(), "", Date());
}

std::string LogFileNameOf(std::string_view pattern, const TDbLogMessage& m,
                          std::string_view caption, TDateTime today) {
  std::string name = FileNameSafeText(ExpandNamingPattern(pattern, m, caption, today));
  // "." and ".." name no file: they take the fallback like an empty expansion.
  if (!name.empty() && name != "." && name != "..") return VisibleFileName(std::move(name));
  int year, month, day;
  DecodeDate(m.TimeStamp, year, month, day);
  // Made file-name-safe too: a computer name must not lead outside the folder.
  return VisibleFileName(
      FileNameSafeText(Format("[%s] %d-%0.2d.log", {m.ComputerName.view(), year, month})));
}

bool TryStrToUInt32(std::string_view text, uint32_t& value) {
  if (text.empty() || text.size() > 10) return false;
  uint64_t v = 0;
  for (char c : text) {
    if (!Digit(c)) return false;
    v = v * 10 + static_cast<unsigned>(c - '0');
  }
  if (v > 0xFFFFFFFFull) return false;
  value = static_cast<uint32_t>(v);
  return true;
}
