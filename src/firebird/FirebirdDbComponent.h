#pragma once
// The Firebird connection component behind TFirebirdDbConnectionBase: the connection
// properties, one attachment through the client library's own interfaces, the server
// transaction and the statements prepared on the attachment. Internal to the firebird library.

#include <exception>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "firebird/FirebirdDbSettings.h"

namespace Firebird {
class IAttachment;
class ITransaction;
}  // namespace Firebird

class TFirebirdClient;
class TFbStatus;
class TFbStatement;

class TFirebirdDbComponent {
 public:
  TFirebirdDbComponent();
  ~TFirebirdDbComponent();
  TFirebirdDbComponent(const TFirebirdDbComponent&) = delete;
  TFirebirdDbComponent& operator=(const TFirebirdDbComponent&) = delete;

  // Host name, optionally "/" and the port; empty for a local attachment.
  std::string Server;
  std::string Database;
  std::string Username;
  std::string Password;
  // Empty, or a Windows name ending in ".dll": the system's libfbclient.
  std::string ClientLibrary;
  // Seconds a server may take to answer the connect.
  int ConnectTimeout = FirebirdDefaultConnectTimeout;
  // Seconds a write waits for a lock that another transaction holds; 0: it does not wait.
  int LockTimeout = FirebirdDefaultLockTimeout;
  // Text blobs read so far: each costs round trips of its own.
  int BlobsRead = 0;

  bool Connected() const { return attachment_ != nullptr; }
  // Counts the attachments made, so that what was read of one is not taken for another's.
  int Generation() const { return generation_; }
  // Attaches under the program's name; fails with the server's message, or with one naming
  // server and port when the server cannot be reached or does not answer in time.
  void Connect();
  // Rolls an open transaction back and detaches; nothing when closed.
  void Disconnect();
  bool InTransaction() const { return transaction_ != nullptr; }
  // Attaches first when closed. A read-only transaction (read committed: it holds back no
  // garbage collection and waits for no lock) or a read-write one whose lock waits are bounded
  // by LockTimeout.
  void StartTransaction(bool readOnly);
  // Both end every transaction of the level; nothing without one.
  void Commit();
  void Rollback();
  // The transaction that reads run in; fails without one.
  Firebird::ITransaction* ReadTransaction();
  // The transaction that writes run in: a read-write one, started beside a read-only level
  // when a write comes inside it (and ended with it).
  Firebird::ITransaction* WriteTransaction();
  // A statement prepared once per attachment and kept; fails with the server's message.
  TFbStatement& Prepared(const std::string& sql);
  // A new statement, for a cursor of its own.
  std::unique_ptr<TFbStatement> NewStatement(std::string_view sql);

  // For the statements.
  const TFirebirdClient& Client() const { return *client_; }
  TFbStatus& Status() { return *status_; }
  Firebird::IAttachment* Attachment() const { return attachment_; }
  // Raises the failure of a write, naming a lock conflict as one.
  [[noreturn]] void RaiseWriteError(const std::exception& e) const;

 private:
  // The library named in ClientLibrary, empty for the system's.
  std::string NamedClientLibrary() const;
  std::string AttachName() const;
  Firebird::ITransaction* Start(bool readOnly);
  // Ends one transaction and lets it go; fails with the server's message.
  void End(Firebird::ITransaction*& transaction, bool commit);

  const TFirebirdClient* client_ = nullptr;
  int generation_ = 0;
  std::unique_ptr<TFbStatus> status_;
  Firebird::IAttachment* attachment_ = nullptr;
  Firebird::ITransaction* transaction_ = nullptr;
  bool readOnly_ = false;
  Firebird::ITransaction* writeBeside_ = nullptr;
  std::map<std::string, std::unique_ptr<TFbStatement>, std::less<>> prepared_;
};
