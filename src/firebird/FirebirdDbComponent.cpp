/*
 * Owns one attachment made through the client library's own interfaces, together with its
 * transactions and its cache of prepared statements. Connect loads the client, probes the server
 * and attaches with a parameter block built by WithParameterBlock. StartTransaction opens the main
 * transaction. WriteTransaction may add a read-write one beside a read-only main transaction.
 * Commit and Rollback end both through End. Disconnect drops the prepared statements, rolls back
 * and detaches. The shared status_ is created once and serves every call that is made on the
 * attachment.
 */
#include "firebird/FirebirdDbComponent.h"

#include <firebird/Interface.h>

#include "core/KrnError.h"
#include "core/KrnFormat.h"
#include "core/KrnUtils.h"
#include "firebird/FirebirdClient.h"
#include "firebird/FirebirdServerProbe.h"
#include "firebird/FirebirdStatement.h"
#include "logmodel/DbClientName.h"

using namespace Firebird;

namespace {

bool IsWindowsLibraryName(const std::string& name) {
  // Example: "fbclient.dll" is taken as a Windows name, while "/opt/fb/lib/libfbclient.so" is not.
  return name.size() >= 4 && SameText(std::string_view(name).substr(name.size() - 4), ".dll");
}

// Runs fill on a new parameter block of the given kind and hands it to use.
template <class Fill, class Use>
auto WithParameterBlock(TFbStatus& st, unsigned kind, Fill fill, Use use) {
  // The builder is checked before TRelease takes it, so a failed creation raises without disposing
  // a null builder.
  IXpbBuilder* xpb = st.Client().Util()->getXpbBuilder(st.Ptr(), kind, nullptr, 0);
  st.Check();
  struct TRelease {
    IXpbBuilder* xpb;
    ~TRelease() { xpb->dispose(); }
  } release{xpb};
  fill(xpb);
  st.Check();
  return use(xpb->getBufferLength(st.Ptr()), xpb->getBuffer(st.Ptr()));
}

}  // namespace

TFirebirdDbComponent::TFirebirdDbComponent() = default;

TFirebirdDbComponent::~TFirebirdDbComponent() {
  Disconnect();
}

std::string TFirebirdDbComponent::NamedClientLibrary() const {
  // Windows names mean the default.
  return IsWindowsLibraryName(ClientLibrary) ? std::string() : ClientLibrary;
}

std::string TFirebirdDbComponent::AttachName() const {
  const TFirebirdServerAddress address = ParseFirebirdServer(Server);
  // Examples: Server "db1/3051" with Database "/data/log.fdb" gives "db1/3051:/data/log.fdb", and
  // "db1" alone gives "db1:/data/log.fdb". An empty host gives the bare file name, which is a
  // local attachment.
  if (address.Host.empty()) return Database;
  return address.Host + (address.PortGiven ? "/" + std::to_string(address.Port) : "") + ":" +
         Database;
}

void TFirebirdDbComponent::Connect() {
  if (Connected()) return;
  const std::string library = NamedClientLibrary();
  client_ = &TFirebirdClient::Of(library);
  if (!status_) status_ = std::make_unique<TFbStatus>(*client_);
  // The probe runs before the attach, so a server that cannot be reached fails with the probe's
  // message naming server and port.
  ProbeFirebirdServer(library, ParseFirebirdServer(Server), Username, Password, ConnectTimeout);
  TFbStatus& st = *status_;
  const std::string name = AttachName();
  attachment_ = WithParameterBlock(
      st, IXpbBuilder::DPB,
      [&](IXpbBuilder* dpb) {
        dpb->insertString(st.Ptr(), isc_dpb_user_name, Username.c_str());
        dpb->insertString(st.Ptr(), isc_dpb_password, Password.c_str());
        dpb->insertString(st.Ptr(), isc_dpb_lc_ctype, "UTF8");
        dpb->insertString(st.Ptr(), isc_dpb_process_name, DbClientName().c_str());
        dpb->insertInt(st.Ptr(), isc_dpb_connect_timeout, ConnectTimeout);
      },
      [&](unsigned length, const unsigned char* buffer) {
        IAttachment* a = client_->Master()->getDispatcher()->attachDatabase(st.Ptr(), name.c_str(),
                                                                            length, buffer);
        return a;
      });
  st.Check();
  // Counted only after a successful attach; a raise from Check leaves the generation unchanged.
  ++generation_;
}

void TFirebirdDbComponent::Disconnect() {
  if (!attachment_) return;
  // The statements are prepared on this attachment, so they go while it still exists; the next
  // attachment prepares them again.
  prepared_.clear();
  try {
    Rollback();
  } catch (const std::exception&) {
    // Detaching ends it on the server all the same.
  }
  TFbStatus st(*client_);
  attachment_->detach(st.Ptr());
  // An attachment whose server went away cannot detach: it is let go.
  if (st.Failed()) attachment_->release();
  attachment_ = nullptr;
}

ITransaction* TFirebirdDbComponent::Start(bool readOnly) {
  TFbStatus& st = *status_;
  ITransaction* t = WithParameterBlock(
      st, IXpbBuilder::TPB,
      [&](IXpbBuilder* tpb) {
        tpb->insertTag(st.Ptr(), readOnly ? isc_tpb_read : isc_tpb_write);
        tpb->insertTag(st.Ptr(), isc_tpb_read_committed);
        tpb->insertTag(st.Ptr(), isc_tpb_rec_version);
        // A read-only transaction never waits. LockTimeout 0 or below also means no wait, while
        // LockTimeout 10 gives isc_tpb_wait with a 10-second lock timeout.
        if (readOnly || LockTimeout <= 0) {
          tpb->insertTag(st.Ptr(), isc_tpb_nowait);
        } else {
          tpb->insertTag(st.Ptr(), isc_tpb_wait);
          tpb->insertInt(st.Ptr(), isc_tpb_lock_timeout, LockTimeout);
        }
      },
      [&](unsigned length, const unsigned char* buffer) {
        return attachment_->startTransaction(st.Ptr(), length, buffer);
      });
  st.Check();
  return t;
}

void TFirebirdDbComponent::StartTransaction(bool readOnly) {
  if (!Connected()) Connect();
  // When a transaction is already open, readOnly is ignored and the open transaction stays as it
  // is.
  if (transaction_) return;
  transaction_ = Start(readOnly);
  readOnly_ = readOnly;
}

void TFirebirdDbComponent::End(ITransaction*& transaction, bool commit) {
  if (!transaction) return;
  ITransaction* t = transaction;
  // Cleared before the call, so the member no longer points at the transaction even when this
  // raises.
  transaction = nullptr;
  TFbStatus st(*client_);
  if (commit)
    t->commit(st.Ptr());
  else
    t->rollback(st.Ptr());
  // On success, commit and rollback let the interface go themselves, so nothing is released here.
  if (!st.Failed()) return;
  // A transaction that did not end on the server ends with the attachment.
  if (commit) {
    TFbStatus ignored(*client_);
    t->rollback(ignored.Ptr());
    // A successful rollback has already let t go, so it is cleared to keep the release below from
    // running on it again. The first status's error is still raised.
    if (!ignored.Failed()) t = nullptr;
  }
  if (t) t->release();
  st.Check();
}

void TFirebirdDbComponent::Commit() {
  if (!transaction_) return;
  try {
    // The beside transaction is committed first. If that fails, Rollback ends the main transaction
    // too, and the first error goes on.
    End(writeBeside_, true);
  } catch (...) {
    Rollback();
    throw;
  }
  End(transaction_, true);
}

void TFirebirdDbComponent::Rollback() {
  std::exception_ptr first;
  // Both transactions are ended even when the first fails; only the first error is rethrown, after
  // both have ended.
  for (ITransaction** t : {&writeBeside_, &transaction_}) {
    try {
      End(*t, false);
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
}

ITransaction* TFirebirdDbComponent::ReadTransaction() {
  if (!transaction_) RaiseError("Firebird: no transaction is open");
  // The beside transaction is preferred, so reads see what its writes have changed.
  return writeBeside_ ? writeBeside_ : transaction_;
}

ITransaction* TFirebirdDbComponent::WriteTransaction() {
  if (!transaction_) RaiseError("Firebird: no transaction is open");
  if (!readOnly_) return transaction_;
  // Example: after StartTransaction(true), the first write starts a read-write transaction here;
  // later writes reuse it until Commit or Rollback.
  if (!writeBeside_) writeBeside_ = Start(false);
  return writeBeside_;
}

TFbStatement& TFirebirdDbComponent::Prepared(const std::string& sql) {
  auto it = prepared_.find(sql);
  // Keyed by the SQL text, so equal texts share one statement and its state.
  if (it == prepared_.end()) it = prepared_.emplace(sql, NewStatement(sql)).first;
  return *it->second;
}

std::unique_ptr<TFbStatement> TFirebirdDbComponent::NewStatement(std::string_view sql) {
  if (!Connected()) RaiseError("Firebird: the database is not open");
  return std::make_unique<TFbStatement>(*this, sql);
}

void TFirebirdDbComponent::RaiseWriteError(const std::exception& e) const {
  auto* fb = dynamic_cast<const EFirebirdError*>(&e);
  // throw; rethrows the exception being handled, so this must be called from inside the catch
  // handler that caught e. Failures that are not lock conflicts go on unchanged.
  if (!fb || !fb->IsLockConflict()) throw;
  RaiseError(Format(
      "Lock conflict: another transaction holds a lock that this write needs, and it was not "
      "released within the lock wait of %d s (LockTimeout): %s",
      {LockTimeout, e.what()}));
}
