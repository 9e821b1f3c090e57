/*
 * Keeps entries as string-object pairs in one vector. When Sorted is on, AddObject places each
 * entry using the binary search Find, whose comparison follows CaseSensitive, and Duplicates
 * decides what happens to an equal string. Index access goes through Checked, which raises a
 * list-index error. Owned objects are deleted on Delete, on Clear and on destruction.
 */
#pragma once
// TObjStringList: a string list whose entries may carry an object, optionally owned,
// with the sorted, case-insensitive and duplicate rules of a classic string list.

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/KrnError.h"
#include "core/KrnText.h"

enum class TDuplicates { dupIgnore, dupAccept, dupError };

inline constexpr const char* SDuplicateString = "String list does not allow duplicates";
inline constexpr const char* SListIndexError = "List index out of bounds (%d)";

[[noreturn]] void RaiseListIndexError(int index);

template <class T>
class TObjStringList {
 public:
  explicit TObjStringList(bool ownsObjects = false) : ownsObjects_(ownsObjects) {}
  TObjStringList(const TObjStringList&) = delete;
  TObjStringList& operator=(const TObjStringList&) = delete;
  ~TObjStringList() { Clear(); }

  bool OwnsObjects() const { return ownsObjects_; }
  bool Sorted() const { return sorted_; }
  // Switching sorting on sorts the entries once; switching it off keeps their current order.
  void SetSorted(bool on) {
    if (on && !sorted_) SortEntries();
    sorted_ = on;
  }
  bool CaseSensitive() const { return caseSensitive_; }
  void SetCaseSensitive(bool on) {
    // A sorted list is re-sorted because the order depends on the comparison.
    caseSensitive_ = on;
    if (sorted_) SortEntries();
  }
  TDuplicates Duplicates() const { return duplicates_; }
  void SetDuplicates(TDuplicates d) { duplicates_ = d; }

  int Count() const { return static_cast<int>(items_.size()); }
  const std::string& Strings(int i) const { return items_[Checked(i)].first; }
  T* Objects(int i) const { return items_[Checked(i)].second; }

  // Appends (or, when sorted, inserts in order) and returns the entry's index.
  int AddObject(std::string s, T* obj) {
    int index = Count();
    if (sorted_) {
      if (Find(s, index)) {
        // On a sorted list, an equal string returns the existing entry's index under dupIgnore,
        // raises under dupError, and under dupAccept is inserted before the first of its equals;
        // an unsorted list appends every string.
        if (duplicates_ == TDuplicates::dupIgnore) return index;
        if (duplicates_ == TDuplicates::dupError) RaiseError(SDuplicateString);
      }
    }
    items_.insert(items_.begin() + index, {std::move(s), obj});
    return index;
  }
  int Add(std::string s) { return AddObject(std::move(s), nullptr); }

  // Binary search of a sorted list: true and the index when found, else the insert position.
  bool Find(std::string_view s, int& index) const {
    // Only meaningful on a sorted list. Example with dupAccept over a, b, b, c, looking for b: the
    // search keeps moving left past each match and ends at index 1, the first b. Without dupAccept
    // it stops at the first match it meets, here also index 1.
    int lo = 0, hi = Count() - 1;
    bool found = false;
    while (lo <= hi) {
      int mid = (lo + hi) / 2;
      int c = Compare(items_[mid].first, s);
      if (c < 0) {
        lo = mid + 1;
      } else {
        hi = mid - 1;
        if (c == 0) {
          found = true;
          if (duplicates_ != TDuplicates::dupAccept) lo = mid;
        }
      }
    }
    index = lo;
    return found;
  }

  int IndexOf(std::string_view s) const {
    if (sorted_) {
      int i;
      return Find(s, i) ? i : -1;
    }
    for (int i = 0; i < Count(); ++i)
      if (Compare(items_[i].first, s) == 0) return i;
    return -1;
  }

  void Delete(int i) {
    Checked(i);
    T* obj = items_[i].second;
    items_.erase(items_.begin() + i);
    // The entry leaves the list before its object is deleted.
    if (ownsObjects_) delete obj;
  }

  void Clear() {
    // Swapping first leaves the list empty while the owned objects are deleted, and the destructor
    // does the same through this call.
    std::vector<std::pair<std::string, T*>> old;
    old.swap(items_);
    if (ownsObjects_)
      for (auto& e : old) delete e.second;
  }

  int Compare(std::string_view a, std::string_view b) const {
    return caseSensitive_ ? CompareStr(a, b) : CompareText(a, b);
  }

 private:
  int Checked(int i) const {
    if (i < 0 || i >= Count()) RaiseListIndexError(i);
    return i;
  }
  void SortEntries() {
    std::stable_sort(items_.begin(), items_.end(),
                     [this](const auto& a, const auto& b) { return Compare(a.first, b.first) < 0; });
  }

  bool ownsObjects_;
  bool sorted_ = false;
  bool caseSensitive_ = false;
  TDuplicates duplicates_ = TDuplicates::dupIgnore;
  std::vector<std::pair<std::string, T*>> items_;
};
