#pragma once
// What a database login may do with the log, operation by operation. Reading needs only what
// reading uses (the log's view and the version table); writing and deleting are asked for when
// they are done, so that a viewer's login need not be allowed to change the audit log.

#include <functional>
#include <string>
#include <vector>

inline constexpr const char* SMissingPermissions = "Missing database permissions: ";

enum class TLogOperation { Read, Write, Delete };

struct TLogRights {
  // What each operation lacks: "PERMISSION ON object" items separated by ","; empty when the
  // login holds everything the operation needs.
  std::string MissingRead, MissingWrite, MissingDelete;

  const std::string& Missing(TLogOperation op) const;
  std::string& Missing(TLogOperation op);
  // Raises "Missing database permissions: " and what op lacks; nothing when it lacks nothing.
  void Require(TLogOperation op) const;
};

// One right that an operation needs, named as the database names it.
struct TLogRightNeed {
  TLogOperation Operation;
  const char* Permission;  // "SELECT", "EXECUTE", "DELETE"
  const char* Object;
};

// The rights of a login that holds exactly the needs that held answers yes to.
TLogRights LogRightsOf(const std::vector<TLogRightNeed>& needs,
                       const std::function<bool(const TLogRightNeed&)>& held);

// For a connection test: which operations the login may do, and what the others need; "The
// login may read log messages; to write them it needs EXECUTE ON InsertLogMessage, to delete
// them DELETE ON LogMessages."
std::string LogRightsText(const TLogRights& rights);
