#pragma once
// The Firebird client library, called through its own interfaces (Firebird 3's object API):
// the library named in the settings or the system's, loaded once per process. Internal to
// the firebird library; Firebird's headers stay in the implementation files.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/KrnError.h"

namespace Firebird {
class CheckStatusWrapper;
class IMaster;
class IStatus;
class IUtil;
}  // namespace Firebird

// A failure reported by the client library or the server: the message joins the status
// vector's texts; the error codes stay for callers that tell failures apart.
class EFirebirdError : public EKrnError {
 public:
  EFirebirdError(const std::string& message, std::vector<intptr_t> codes);
  bool HasCode(intptr_t code) const;
  // A lock held by another transaction, a deadlock or an update conflict.
  bool IsLockConflict() const;
  // The server went away or shut the attachment down.
  bool IsConnectionLost() const;

 private:
  std::vector<intptr_t> codes_;
};

class TFirebirdClient {
 public:
  // The loaded library: library names its file, empty for the system's libfbclient. Fails
  // with the loader's message.
  static TFirebirdClient& Of(const std::string& library);

  Firebird::IMaster* Master() const { return master_; }
  Firebird::IUtil* Util() const { return util_; }
  // Raises the errors that status holds, if any.
  void Check(Firebird::IStatus* status) const;
  // The texts of status's errors, joined into one line.
  std::string ErrorText(const Firebird::IStatus* status) const;

 private:
  explicit TFirebirdClient(Firebird::IMaster* master);

  Firebird::IMaster* master_;
  Firebird::IUtil* util_;
};

// A status object of the client for one thread of calls; Check raises what the last call left.
class TFbStatus {
 public:
  explicit TFbStatus(const TFirebirdClient& client);
  ~TFbStatus();
  TFbStatus(const TFbStatus&) = delete;
  TFbStatus& operator=(const TFbStatus&) = delete;

  // What the interfaces' calls take.
  Firebird::CheckStatusWrapper* Ptr() { return wrapper_.get(); }
  // Raises and clears the errors of the last call.
  void Check();
  // Whether the last call failed.
  bool Failed();
  const TFirebirdClient& Client() const { return client_; }

 private:
  const TFirebirdClient& client_;
  Firebird::IStatus* status_;
  std::unique_ptr<Firebird::CheckStatusWrapper> wrapper_;
};
