// The gateway connectors of the game-cloud stand-in: real TCP to the configured gateway, on one I/O thread.

#include <array>
#include <utility>
#include <boost/asio.hpp>
#include <chrono>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/sdk/ConnectorControl.h"
#include "platform/sdk/NubrexControl.h"
#include "platform/sdk/WireBytes.h"
#include "platform/sdk/nubrex_connector.h"

namespace cp::sdk::nubrex {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// Codes of the connector result that the stand-in reports.
enum Code : int32_t {
  kSuccess = 0,
  kInvalidArgument = 4,
  kLengthError = 5,
  kNotInitialized = 9,
  kNoConnection = 200,
  kConnectFailed = 201,
  kIsConnecting = 202,
  kPeerCloseConnection = 204,
  kPkgNotCompleted = 206,
  kRecvError = 208,
  kDNSError = 214,
};
enum State : int32_t { kReconnecting = 1, kReconnected = 2, kError = 4 };
// Applies in both directions until an initialize record brings a non-zero limit.
constexpr uint32_t kDefaultLimit = 1u << 20;
// Counts the dials after a drop, not the first connect. The waits before them are 50, 100 and 150
// ms.
constexpr int kReconnectAttempts = 3;

using wire::GetBE;
using wire::PutText;
using wire::PutU32;
using wire::PutU64;

// An encoded connector result: code, reason, three extension values.
Bytes ResultBytes(int32_t code, const std::string& reason = {}) {
  Bytes b;
  PutU32(b, static_cast<uint32_t>(code));
  PutText(b, reason);
  PutU32(b, 0);
  PutU32(b, 0);
  PutU64(b, 0);
  return b;
}

// The steady clock does not jump when the wall clock is set, so differences are true durations.
// The value means something only within this process, which is enough for a ping that comes back
// to its sender.
uint64_t NowMicros() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

// One connector. A dial runs StartConnect, Connected, then the ReadHead loop, and ends in Dropped,
// ConnectFailed or Close. Pending handlers hold a ConnPtr, so a connector taken out of the table
// lives on until its last handler has run.
struct Conn {
  explicit Conn(asio::io_context& io) : socket(io), resolver(io), timer(io) {}
  uint64_t id = 0;
  bool autoReconnect = false;
  bool observer = true;
  // Both limits count payload bytes and leave out the kind byte of the frame.
  uint32_t maxSend = kDefaultLimit, maxRecv = kDefaultLimit, timeoutSeconds = 10;
  bool initialized = false;
  tcp::socket socket;
  tcp::resolver resolver;
  asio::steady_timer timer;
  std::string host, port;
  bool connected = false, connecting = false;
  // Decides which notification carries the outcome of a dial, since all three kinds share
  // StartConnect.
  enum class Purpose { Connect, Relay, Reconnect } purpose = Purpose::Connect;
  int attempts = 0;
  uint64_t generation = 0;  // bumped whenever the socket is given up: handlers of older work do nothing
  std::array<uint8_t, 4> head{};
  Bytes body;
  std::deque<Bytes> tcpIn, udpIn;
  // Bytes already handed out of the front message of each queue. They must return to 0 whenever
  // that message leaves the queue.
  std::size_t tcpOffset = 0, udpOffset = 0;
  // The front frame is the one being written and must stay in place until its write completes.
  // Appending to a deque leaves references to its elements valid, so Send may add frames
  // meanwhile.
  std::deque<Bytes> out;
  bool writing = false;
  uint32_t pingSeq = 0;
  uint64_t serverId = 0;
  std::optional<std::string> openId;
  std::deque<std::pair<Bytes, Bytes>> messages;  // framed messages of the newer connector: metadata, payload
};
using ConnPtr = std::shared_ptr<Conn>;

// Handlers on the I/O thread take the mutex on entry, and so do the C entries. The helpers between
// them expect it to be held and must not lock it, as it is not recursive.
struct Net {
  asio::io_context io;
  // Keeps io.run() from returning while no connector has work. It and io stand before the thread
  // because members are initialised in order and the thread runs io at once.
  asio::executor_work_guard<asio::io_context::executor_type> work = asio::make_work_guard(io);
  std::thread thread{[this] { io.run(); }};
  std::mutex mutex;  // guards every Conn and the table
  std::map<uint64_t, ConnPtr> conns;
  int32_t createResult = 0;
};

Net& N() {
  static Net* net = new Net();  // never destroyed: the I/O thread runs until the process ends
  // As the initialiser of a static, the detach happens exactly once, even when several threads
  // make the first call together.
  static const bool detached = (net->thread.detach(), true);
  (void)detached;
  return *net;
}

// The caller holds the mutex. An unknown id gives null, which each entry turns into its own
// failure value.
ConnPtr Find(uint64_t id) {
  auto it = N().conns.find(id);
  return it == N().conns.end() ? nullptr : it->second;
}

// The entries record before they check anything, so refused calls show up in the journal too.
void Record(std::string entry, std::vector<std::string> args = {}, Bytes bytes = {}) {
  Calls().Record(SdkCall{std::move(entry), std::move(args), std::move(bytes)});
}

// Notifications; the caller holds the mutex.
void NotifyBuffer(Conn& c, const char* function, Bytes bytes) {
  // Without an observer the connection carries on and messages still queue up for reading; just
  // the notification is left out.
  if (c.observer) QueueSendBuffer(c.id, std::string(function), std::move(bytes));
}
void NotifyState(Conn& c, int32_t state, int32_t code, const std::string& reason) {
  if (c.observer) QueueSendResultBuffer(c.id, std::string("OnStateChangedProc"), state, ResultBytes(code, reason));
}

void ReadHead(const ConnPtr& c);
void StartConnect(const ConnPtr& c);

// The caller holds the mutex. Received messages stay readable after a close, while unsent frames
// are discarded. Nothing is notified here; that is left to the caller, as are purpose and
// attempts, which ConnectFailed still needs afterwards.
void Close(Conn& c) {
  // Cancelling cannot recall a handler that has already completed and waits to run. The new number
  // makes such a handler return without touching the state.
  ++c.generation;
  boost::system::error_code ignored;
  c.timer.cancel();
  c.resolver.cancel();
  c.socket.close(ignored);
  c.connected = false;
  c.connecting = false;
  c.out.clear();
  c.writing = false;
}

// The wait grows with the attempt: 50 ms for the first, 100 for the second, 150 for the third.
// Call it after Close, so that the captured generation is the current one.
void ScheduleReconnect(const ConnPtr& c) {
  const uint64_t gen = c->generation;
  c->timer.expires_after(std::chrono::milliseconds(50 * c->attempts));
  c->timer.async_wait([c, gen](const boost::system::error_code& ec) {
    std::lock_guard lock(N().mutex);
    if (ec || gen != c->generation) return;
    StartConnect(c);
  });
}

// The connection is lost: reconnect when asked to, else report the error.
void Dropped(const ConnPtr& c, int32_t code, const std::string& reason) {
  Close(*c);
  // A refused frame length is reported at once, even with automatic reconnecting on.
  if (c->autoReconnect && code != kLengthError) {
    NotifyState(*c, kReconnecting, code, reason);
    c->purpose = Conn::Purpose::Reconnect;
    c->attempts = 1;
    // Set during the wait as well, so that a connect call meanwhile gets kIsConnecting and a
    // disconnect finds something to stop.
    c->connecting = true;
    ScheduleReconnect(c);
  } else {
    NotifyState(*c, kError, code, reason);
  }
}

void ConnectFailed(const ConnPtr& c, int32_t code, const std::string& reason) {
  Close(*c);
  switch (c->purpose) {
    case Conn::Purpose::Connect: NotifyBuffer(*c, "OnConnected", ResultBytes(code, reason)); break;
    case Conn::Purpose::Relay: NotifyBuffer(*c, "OnRelayConnectedProc", ResultBytes(code, reason)); break;
    case Conn::Purpose::Reconnect:
      // Dropped starts at 1, so failures move the count to 2 and 3, each with a new dial. The
      // third failure makes it 4, which exceeds kReconnectAttempts and reports the error.
      if (++c->attempts <= kReconnectAttempts) {
        c->connecting = true;
        ScheduleReconnect(c);
      } else {
        // The code is kConnectFailed even if the last dial failed on the name lookup; the reason
        // text still tells which it was.
        NotifyState(*c, kError, kConnectFailed, reason);
      }
      break;
  }
}

void Connected(const ConnPtr& c) {
  c->connecting = false;
  c->connected = true;
  switch (c->purpose) {
    case Conn::Purpose::Connect: NotifyBuffer(*c, "OnConnected", ResultBytes(kSuccess)); break;
    case Conn::Purpose::Relay: NotifyBuffer(*c, "OnRelayConnectedProc", ResultBytes(kSuccess)); break;
    case Conn::Purpose::Reconnect: NotifyState(*c, kReconnected, kSuccess, {}); break;
  }
  // Reading starts after the outcome was queued, so the notification of a first message cannot
  // come ahead of the one for the connection.
  ReadHead(c);
}

void StartConnect(const ConnPtr& c) {
  // A new number for each dial silences the handlers left over from the one before.
  const uint64_t gen = ++c->generation;
  c->connecting = true;
  // A single limit covers the lookup and the connect together, and 0 means 10 seconds. The same
  // timer serves the reconnect wait, which is over by the time a dial starts.
  c->timer.expires_after(std::chrono::seconds(c->timeoutSeconds ? c->timeoutSeconds : 10));
  c->timer.async_wait([c, gen](const boost::system::error_code& ec) {
    std::lock_guard lock(N().mutex);
    // The wait may expire just before the success handler cancels it. It then arrives without an
    // error and with the same generation, and only the cleared connecting flag shows that it came
    // too late.
    if (ec || gen != c->generation || !c->connecting) return;
    ConnectFailed(c, kConnectFailed, "connect timed out");
  });
  c->resolver.async_resolve(
      c->host, c->port, [c, gen](const boost::system::error_code& ec, const tcp::resolver::results_type& results) {
        std::lock_guard lock(N().mutex);
        if (gen != c->generation) return;
        if (ec) return ConnectFailed(c, kDNSError, ec.message());
        // Tries the resolved endpoints one after another, so an error here means that none of them
        // accepted.
        asio::async_connect(c->socket, results, [c, gen](const boost::system::error_code& ec2, const tcp::endpoint&) {
          std::lock_guard lock2(N().mutex);
          if (gen != c->generation) return;
          c->timer.cancel();
          if (ec2) return ConnectFailed(c, kConnectFailed, ec2.message());
          Connected(c);
        });
      });
}

// The caller holds the mutex. Each message is stored before its notification is queued, so that
// whoever reacts to the notification finds it. Payloads of the wrong size are skipped without
// ending the connection.
void Deliver(const ConnPtr& c, uint8_t kind, Bytes payload) {
  switch (kind) {
    case 'D':
      c->tcpIn.push_back(std::move(payload));
      if (c->observer) QueueSendVoidMethod(c->id, 1001);
      break;
    case 'U':
      c->udpIn.push_back(std::move(payload));
      if (c->observer) QueueSendVoidMethod(c->id, 1002);
      break;
    case 'Q':
      // Twelve bytes are the 4-byte sequence and the 8-byte send time that sendPing wrote.
      if (payload.size() == 12 && c->observer) {
        Bytes ping;
        PutU32(ping, static_cast<uint32_t>(GetBE(payload.data(), 4)));
        const uint64_t sent = GetBE(payload.data() + 4, 8);
        // The echoed send time makes a table of open pings unnecessary. Sent at 5,000,000 and back
        // at 5,042,700 microseconds gives 42, as the division drops the rest.
        PutU64(ping, (NowMicros() - sent) / 1000);  // milliseconds
        QueueSendVoidMethodBuffer(c->id, 1003, std::move(ping));
      }
      break;
    case 'R':
      if (payload.size() == 8) {
        c->serverId = GetBE(payload.data(), 8);
        if (c->observer) QueueSendMessage(c->id, std::string("OnRouteChangedProc"), std::to_string(c->serverId));
      }
      break;
    case 'F':
      if (payload.size() >= 4) {
        const std::size_t metaLength = GetBE(payload.data(), 4);
        // Subtracting from the size, which is at least 4 here, avoids an overflowing sum. In a
        // payload of 10 bytes the metadata may take up to 6, which leaves an empty message; a
        // claim of 7 skips the frame.
        if (metaLength > payload.size() - 4) break;
        c->messages.emplace_back(Bytes(payload.begin() + 4, payload.begin() + 4 + static_cast<std::ptrdiff_t>(metaLength)),
                                 Bytes(payload.begin() + 4 + static_cast<std::ptrdiff_t>(metaLength), payload.end()));
        if (c->observer) QueueSendVoidMethod(c->id, 1001);
      }
      break;
    default: break;  // kinds this side does not know are skipped
  }
}

// Reads the length, then the body, delivers it and starts over. Only one read is open per
// connection at a time, which is why a single head and a single body buffer are enough.
void ReadHead(const ConnPtr& c) {
  const uint64_t gen = c->generation;
  asio::async_read(c->socket, asio::buffer(c->head), [c, gen](const boost::system::error_code& ec, std::size_t) {
    std::lock_guard lock(N().mutex);
    if (gen != c->generation) return;
    // End of stream while waiting for a length counts as the peer closing; other errors are
    // receive errors. An end inside a body is reported as an incomplete package below.
    if (ec) return Dropped(c, ec == asio::error::eof ? kPeerCloseConnection : kRecvError, ec.message());
    const uint64_t length = GetBE(c->head.data(), 4);
    // Checked before the buffer grows, so an oversized length allocates nothing. The length
    // includes the kind byte, hence the + 1: with a limit of 100, 101 passes and 102 is refused.
    // The 64-bit sum cannot wrap at the largest limit.
    if (length == 0 || length > uint64_t{c->maxRecv} + 1)
      return Dropped(c, kLengthError, "frame of " + std::to_string(length) + " bytes refused");
    c->body.resize(length);
    asio::async_read(c->socket, asio::buffer(c->body), [c, gen](const boost::system::error_code& ec2, std::size_t) {
      std::lock_guard lock2(N().mutex);
      if (gen != c->generation) return;
      if (ec2) return Dropped(c, kPkgNotCompleted, "truncated frame");
      // The kind byte exists because length 0 was refused above.
      Deliver(c, c->body[0], Bytes(c->body.begin() + 1, c->body.end()));
      ReadHead(c);
    });
  });
}

void WriteNext(const ConnPtr& c) {
  // One write at a time, since overlapping writes on a stream could mix the bytes of two frames.
  // The next frame starts from the completion handler.
  if (c->writing || c->out.empty() || !c->connected) return;
  c->writing = true;
  const uint64_t gen = c->generation;
  asio::async_write(c->socket, asio::buffer(c->out.front()), [c, gen](const boost::system::error_code& ec, std::size_t) {
    std::lock_guard lock(N().mutex);
    // Must come before the pop: Close has emptied the queue, and what it holds now may belong to a
    // newer connection.
    if (gen != c->generation) return;
    c->writing = false;
    c->out.pop_front();
    if (ec) return Dropped(c, 207 /* SendError */, ec.message());
    WriteNext(c);
  });
}

// Queues one frame; the caller holds the mutex.
void Send(const ConnPtr& c, uint8_t kind, const uint8_t* data, std::size_t size) {
  Bytes frame;
  frame.reserve(size + 5);
  // The length counts the kind byte but not itself. A 'D' message of 3 bytes gets length 4 and
  // takes 8 bytes on the wire.
  PutU32(frame, static_cast<uint32_t>(size + 1));
  frame.push_back(kind);
  if (size) frame.insert(frame.end(), data, data + size);
  c->out.push_back(std::move(frame));
  // The write is started from the I/O thread. When several sends post in a row, the later ones may
  // find a write running or the queue empty, and simply return.
  asio::post(N().io, [c] {
    std::lock_guard lock(N().mutex);
    WriteNext(c);
  });
}

// "tcp://host:port", "host:port" or "[v6]:port".
bool ParseAddress(const std::string& url, std::string& host, std::string& port) {
  std::string rest = url;
  if (auto scheme = rest.find("://"); scheme != std::string::npos) rest = rest.substr(scheme + 3);
  if (auto slash = rest.find('/'); slash != std::string::npos) rest = rest.substr(0, slash);
  const auto colon = rest.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == rest.size()) return false;
  host = rest.substr(0, colon);
  port = rest.substr(colon + 1);
  if (host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  return port.find_first_not_of("0123456789") == std::string::npos;
}

// The caller holds the mutex. kSuccess means only that the dial was queued; its outcome comes
// later as "OnConnected".
int32_t BeginConnect(const ConnPtr& c, const std::string& url, bool clear) {
  if (!c->initialized) return kNotInitialized;
  if (c->connected || c->connecting) return kIsConnecting;
  if (!ParseAddress(url, c->host, c->port)) return kInvalidArgument;
  // Otherwise unread messages of the previous connection remain and are read ahead of new ones.
  if (clear) {
    c->tcpIn.clear();
    c->udpIn.clear();
    c->messages.clear();
    c->tcpOffset = c->udpOffset = 0;
  }
  c->purpose = Conn::Purpose::Connect;
  // Set here rather than left to StartConnect, so that a second connect call is refused before the
  // I/O thread has got to the first.
  c->connecting = true;
  asio::post(N().io, [c] {
    std::lock_guard lock(N().mutex);
    StartConnect(c);
  });
  return kSuccess;
}

// Texts of an encoded string list, or false when it does not decode.
bool DecodeTexts(const uint8_t* data, int32_t length, std::vector<std::string>& out) {
  // The layout is a count, then a length and the bytes for each text, with big-endian 32-bit
  // numbers. One text "ab" takes 4 + 4 + 2 = 10 bytes. On false, out may already hold the texts
  // decoded so far.
  if (!data || length < 4) return false;
  const uint64_t count = GetBE(data, 4);
  std::size_t at = 4;
  for (uint64_t i = 0; i < count; ++i) {
    if (at + 4 > static_cast<std::size_t>(length)) return false;
    const std::size_t n = GetBE(data + at, 4);
    at += 4;
    // The check above keeps at within length, so this subtraction cannot go below zero.
    if (n > static_cast<std::size_t>(length) - at) return false;
    out.emplace_back(reinterpret_cast<const char*>(data + at), n);
    at += n;
  }
  return true;
}

}  // namespace

void ResetConnectors() {
  std::lock_guard lock(N().mutex);
  // Dropping the table entries alone would not stop anything, as pending handlers own their
  // connector too.
  for (auto& [id, c] : N().conns) Close(*c);
  N().conns.clear();
  N().createResult = 0;
}
void SetConnectorCreateResult(int32_t code) {
  std::lock_guard lock(N().mutex);
  N().createResult = code;
}
bool ConnectorExists(uint64_t id) {
  std::lock_guard lock(N().mutex);
  return Find(id) != nullptr;
}
bool ConnectorObserved(uint64_t id) {
  std::lock_guard lock(N().mutex);
  auto c = Find(id);
  return c && c->observer;
}
std::optional<std::string> ConnectorAuthOpenId(uint64_t id) {
  std::lock_guard lock(N().mutex);
  auto c = Find(id);
  // Empty for an unknown id as well as for a connector whose open id was not set or was set to
  // null.
  return c ? c->openId : std::nullopt;
}

}  // namespace cp::sdk::nubrex

using namespace cp::sdk::nubrex;

extern "C" {

int32_t nubrex_connector_create(uint64_t id, int32_t type, int32_t manualUpdate, int32_t autoReconnect,
                                int32_t modeMask) {
  Record(__func__, {std::to_string(id), std::to_string(type), std::to_string(manualUpdate),
                    std::to_string(autoReconnect), std::to_string(modeMask)});
  std::lock_guard lock(N().mutex);
  // A forced failure leaves the table untouched, including a connector already there under this
  // id.
  if (N().createResult != 0) return N().createResult;
  // Creating an id again replaces its connector. The old one is closed without a notification, and
  // its unread messages go with it.
  if (auto old = Find(id)) Close(*old);
  auto c = std::make_shared<Conn>(N().io);
  c->id = id;
  c->autoReconnect = autoReconnect != 0;
  N().conns[id] = c;
  return 0;
}

int32_t nubrex_connector_initialize(uint64_t id, int32_t type, const uint8_t* data, int32_t length) {
  Record(__func__, {std::to_string(id), std::to_string(type)}, data && length > 0 ? Bytes(data, data + length) : Bytes{});
  std::lock_guard lock(N().mutex);
  auto c = Find(id);
  if (!c) return kNotInitialized;
  // The limits and the time-out lead the record: three sizes, two methods, the DH text, the time-out.
  if (!data || length < 24) return kInvalidArgument;
  // The sizes lie at 0, 4 and 8, the methods at 12 and 16, the DH length at 20 and its text from
  // 24. A DH text of 16 bytes puts the time-out at 24 + 16 = 40.
  const std::size_t dhLength = GetBE(data + 20, 4);
  if (dhLength > static_cast<std::size_t>(length) - 28) return kInvalidArgument;
  // A zero keeps the limit in force. A zero time-out, in contrast, is stored and becomes 10
  // seconds when dialling.
  if (uint32_t v = static_cast<uint32_t>(GetBE(data + 4, 4))) c->maxSend = v;
  if (uint32_t v = static_cast<uint32_t>(GetBE(data + 8, 4))) c->maxRecv = v;
  c->timeoutSeconds = static_cast<uint32_t>(GetBE(data + 24 + dhLength, 4));
  c->initialized = true;
  return 0;
}

int32_t nubrex_connector_connect(uint64_t id, int32_t channel, const char* url, int32_t clearBuffer) {
  Record(__func__, {std::to_string(id), std::to_string(channel), cp::sdk::ArgText(url), std::to_string(clearBuffer)});
  std::lock_guard lock(N().mutex);
  auto c = Find(id);
  if (!c) return kNotInitialized;
  if (!url) return kInvalidArgument;
  return BeginConnect(c, url, clearBuffer != 0);
}

int32_t nubrex_connector_connectIPs(uint64_t id, int32_t channel, const uint8_t* data, int32_t length,
                                    int32_t clearBuffer) {
  Record(__func__, {std::to_string(id), std::to_string(channel), std::to_string(clearBuffer)},
         data && length > 0 ? Bytes(data, data + length) : Bytes{});
  std::vector<std::string> urls;
  // Needs only the caller's bytes, so it runs before the lock. A list that does not decode is
  // therefore reported even when the id is unknown.
  if (!DecodeTexts(data, length, urls) || urls.empty()) return kInvalidArgument;
  std::lock_guard lock(N().mutex);
  auto c = Find(id);
  if (!c) return kNotInitialized;
  return BeginConnect(c, urls.front(), clearBuffer != 0);  // the stand-in dials the first address only
}

int32_t nubrex_connector_relayconnect(uint64_t id) {
  Record(__func__, {std::to_string(id)});
  std::lock_guard lock(N().mutex);
  auto c = Find(id);
  if (!c) return kNotInitialized;
  // The address comes from an earlier connect call; without one there is nothing to dial again.
  if (c->host.empty()) return kNoConnection;
  if (c->connecting) return kIsConnecting;
  // A live connection is given up without a disconnect notification. Messages not yet read stay in
  // their queues.
  Close(*c);
  c->purpose = Conn::Purpose::Relay;
  c->connecting = true;
  asio::post(N().io, [c] {
    std::lock_guard lock2(N().mutex);
    StartConnect(c);
  });
  return kSuccess;
}

int32_t nubrex_connector_disconnect(uint64_t id) {
  Record(__func__, {std::to_string(id)});
  std::lock_guard lock(N().mutex);
  auto c = Find(id);
  if (!c) return kNotInitialized;
  // Connecting includes the wait between reconnect attempts, so a disconnect ends those too.
  if (!c->connected && !c->connecting) return kNoConnection;
  Close(*c);
  NotifyBuffer(*c, "OnDisconnectProc", ResultBytes(kSuccess));
  return kSuccess;
}

int32_t nubrex_connector_writeData(uint64_t id, const uint8_t* data, int32_t size, int32_t rawUdp, uint32_t flags) {
  Record(__func__, {std::to_string(id), std::to_string(size), std::to_string(rawUdp), std::to_string(flags)},
         data && size > 0 ? Bytes(data, data + size) : Bytes{});
  std::lock_guard lock(N().mutex);
  auto c = Find(id);
  // Unlike the connect entries, which return result codes, the write entries return 1 or 0, and 1
  // means queued rather than sent. Size 0 is allowed, even with null data, and sends a frame of
  // just its kind byte.
  if (!c || !c->connected || size < 0 || (size > 0 && !data) || static_cast<uint32_t>(size) > c->maxSend) return 0;
  Send(c, rawUdp ? 'U' : 'D', data, static_cast<std::size_t>(size));
  return 1;
}

int32_t nubrex_connector_writeRoute(uint64_t id, const uint8_t* data, int32_t size, int32_t routeType,
                                    const uint8_t* route, int32_t routeLength) {
  Record(__func__, {std::to_string(id), std::to_string(size), std::to_string(routeType), std::to_string(routeLength)},
         data && size > 0 ? Bytes(data, data + size) : Bytes{});
  (void)route;
  std::lock_guard lock(N().mutex);
  auto c = Find(id);
  if (!c || !c->connected || size < 0 || (size > 0 && !data) || static_cast<uint32_t>(size) > c->maxSend) return 0;
  // The message travels as a plain 'D' frame. The route does not go on the wire; the journal keeps
  // its type and length.
  Send(c, 'D', data, static_cast<std::size_t>(size));
  return 1;
}

// One message per call; a message longer than the buffer is handed out over several calls, nothing dropped.
int32_t nubrex_connector_readData(uint64_t id, uint8_t* buffer, int32_t* size, int32_t rawUdp) {
  Record(__func__, {std::to_string(id), size ? std::to_string(*size) : "<null>", std::to_string(rawUdp)});
  std::lock_guard lock(N().mutex);
  auto c = Find(id);
  if (!c || !buffer || !size || *size <= 0) return 0;
  auto& queue = rawUdp ? c->udpIn : c->tcpIn;
  // Each queue has its own offset, so a half-read message is not disturbed by reading a datagram
  // in between.
  auto& offset = rawUdp ? c->udpOffset : c->tcpOffset;
  if (queue.empty()) {
    *size = 0;
    return 0;
  }
  const Bytes& front = queue.front();
  const std::size_t n = std::min<std::size_t>(front.size() - offset, static_cast<std::size_t>(*size));
  if (n) std::memcpy(buffer, front.data() + offset, n);
  // A message of 10 bytes read with a buffer of 4 comes out as 4, 4 and 2; the last call removes
  // it and resets the offset.
  offset += n;
  if (offset >= front.size()) {
    queue.pop_front();
    offset = 0;
  }
  *size = static_cast<int32_t>(n);
  return n > 0 ? 1 : 0;
}

int32_t nubrex_connector_sendPing(uint64_t id) {
  Record(__func__, {std::to_string(id)});
  std::lock_guard lock(N().mutex);
  auto c = Find(id);
  if (!c) return kNotInitialized;
  if (!c->connected) return kNoConnection;
  Bytes ping;
  // The first ping has sequence 1. The count belongs to the connector and runs on across
  // reconnects.
  PutU32(ping, ++c->pingSeq);
  PutU64(ping, NowMicros());
  Send(c, 'P', ping.data(), ping.size());
  return kSuccess;
}

void nubrex_connector_set_protocol_version(uint64_t id, int32_t headVersion, int32_t bodyVersion) {
  Record(__func__, {std::to_string(id), std::to_string(headVersion), std::to_string(bodyVersion)});
}

void nubrex_connector_set_authInfo(uint64_t id, int32_t type, const char* appid, int32_t channel, const char* openid,
                                   const char* token, const char* extInfo) {
  // The token is a credential: the journal shows only whether one came.
  Record(__func__, {std::to_string(id), std::to_string(type), cp::sdk::ArgText(appid), std::to_string(channel),
                    cp::sdk::ArgText(openid), token ? "<secret>" : "<null>", cp::sdk::ArgText(extInfo)});
  std::lock_guard lock(N().mutex);
  // A null open id clears the one set before, and an unknown id is ignored.
  if (auto c = Find(id)) c->openId = openid ? std::optional<std::string>(openid) : std::nullopt;
}

void nubrex_connector_set_clientType(uint64_t id, int32_t type) { Record(__func__, {std::to_string(id), std::to_string(type)}); }

void nubrex_connector_set_sockLinger(uint64_t id, int32_t linger) {
  Record(__func__, {std::to_string(id), std::to_string(linger)});
}

int32_t nubrex_connector_setRouteInfo(uint64_t id, int32_t routeType, const uint8_t* data, int32_t length) {
  Record(__func__, {std::to_string(id), std::to_string(routeType)}, data && length > 0 ? Bytes(data, data + length) : Bytes{});
  return 0;
}

void nubrex_connector_set_syncInfo(uint64_t id, uint32_t reserve, const uint8_t* data, int32_t length) {
  Record(__func__, {std::to_string(id), std::to_string(reserve), std::to_string(length)},
         data && length > 0 ? Bytes(data, data + length) : Bytes{});
}

int32_t nubrex_connector_get_connectedInfo(uint64_t id, uint8_t* buffer, int32_t capacity) {
  Record(__func__, {std::to_string(id), std::to_string(capacity)});
  std::lock_guard lock(N().mutex);
  auto c = Find(id);
  if (!c || !c->connected || !buffer) return 0;
  boost::system::error_code ec;
  // The overload with an error code is used because the peer may already be gone, and an exception
  // must not leave a C entry.
  const auto remote = c->socket.remote_endpoint(ec);
  if (ec) return 0;
  Bytes info;
  PutText(info, remote.address().to_string());
  // Stays 0 until the peer has sent a route change.
  PutU64(info, c->serverId);
  if (info.size() > static_cast<std::size_t>(capacity)) return 0;
  std::memcpy(buffer, info.data(), info.size());
  return 1;
}

int32_t nubrex_connector_clear_observer(uint64_t id) {
  Record(__func__, {std::to_string(id)});
  std::lock_guard lock(N().mutex);
  auto c = Find(id);
  if (!c) return 0;
  // Nothing turns it on again for this connector; only creating the id anew gives one with an
  // observer.
  c->observer = false;
  return 1;
}

int32_t nubrex_fenrowconnector_create(uint64_t id, int32_t manualUpdate) {
  Record(__func__, {std::to_string(id), std::to_string(manualUpdate)});
  std::lock_guard lock(N().mutex);
  if (N().createResult != 0) return N().createResult;
  // Both connector families share one table, so an id used here also replaces a connector of the
  // older kind. Automatic reconnecting stays off, so a lost connection is reported as an error at
  // once.
  if (auto old = Find(id)) Close(*old);
  auto c = std::make_shared<Conn>(N().io);
  c->id = id;
  N().conns[id] = c;
  return 0;
}

int32_t nubrex_fenrowconnector_initialize(uint64_t id, const uint8_t* data, int32_t length) {
  // The record carries the player's token: the journal keeps its length only.
  Record(__func__, {std::to_string(id), std::to_string(length)});
  std::lock_guard lock(N().mutex);
  auto c = Find(id);
  if (!c) return kNotInitialized;
  if (!data || length < 8) return kInvalidArgument;
  // The content of the record is not read, so the default limits and the 10-second time-out apply.
  c->initialized = true;
  return 0;
}

int32_t nubrex_fenrowconnector_connect(uint64_t id, const char* url, int32_t clearBuffer) {
  // The journal shows this call under the name of the older entry, with channel 0.
  return nubrex_connector_connect(id, 0, url, clearBuffer);
}

int32_t nubrex_fenrowconnector_relayconnect(uint64_t id, int32_t force, int32_t clearBuffer) {
  Record(__func__, {std::to_string(id), std::to_string(force), std::to_string(clearBuffer)});
  // Leaves two journal entries, its own and that of the older call. The force and clearBuffer
  // values go no further than the first.
  return nubrex_connector_relayconnect(id);
}

int32_t nubrex_fenrowconnector_disconnect(uint64_t id) { return nubrex_connector_disconnect(id); }

int32_t nubrex_fenrowconnector_canRelayconnect(uint64_t id) {
  Record(__func__, {std::to_string(id)});
  std::lock_guard lock(N().mutex);
  auto c = Find(id);
  // Matches the checks of the relay connect itself, so 1 means it would be accepted now. That
  // includes a connector which is still connected.
  return c && !c->host.empty() && !c->connecting ? 1 : 0;
}

int32_t nubrex_fenrowconnector_writeData(uint64_t id, const uint8_t* payload, const uint8_t* meta, int32_t metaLength) {
  Record(__func__, {std::to_string(id), std::to_string(metaLength)}, meta && metaLength > 0 ? Bytes(meta, meta + metaLength) : Bytes{});
  if (!meta || metaLength < 4) return 0;
  // The payload has no length argument; its size is taken from the first four bytes of the
  // metadata.
  const auto size = static_cast<int32_t>(GetBE(meta, 4));
  std::lock_guard lock(N().mutex);
  auto c = Find(id);
  if (!c || !c->connected || size < 0 || (size > 0 && !payload) || static_cast<uint32_t>(size) > c->maxSend) return 0;
  Bytes body;
  // Tells the receiver where the metadata ends, as the 'F' case of Deliver expects. Metadata of 8
  // bytes and a payload of 5 make a body of 4 + 8 + 5 = 17.
  PutU32(body, static_cast<uint32_t>(metaLength));
  body.insert(body.end(), meta, meta + metaLength);
  if (size) body.insert(body.end(), payload, payload + size);
  Send(c, 'F', body.data(), body.size());
  return 1;
}

// A metadata record larger than the caller's buffer cannot be handed over whole: that message is dropped.
int32_t nubrex_fenrowconnector_readData(uint64_t id, uint8_t* payload, int32_t* payloadSize, uint8_t* meta,
                                        int32_t* metaSize) {
  Record(__func__, {std::to_string(id)});
  std::lock_guard lock(N().mutex);
  auto c = Find(id);
  if (!c || !payloadSize || !meta || !metaSize || c->messages.empty()) return 0;
  // Moved out and removed before the sizes are compared, which is what drops a message whose
  // metadata does not fit.
  auto [m, p] = std::move(c->messages.front());
  c->messages.pop_front();
  if (m.size() > static_cast<std::size_t>(std::max(*metaSize, 0))) return 0;
  // A payload longer than the buffer is cut and its rest is lost, unlike in
  // nubrex_connector_readData. A null payload pointer still yields the metadata, with payload size
  // 0.
  const std::size_t n = std::min<std::size_t>(p.size(), static_cast<std::size_t>(std::max(*payloadSize, 0)));
  if (n && payload) std::memcpy(payload, p.data(), n);
  std::memcpy(meta, m.data(), m.size());
  *payloadSize = static_cast<int32_t>(payload ? n : 0);
  *metaSize = static_cast<int32_t>(m.size());
  return 1;
}

void* tarnic_connector_get_factory_instance(void) {
  Record(__func__);
  // Only the address matters: a non-null handle that is the same on each call and must not be
  // freed.
  static int factory = 0;
  return &factory;
}

}  // extern "C"
