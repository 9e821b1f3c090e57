/*
 * Asks a SQL Server Browser over UDP for a named instance's TCP port, and sends one pre-login
 * message over TCP to read back the server's encryption flag. Each public function turns its time
 * limit into one steady-clock deadline that every later wait shares, so poll timeouts shrink as
 * time passes instead of restarting. Sockets are non-blocking and held by small guards that close
 * them and free resolved address lists on every exit. LookUpInstancePort resends its request each
 * second until a usable reply or the deadline; ProbeServerEncryption tries the resolved addresses
 * in turn and reports failure as false rather than raising.
 */
#include "sqlserver/SqlServerProbes.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/KrnError.h"
#include "core/KrnFormat.h"
#include "core/KrnText.h"

namespace {

using TClock = std::chrono::steady_clock;

// A socket closed when it goes out of scope.
class TSocket {
 public:
  // Owns one descriptor; -1 means none and is not closed. Copying is deleted so a descriptor is
  // closed once.
  explicit TSocket(int fd = -1) : fd_(fd) {}
  ~TSocket() {
    if (fd_ >= 0) close(fd_);
  }
  TSocket(const TSocket&) = delete;
  TSocket& operator=(const TSocket&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Frees getaddrinfo's list when the caller returns, whether or not Resolve succeeded.
struct TAddresses {
  addrinfo* list = nullptr;
  ~TAddresses() {
    if (list) freeaddrinfo(list);
  }
};

// AF_UNSPEC lets the name yield IPv4 and IPv6 addresses alike; true only when the lookup succeeded
// and gave at least one entry.
bool Resolve(const std::string& host, int port, int socketType, TAddresses& out) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = socketType;
  return getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &out.list) == 0 &&
         out.list;
}

// Milliseconds left until deadline, at least 0.
int LeftMs(TClock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now());
  // A passed deadline gives 0, which makes poll return at once instead of blocking.
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

bool WaitFor(int fd, short events, TClock::time_point deadline) {
  // Polls again after a signal with whatever time is left; true only when one of the asked events
  // is reported, so a timeout, another poll failure, or a bare error or hang-up gives false.
  for (;;) {
    pollfd p{fd, events, 0};
    int rc = poll(&p, 1, LeftMs(deadline));
    if (rc > 0) return (p.revents & events) != 0;
    if (rc == 0 || errno != EINTR) return false;
  }
}

// "InstanceName;X;tcp;1234;..." blocks, one per instance, separated by ";;".
int TcpPortOf(const std::string& reply, const std::string& instance, bool& instanceFound) {
  // Splits on every ';' and keeps empty fields, so ";;" leaves an empty part between blocks. For
  // "InstanceName;A;tcp;1500;;InstanceName;B;tcp;1600" and instance B, A's tcp is passed over and
  // 1600 is returned.
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t i = 0; i <= reply.size(); ++i) {
    if (i == reply.size() || reply[i] == ';') {
      parts.push_back(reply.substr(start, i - start));
      start = i + 1;
    }
  }
  bool inInstance = false;
  // Keys are taken with their value, so a value is never read as a key; i + 1 < size drops a
  // trailing key that has no value.
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    if (SameText(parts[i], "InstanceName")) {
      inInstance = SameText(parts[i + 1], instance);
      // Kept across calls, so a later reply without a port still knows the instance was seen.
      instanceFound = instanceFound || inInstance;
      ++i;
    } else if (inInstance && SameText(parts[i], "tcp")) {
      // atoi gives 0 for a value that is not a number, which the caller treats as no port.
      return std::atoi(parts[i + 1].c_str());
    }
  }
  return 0;
}

// One pre-login message: VERSION, ENCRYPTION, INSTOPT, THREADID, then the terminator.
std::vector<uint8_t> PreloginPacket(TPreloginEncryption offered) {
  const uint8_t options[] = {0x00, 0,  21, 0, 6,    0x01, 0,  27, 0, 1,   0x02,
                             0,    28, 0,  1, 0x03, 0,    29, 0,  4, 0xFF};
  std::vector<uint8_t> body(std::begin(options), std::end(options));
  const uint8_t values[] = {9, 0, 0, 0, 0, 0, static_cast<uint8_t>(offered), 0, 0, 0, 0, 0};
  body.insert(body.end(), std::begin(values), std::end(values));
  // The length counts the 8-byte header and is written high byte first: 21 option bytes and 12
  // value bytes make a body of 33 and a length of 41.
  const size_t length = body.size() + 8;
  std::vector<uint8_t> packet = {
      0x12, 0x01, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length & 0xFF), 0, 0,
      1,    0};
  packet.insert(packet.end(), body.begin(), body.end());
  return packet;
}

// Loops because recv may return fewer bytes than asked; a closed peer (0), an error or the
// deadline passing between chunks gives false.
bool ReadExactly(int fd, uint8_t* out, size_t n, TClock::time_point deadline) {
  size_t got = 0;
  while (got < n) {
    if (!WaitFor(fd, POLLIN, deadline)) return false;
    ssize_t r = recv(fd, out + got, n - got, 0);
    if (r <= 0) return false;
    got += static_cast<size_t>(r);
  }
  return true;
}

int ConnectWithin(const addrinfo& a, TClock::time_point deadline) {
  // Non-blocking so that connect is bounded by the deadline; the descriptor stays non-blocking,
  // which is why reads wait through WaitFor.
  int fd = socket(a.ai_family, a.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a.ai_protocol);
  if (fd < 0) return -1;
  if (connect(fd, a.ai_addr, a.ai_addrlen) != 0 &&
      (errno != EINPROGRESS || !WaitFor(fd, POLLOUT, deadline))) {
    close(fd);
    return -1;
  }
  int error = 0;
  socklen_t len = sizeof error;
  // Writability also follows a refused connect, so SO_ERROR decides whether the connection really
  // came up.
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0 || error != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

int LookUpInstancePort(const std::string& host, const std::string& instance, int timeoutSeconds,
                       int browserPort) {
  const std::string where =
      Format("the SQL Server Browser on %s (UDP port %d)", {host, browserPort});
  TAddresses addresses;
  if (!Resolve(host, browserPort, SOCK_DGRAM, addresses))
    RaiseError(Format("The server name %s is not known", {host}));
  // Every address of the name is asked, as the Browser may listen on one of them only. The
  // sockets are not connected: a cluster may answer from another address.
  std::vector<std::unique_ptr<TSocket>> sockets;
  // sockets, targets and polls stay index-aligned: polls[i] sends to targets[i] and sockets[i]
  // owns that descriptor. Addresses whose socket cannot be made are skipped.
  std::vector<const addrinfo*> targets;
  std::vector<pollfd> polls;
  for (const addrinfo* a = addresses.list; a; a = a->ai_next) {
    auto s = std::make_unique<TSocket>(
        socket(a->ai_family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (s->fd() < 0) continue;
    polls.push_back({s->fd(), POLLIN, 0});
    targets.push_back(a);
    sockets.push_back(std::move(s));
  }
  std::string request = "\x04" + instance;
  request += '\0';
  const auto deadline = TClock::now() + std::chrono::seconds(timeoutSeconds);
  bool instanceFound = false;
  // With no socket made the loop is skipped and the not-found error follows at once.
  while (!polls.empty() && LeftMs(deadline) > 0) {
    // Sent again every second, as UDP may lose it.
    for (size_t i = 0; i < polls.size(); ++i)
      sendto(polls[i].fd, request.data(), request.size(), 0, targets[i]->ai_addr,
             targets[i]->ai_addrlen);
    // Each round waits at most one second, less near the deadline; a poll timeout or failure ends
    // the round and the request goes out again.
    const auto resend = std::min(deadline, TClock::now() + std::chrono::seconds(1));
    while (poll(polls.data(), polls.size(), LeftMs(resend)) > 0) {
      for (pollfd& p : polls) {
        if (!(p.revents & POLLIN)) continue;
        char reply[4096];
        ssize_t n = recv(p.fd, reply, sizeof reply, 0);
        // Replies of 3 bytes or fewer, or with another first byte, are ignored; the listing text
        // starts after the first three bytes.
        if (n <= 3 || reply[0] != 0x05) continue;
        int port =
            TcpPortOf(std::string(reply + 3, static_cast<size_t>(n - 3)), instance, instanceFound);
        if (port > 0 && port <= 65535) return port;
        // The instance answered but listed no usable TCP port, so waiting longer cannot help.
        if (instanceFound)
          RaiseError(
              Format("The instance %s on %s accepts no TCP/IP connections: enable TCP/IP "
                     "for it in the SQL Server Configuration Manager",
                     {instance, host}));
      }
    }
  }
  RaiseError(
      Format("The instance %s on %s was not found: %s did not answer within %d s. Start "
             "the SQL Server Browser service on the server, check the instance name, or "
             "write the server without the instance and set its port",
             {instance, host, where, timeoutSeconds}));
}

bool ProbeServerEncryption(const std::string& host, int port, TPreloginEncryption offered,
                           int timeoutSeconds, TPreloginEncryption& answer) {
  // Set before name resolution, so resolving, connecting and reading all share one budget.
  const auto deadline = TClock::now() + std::chrono::seconds(timeoutSeconds);
  TAddresses addresses;
  if (!Resolve(host, port, SOCK_STREAM, addresses)) return false;
  int fd = -1;
  // Stops at the first address that connects; later addresses get only the time left.
  for (const addrinfo* a = addresses.list; a && fd < 0; a = a->ai_next)
    fd = ConnectWithin(*a, deadline);
  TSocket s(fd);
  if (s.fd() < 0) return false;
  const std::vector<uint8_t> packet = PreloginPacket(offered);
  // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE; a partial send counts as failure.
  if (send(s.fd(), packet.data(), packet.size(), MSG_NOSIGNAL) !=
      static_cast<ssize_t>(packet.size()))
    return false;
  uint8_t header[8];
  // Header bytes 2 and 3 give the whole length high byte first, header included: 47 leaves a
  // 39-byte body. Another first byte, or a length of 8 or less, means no usable answer.
  if (!ReadExactly(s.fd(), header, 8, deadline) || header[0] != 0x04) return false;
  const size_t length = (static_cast<size_t>(header[2]) << 8) | header[3];
  if (length <= 8) return false;
  std::vector<uint8_t> body(length - 8);
  if (!ReadExactly(s.fd(), body.data(), body.size(), deadline)) return false;
  // Entries are 5 bytes: a tag, a 2-byte offset into the body and two bytes not read here; i + 4 <
  // size keeps each entry inside the body.
  for (size_t i = 0; i + 4 < body.size() && body[i] != 0xFF; i += 5) {
    const size_t offset = (static_cast<size_t>(body[i + 1]) << 8) | body[i + 2];
    // The byte at the entry's offset is taken as the flag, once the offset is checked against the
    // body size.
    if (body[i] == 0x01 && offset < body.size()) {
      answer = static_cast<TPreloginEncryption>(body[offset]);
      return true;
    }
  }
  return false;
}
