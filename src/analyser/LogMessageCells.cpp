#include "analyser/LogMessageCells.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <unordered_map>

#include "core/KrnFormat.h"
#include "core/KrnText.h"

namespace {

constexpr double kMSecsPerDay = 86400000.0;
constexpr double kOneMillisecond = 1.0 / kMSecsPerDay;

template <class T>
int CompareValues(T a, T b) {
  return a < b ? -1 : (a > b ? 1 : 0);
}

int CompareTimeStamps(TDateTime a, TDateTime b) {
  if (std::fabs(a - b) < kOneMillisecond) return 0;
  return a < b ? -1 : 1;
}

// The field of a column that compares as plain text; nullptr for every other column.
using TTextField = TSharedText TDbLogMessage::*;
TTextField PlainTextField(int tag) {
  switch (tag) {
    case lcText:
      return &TDbLogMessage::Text;
    case lcParameters:
      return &TDbLogMessage::Parameters;
    case lcErrorText:
      return &TDbLogMessage::ErrorText;
    case lcVersion:
      return &TDbLogMessage::Version;
    case lcUserName:
      return &TDbLogMessage::UserName;
    case lcLinkUser:
      return &TDbLogMessage::LinkUser;
    case lcComputerName:
      return &TDbLogMessage::ComputerName;
    case lcClientName:
      return &TDbLogMessage::ClientName;
    case lcLocationName:
      return &TDbLogMessage::LocationName;
    default:
      return nullptr;
  }
}

int CompareColumn(const TDbLogMessage& a, const TDbLogMessage& b, int tag, bool patientLinkMode) {
  switch (tag) {
    case lcFunctionID:
      return CompareValues(a.FunctionID, b.FunctionID);
    case lcClinicID:
      return CompareValues(a.ClinicID, b.ClinicID);
    case lcPatID:
      if (patientLinkMode) return CompareStr(a.PatLink, b.PatLink);
      return CompareStr(ExpandPatientID(a.PatID), ExpandPatientID(b.PatID));
    case lcImgID:
      if (a.ImgVNum != 0 || b.ImgVNum != 0) return CompareValues(a.ImgVNum, b.ImgVNum);
      return CompareStr(ExpandImageID(a.ImgID), ExpandImageID(b.ImgID));
    case lcLogResult:
      return CompareValues(a.LogResult, b.LogResult);
    case lcSource:
      return CompareValues(a.Source, b.Source);
    case lcTimeStamp:
      return CompareTimeStamps(a.TimeStamp, b.TimeStamp);
    case lcProcID:
      return CompareValues(a.ProcID, b.ProcID);
    default:
      if (TTextField f = PlainTextField(tag)) return CompareStr(a.*f, b.*f);
      return 0;
  }
}

// ---------------------------------------------------------------- sort keys

// Time stamps in the sort keys are whole milliseconds, rounded to the nearest. "Less than one
// millisecond apart counts as equal" is no equivalence relation (a~b and b~c while a<c), and
// a sort needs one; for stamps on whole milliseconds, which is what the sources hold, both
// orders are the same.
int64_t TimeKey(TDateTime t) {
  double ms = t * kMSecsPerDay;
  if (std::isnan(ms)) return 0;
  if (ms >= 9e18) return std::numeric_limits<int64_t>::max();
  if (ms <= -9e18) return std::numeric_limits<int64_t>::min();
  return std::llround(ms);
}

struct TRowKey {
  int64_t Major;  // the column's value, or the rank of its text
  int64_t Time;   // the tie-break
  uint32_t Pos;   // position before the sort: keeps equal rows in their order
};

// Rank of every row's text: ascending in byte order of the texts' sort forms (`toSortForm`,
// e.g. the expanded identifier), equal forms sharing a rank. Each distinct text is converted
// once, so the cost is one hash look-up per row plus a sort of the distinct texts.
template <class GetText, class ToSortForm>
std::vector<uint32_t> RankTexts(const std::vector<TDbLogMessage*>& rows, GetText getText,
                                ToSortForm toSortForm) {
  std::vector<uint32_t> ids(rows.size());
  std::vector<std::string_view> distinct;
  std::unordered_map<std::string_view, uint32_t> idOf;
  std::string_view prev;
  uint32_t prevId = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    std::string_view s = getText(*rows[i]);
    // Neighbouring rows often hold the same text (one computer, one user, one session).
    if (i > 0 && s == prev) {
      ids[i] = prevId;
      continue;
    }
    auto [it, inserted] = idOf.try_emplace(s, static_cast<uint32_t>(distinct.size()));
    if (inserted) distinct.push_back(s);
    ids[i] = prevId = it->second;
    prev = s;
  }

  std::vector<std::string> forms;
  forms.reserve(distinct.size());
  for (std::string_view s : distinct) forms.push_back(toSortForm(s));
  std::vector<uint32_t> order(distinct.size());
  std::iota(order.begin(), order.end(), 0u);
  std::sort(order.begin(), order.end(),
            [&](uint32_t x, uint32_t y) { return CompareStr(forms[x], forms[y]) < 0; });
  std::vector<uint32_t> rank(distinct.size());
  for (size_t k = 0; k < order.size(); ++k) {
    rank[order[k]] = k == 0 ? 0 : rank[order[k - 1]] + (forms[order[k]] != forms[order[k - 1]]);
  }

  for (uint32_t& id : ids) id = rank[id];
  return ids;
}

std::string AsIs(std::string_view s) {
  return std::string(s);
}

// The major key of every row for a column; the keys order rows as CompareColumn does.
std::vector<int64_t> MajorKeys(const std::vector<TDbLogMessage*>& rows, int tag,
                               bool patientLinkMode) {
  std::vector<int64_t> keys(rows.size(), 0);
  auto fill = [&](auto value) {
    for (size_t i = 0; i < rows.size(); ++i) keys[i] = value(*rows[i]);
  };
  auto fillRanks = [&](const std::vector<uint32_t>& ranks) {
    std::copy(ranks.begin(), ranks.end(), keys.begin());
  };
  switch (tag) {
    case lcFunctionID:
      fill([](const TDbLogMessage& m) { return int64_t{m.FunctionID}; });
      break;
    case lcClinicID:
      fill([](const TDbLogMessage& m) { return int64_t{m.ClinicID}; });
      break;
    case lcPatID:
      if (patientLinkMode) {
        fillRanks(RankTexts(
            rows, [](const TDbLogMessage& m) { return m.PatLink.view(); }, AsIs));
      } else {
        fillRanks(RankTexts(
            rows, [](const TDbLogMessage& m) { return m.PatID.view(); }, ExpandPatientID));
      }
      break;
    case lcImgID: {
      // A version number, when there is one, decides alone; rows without one compare by their
      // expanded image identifiers and, as a group, sit where version number 0 would.
      std::vector<uint32_t> ranks = RankTexts(
          rows, [](const TDbLogMessage& m) { return m.ImgID.view(); }, ExpandImageID);
      for (size_t i = 0; i < rows.size(); ++i) {
        int32_t v = rows[i]->ImgVNum;
        keys[i] = v != 0 ? int64_t{v} * (int64_t{1} << 32) : int64_t{ranks[i]};
      }
      break;
    }
    case lcLogResult:
      fill([](const TDbLogMessage& m) { return int64_t{m.LogResult}; });
      break;
    case lcSource:
      fill([](const TDbLogMessage& m) { return int64_t{m.Source}; });
      break;
    case lcTimeStamp:
      fill([](const TDbLogMessage& m) { return TimeKey(m.TimeStamp); });
      break;
    case lcProcID:
      fill([](const TDbLogMessage& m) { return int64_t{m.ProcID}; });
      break;
    default:
      if (TTextField f = PlainTextField(tag)) {
        fillRanks(RankTexts(
            rows, [f](const TDbLogMessage& m) { return (m.*f).view(); }, AsIs));
      }
      break;
  }
  return keys;
}

}  // namespace

std::string LogCellText(const TDbLogMessage& m, int tag, bool patientLinkMode,
                        const TFormatSettings& fs) {
  switch (tag) {
    case lcFunctionID:
      return LogFunctionText(m.FunctionID);
    case lcClinicID:
      return m.ClinicID == 0 ? std::string() : std::to_string(m.ClinicID);
    case lcPatID:
      return patientLinkMode ? m.PatLink.str() : CompactID(m.PatID);
    case lcImgID:
      return m.ImgVNum != 0 ? Format("v%d", {m.ImgVNum}) : CompactID(m.ImgID);
    case lcLogResult:
      switch (m.LogResult) {
        case TDbLogMessage::lrFalse:
          return "false";
        case TDbLogMessage::lrTrue:
          return "true";
        default:
          return std::string();
      }
    case lcSource:
      return std::to_string(m.Source);
    case lcTimeStamp:
      return DateTimeToStr(m.TimeStamp, fs);
    case lcProcID:
      return std::to_string(m.ProcID);
    default:
      if (TTextField f = PlainTextField(tag)) return (m.*f).str();
      return std::string();
  }
}

int CompareLogMessages(const TDbLogMessage& a, const TDbLogMessage& b, int tag,
                       bool patientLinkMode) {
  if (tag == kNoLogColumn) return 0;
  int r = CompareColumn(a, b, tag, patientLinkMode);
  if (r == 0 && tag != lcTimeStamp) r = CompareTimeStamps(a.TimeStamp, b.TimeStamp);
  return r;
}

void SortLogMessages(std::vector<TDbLogMessage*>& rows, int tag, bool patientLinkMode,
                     bool descending) {
  if (tag == kNoLogColumn || rows.size() < 2) return;
  std::vector<int64_t> major = MajorKeys(rows, tag, patientLinkMode);
  std::vector<TRowKey> keys(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    keys[i] = {major[i], tag == lcTimeStamp ? 0 : TimeKey(rows[i]->TimeStamp),
               static_cast<uint32_t>(i)};
  }
  major = {};
  // The position as the last key makes the order total, so the unstable sort is stable.
  if (descending) {
    std::sort(keys.begin(), keys.end(), [](const TRowKey& a, const TRowKey& b) {
      if (a.Major != b.Major) return a.Major > b.Major;
      if (a.Time != b.Time) return a.Time > b.Time;
      return a.Pos < b.Pos;
    });
  } else {
    std::sort(keys.begin(), keys.end(), [](const TRowKey& a, const TRowKey& b) {
      if (a.Major != b.Major) return a.Major < b.Major;
      if (a.Time != b.Time) return a.Time < b.Time;
      return a.Pos < b.Pos;
    });
  }
  std::vector<TDbLogMessage*> sorted(rows.size());
  for (size_t i = 0; i < keys.size(); ++i) sorted[i] = rows[keys[i].Pos];
  rows.swap(sorted);
}

bool MatchesTextFilter(const TDbLogMessage& m, std::string_view filterFolded,
                       bool patientLinkMode) {
  if (filterFolded.empty()) return true;
  char procID[16];
  char* end = std::to_chars(procID, procID + sizeof procID, m.ProcID).ptr;
  const TSharedText& patient = patientLinkMode ? m.PatLink : m.PatID;
  return ContainsFolded(std::string_view(procID, static_cast<size_t>(end - procID)),
                        filterFolded) ||
         ContainsFolded(m.ComputerName, filterFolded) || ContainsFolded(patient, filterFolded) ||
         ContainsFolded(m.UserName, filterFolded) || ContainsFolded(m.ClientName, filterFolded) ||
         ContainsFolded(m.Version, filterFolded);
}
