#include "analyser/list/LogMessageSort.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "analyser/list/LogMessageCells.h"
#include "core/KrnText.h"

namespace {

// Texts one after the other in one buffer: compact, so that looking at them stays in cache.
class TTextArena {
 public:
  void Add(std::string_view s) {
    bytes_ += s;
    start_.push_back(bytes_.size());
  }
  size_t Count() const { return start_.size() - 1; }
  std::string_view operator[](size_t i) const {
    return std::string_view(bytes_).substr(start_[i], start_[i + 1] - start_[i]);
  }

 private:
  std::string bytes_;
  std::vector<size_t> start_{0};
};

// Numbers for distinct texts, in the order they are first met: a hash table with linear
// probing over copies of the texts.
class TTextIds {
 public:
  uint32_t IdOf(std::string_view s) {
    if ((hashes_.size() + 1) * 2 > slots_.size()) Grow();
    size_t h = std::hash<std::string_view>{}(s);
    for (size_t i = h & mask_;; i = (i + 1) & mask_) {
      uint32_t slot = slots_[i];
      if (slot == 0) {
        texts_.Add(s);
        hashes_.push_back(h);
        slots_[i] = static_cast<uint32_t>(hashes_.size());
        return static_cast<uint32_t>(hashes_.size() - 1);
      }
      if (hashes_[slot - 1] == h && texts_[slot - 1] == s) return slot - 1;
    }
  }
  const TTextArena& Texts() const { return texts_; }

 private:
  void Grow() {
    slots_.assign(std::max<size_t>(64, slots_.size() * 2), 0);  // slot: id + 1, 0 is free
    mask_ = slots_.size() - 1;
    for (size_t id = 0; id < hashes_.size(); ++id) {
      size_t i = hashes_[id] & mask_;
      while (slots_[i] != 0) i = (i + 1) & mask_;
      slots_[i] = static_cast<uint32_t>(id + 1);
    }
  }

  std::vector<uint32_t> slots_;
  TTextArena texts_;
  std::vector<size_t> hashes_;
  size_t mask_ = 0;
};

// Turns the text numbers of the rows into ranks: ascending in byte order of the texts' sort
// forms (the expanded identifier, or the text itself when toSortForm is nullptr), equal forms
// sharing a rank. Each distinct text is converted once; the distinct forms are sorted by an
// integer prefix taken after the part that all of them share, so few comparisons have to look
// at the bytes.
void RankTexts(const TTextIds& distinct, TLogSortForm toSortForm, std::vector<uint32_t>& ids) {
  const size_t k = distinct.Texts().Count();
  TTextArena converted;
  if (toSortForm) {
    for (size_t id = 0; id < k; ++id) converted.Add(toSortForm(distinct.Texts()[id]));
  }
  const TTextArena& forms = toSortForm ? converted : distinct.Texts();
  auto form = [&](uint32_t id) { return forms[id]; };

  size_t shared = k > 0 ? form(0).size() : 0;
  for (uint32_t id = 1; id < k && shared > 0; ++id) {
    std::string_view a = form(0), b = form(id);
    size_t n = std::min({shared, a.size(), b.size()});
    shared =
        static_cast<size_t>(std::mismatch(a.begin(), a.begin() + n, b.begin()).first - a.begin());
  }
  struct TPrefixed {
    uint64_t Prefix;  // 8 bytes after the shared part, big-endian, zero-padded
    uint32_t Id;
  };
  std::vector<TPrefixed> sorted(k);
  for (uint32_t id = 0; id < k; ++id) {
    std::string_view f = form(id);
    uint64_t p = 0;
    for (size_t j = 0; j < 8; ++j) {
      p = (p << 8) | (shared + j < f.size() ? static_cast<unsigned char>(f[shared + j]) : 0u);
    }
    sorted[id] = {p, id};
  }
  std::sort(sorted.begin(), sorted.end(), [&](const TPrefixed& a, const TPrefixed& b) {
    if (a.Prefix != b.Prefix) return a.Prefix < b.Prefix;
    return CompareStr(form(a.Id), form(b.Id)) < 0;
  });

  std::vector<uint32_t> rank(k);
  for (size_t j = 0; j < k; ++j) {
    bool same = j > 0 && sorted[j].Prefix == sorted[j - 1].Prefix &&
                form(sorted[j].Id) == form(sorted[j - 1].Id);
    rank[sorted[j].Id] = j == 0 ? 0 : rank[sorted[j - 1].Id] + (same ? 0 : 1);
  }
  for (uint32_t& id : ids) id = rank[id];
}

constexpr size_t kPrefetchDistance = 16;

inline void Prefetch(const void* p) {
#if defined(__GNUC__)
  __builtin_prefetch(p);
#else
  (void)p;
#endif
}

// The keys of every row, read in one pass over the records: `major` orders the rows as the
// column does, `time` breaks its ties.
void BuildKeys(const std::vector<TDbLogMessage*>& rows, int tag, bool patientLinkMode,
               std::vector<int64_t>& major, std::vector<int64_t>& time) {
  const size_t n = rows.size();
  major.assign(n, 0);
  time.assign(n, 0);
  const TLogColumnInfo* column = FindLogColumn(tag);
  const auto number = column ? column->Cells.SortNumber : nullptr;
  const TLogSortText sortText =
      column && column->Cells.SortText ? column->Cells.SortText(patientLinkMode) : TLogSortText{};
  const TLogTextField textField = sortText.Field;
  std::vector<uint32_t> textIds(textField ? n : 0);
  TTextIds distinct;

  for (size_t i = 0; i < n; ++i) {
    // The records lie apart in memory and the loop does little with each: fetch ahead.
    if (i + kPrefetchDistance < n) Prefetch(rows[i + kPrefetchDistance]);
    if (textField && i + kPrefetchDistance / 2 < n) {
      Prefetch((rows[i + kPrefetchDistance / 2]->*textField).data());
    }
    const TDbLogMessage& m = *rows[i];
    if (tag != lcTimeStamp) time[i] = LogTimeKey(m.TimeStamp);
    if (textField) {
      std::string_view text = (m.*textField).view();
      // Neighbouring rows often share one text buffer (a reader keeps a repeated value's).
      bool same = i > 0 && text.data() == (rows[i - 1]->*textField).data() &&
                  text.size() == (rows[i - 1]->*textField).size();
      textIds[i] = same ? textIds[i - 1] : distinct.IdOf(text);
    }
    if (number) major[i] = number(m);
  }
  if (!textField) return;

  std::vector<uint32_t>& ranks = textIds;
  RankTexts(distinct, sortText.Form, ranks);
  if (!number) {
    std::copy(ranks.begin(), ranks.end(), major.begin());
    return;
  }
  // A number, where a row has one, decides alone; so the rows without one sit together where
  // 0 would, ordered by their texts.
  int64_t rankCount = 0;
  for (uint32_t r : ranks) rankCount = std::max<int64_t>(rankCount, int64_t{r} + 1);
  for (size_t i = 0; i < n; ++i) {
    int64_t v = major[i];
    major[i] = v < 0 ? v : (v == 0 ? int64_t{ranks[i]} : rankCount - 1 + v);
  }
}

struct TPackedKey {
  uint64_t Key;
  uint32_t Pos;  // position before the sort
};

// Stable LSD radix sort on the low `bytes` bytes of the keys; a byte that is the same in every
// key costs no pass.
void RadixSort(std::vector<TPackedKey>& items, int bytes) {
  const size_t n = items.size();
  std::vector<std::array<size_t, 256>> counts(static_cast<size_t>(bytes));
  for (auto& c : counts) c.fill(0);
  for (const TPackedKey& item : items) {
    for (int b = 0; b < bytes; ++b) ++counts[static_cast<size_t>(b)][(item.Key >> (8 * b)) & 0xFF];
  }
  std::vector<TPackedKey> buffer(n);
  for (int b = 0; b < bytes; ++b) {
    std::array<size_t, 256>& c = counts[static_cast<size_t>(b)];
    if (std::find(c.begin(), c.end(), n) != c.end()) continue;
    size_t offset = 0;
    for (size_t& slot : c) offset += std::exchange(slot, offset);
    for (const TPackedKey& item : items) buffer[c[(item.Key >> (8 * b)) & 0xFF]++] = item;
    items.swap(buffer);
  }
}

int BitWidth(const std::vector<int64_t>& values, int64_t& low) {
  auto [lo, hi] = std::minmax_element(values.begin(), values.end());
  low = *lo;
  return static_cast<int>(std::bit_width(static_cast<uint64_t>(*hi) - static_cast<uint64_t>(*lo)));
}

}  // namespace

void SortLogMessages(std::vector<TDbLogMessage*>& rows, int tag, bool patientLinkMode,
                     bool descending) {
  const size_t n = rows.size();
  if (tag == kNoLogColumn || n < 2) return;
  std::vector<int64_t> major, time;
  BuildKeys(rows, tag, patientLinkMode, major, time);

  std::vector<TDbLogMessage*> sorted(n);
  int64_t majorLow, timeLow;
  const int majorBits = BitWidth(major, majorLow);
  const int timeBits = BitWidth(time, timeLow);
  if (majorBits + timeBits <= 64) {
    // Both keys fit into one 64-bit number: radix sort, stable by nature. Descending inverts
    // the key, so equal rows still keep their order.
    const int bits = majorBits + timeBits;
    const uint64_t mask = bits == 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1;
    std::vector<TPackedKey> items(n);
    for (size_t i = 0; i < n; ++i) {
      uint64_t key = static_cast<uint64_t>(time[i]) - static_cast<uint64_t>(timeLow);
      if (majorBits > 0) {
        key |= (static_cast<uint64_t>(major[i]) - static_cast<uint64_t>(majorLow)) << timeBits;
      }
      items[i] = {descending ? key ^ mask : key, static_cast<uint32_t>(i)};
    }
    major = {};
    time = {};
    RadixSort(items, (bits + 7) / 8);
    for (size_t i = 0; i < n; ++i) sorted[i] = rows[items[i].Pos];
  } else {
    // Wide ranges (time stamps 0 and today beside full 32-bit numbers): compare the keys.
    struct TKeys {
      int64_t Major, Time;
      uint32_t Pos;
    };
    std::vector<TKeys> items(n);
    for (size_t i = 0; i < n; ++i) items[i] = {major[i], time[i], static_cast<uint32_t>(i)};
    // The position as the last key makes the order total, so the unstable sort is stable.
    std::sort(items.begin(), items.end(), [descending](const TKeys& a, const TKeys& b) {
      if (a.Major != b.Major) return descending ? a.Major > b.Major : a.Major < b.Major;
      if (a.Time != b.Time) return descending ? a.Time > b.Time : a.Time < b.Time;
      return a.Pos < b.Pos;
    });
    for (size_t i = 0; i < n; ++i) sorted[i] = rows[items[i].Pos];
  }
  rows.swap(sorted);
}

int CompareLogMessagesSorted(const TDbLogMessage& a, const TDbLogMessage& b, int tag,
                             bool patientLinkMode) {
  if (tag == kNoLogColumn) return 0;
  if (tag != lcTimeStamp)
    if (int c = CompareLogColumn(a, b, tag, patientLinkMode)) return c;
  const int64_t ta = LogTimeKey(a.TimeStamp), tb = LogTimeKey(b.TimeStamp);
  return ta < tb ? -1 : ta > tb ? 1 : 0;
}
