/*
 * Records, per operation, which database permissions a login lacks, and turns that into an error
 * or a sentence. LogRightsOf fills the lists from the needs that the caller's held test rejects.
 * Require raises for one operation's list. LogRightsText phrases all three operations for a
 * connection test.
 */
#include "logmodel/LogRights.h"

#include <utility>
#include <vector>

#include "core/KrnError.h"

namespace {

// "a", "a and b", "a, b and c".
std::string Listed(const std::vector<std::string>& items) {
  std::string text;
  for (size_t i = 0; i < items.size(); ++i) {
    // " and " precedes the last item and ", " the others: {"a","b","c"} gives "a, b and c", one
    // item gives "a", none gives "".
    if (i > 0) text += i + 1 == items.size() ? " and " : ", ";
    text += items[i];
  }
  return text;
}

}  // namespace

const std::string& TLogRights::Missing(TLogOperation op) const {
  switch (op) {
    case TLogOperation::Read:
      return MissingRead;
    case TLogOperation::Write:
      return MissingWrite;
    case TLogOperation::Delete:
      return MissingDelete;
  }
  // Reached only for a value outside the enumeration, which falls back to the read list.
  return MissingRead;
}

std::string& TLogRights::Missing(TLogOperation op) {
  // Reuses the const switch; the cast is sound because *this is non-const here.
  return const_cast<std::string&>(std::as_const(*this).Missing(op));
}

void TLogRights::Require(TLogOperation op) const {
  const std::string& missing = Missing(op);
  if (!missing.empty()) RaiseError(SMissingPermissions + missing);
}

TLogRights LogRightsOf(const std::vector<TLogRightNeed>& needs,
                       const std::function<bool(const TLogRightNeed&)>& held) {
  TLogRights rights;
  for (const TLogRightNeed& need : needs) {
    if (held(need)) continue;
    std::string& list = rights.Missing(need.Operation);
    // Items join with a bare comma: two missing write needs give "EXECUTE ON X,SELECT ON Y".
    if (!list.empty()) list += ",";
    list += std::string(need.Permission) + " ON " + need.Object;
  }
  return rights;
}

std::string LogRightsText(const TLogRights& rights) {
  const std::pair<const char*, TLogOperation> operations[] = {{"read", TLogOperation::Read},
                                                              {"write", TLogOperation::Write},
                                                              {"delete", TLogOperation::Delete}};
  std::vector<std::string> may, needs;
  for (const auto& [verb, op] : operations) {
    const std::string& missing = rights.Missing(op);
    if (missing.empty())
      may.push_back(verb);
    else
      needs.push_back("to " + std::string(verb) + " them it needs " + missing);
  }
  // With no operation allowed, the sentence says the login may not read; the needs clause still
  // lists what each operation lacks.
  std::string text = may.empty() ? std::string("The login may not read log messages")
                                 : "The login may " + Listed(may) + " log messages";
  if (!needs.empty()) text += "; " + Listed(needs);
  return text + ".";
}
