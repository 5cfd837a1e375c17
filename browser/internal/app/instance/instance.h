// One browser per user: the running instance listens on a loopback TCP port
// named, with a secret token, in "Instance.json"; a second start hands its
// request over there and ends.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace instance {

// What a start asks of the browser; also the body of the activation message.
struct Request {
  std::string Connect;   // "connect": server address text; empty for none
  std::string Password;  // "password": server password; empty for none
  bool Direct = false;   // "direct": connect at once instead of opening the players dialog
  bool Open = false;     // "open": with no address, start the game alone

  bool Empty() const { return Connect.empty() && Password.empty() && !Direct && !Open; }
  bool operator==(const Request&) const = default;
};

// Compact JSON with every empty or false member left out; none when the
// request cannot be encoded.
std::optional<std::string> EncodeRequest(const Request& r);
// The JSON object into a request: member names in any letter case, unknown
// members ignored. False (and out untouched) for anything else.
bool DecodeRequest(std::string_view text, Request& out);

// 16 bytes of the system's cryptographic random source as 32 lower-case
// hexadecimal digits. Empty when the source fails.
std::string newToken();

// "ACTIVATE " and the token, then a line feed and the request's JSON when
// the request is not empty; none when the request cannot be encoded.
std::optional<std::string> activateMessage(std::string_view token, const Request& r);

// What one connection sent (at most kMaxMessage bytes) as the instance
// reads it: the request when the first line equals expected ("ACTIVATE " and
// the token); a body that does not decode counts as an empty request. None
// for anything else.
std::optional<Request> readActivation(std::string_view message, std::string_view expected);

// Byte strings of equal length compared in time that does not depend on
// where they differ; unequal lengths compare false at once.
bool constantTimeEqual(std::string_view a, std::string_view b);

// Time limits of the exchange.
inline constexpr std::chrono::milliseconds kConnectTimeout{500};
inline constexpr std::chrono::milliseconds kExchangeTimeout{500};
inline constexpr std::chrono::milliseconds kServerReadTimeout{500};
inline constexpr size_t kMaxMessage = 4096;
inline constexpr std::string_view kReply = "VTR-OK";

// Hands r to the instance listening at 127.0.0.1:port with token; true
// exactly when it answered "VTR-OK". A listener run by another user is not
// told anything.
bool activateExisting(int port, const std::string& token, const Request& r);

// The listening socket of this instance. Close may be called any number of
// times, from any thread; it ends the accept loop.
class Listener {
 public:
  // Listens on 127.0.0.1 at a port the system picks; null and err set on
  // failure.
  static std::shared_ptr<Listener> Open(std::string* err);
  ~Listener();
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  int Port() const { return port_; }
  void Close();
  bool Closed() const;

  // The accept loop's side: waits for the next connection; -1 once closed.
  int Accept();

 private:
  Listener() = default;
  mutable std::mutex mu_;
  int fd_ = -1;    // the listening socket; -1 after the loop let go of it
  int wake_ = -1;  // eventfd written by Close
  bool closed_ = false;
  int port_ = 0;
};

// Starts the accept loop on a guarded task: one connection at a time, read
// for at most 500 ms and 4096 bytes; "VTR-OK" and a queued request for a
// first line equal to "ACTIVATE <token>", silence for anything else.
void serveActivate(std::shared_ptr<Listener> listener, std::string token);

// The requests accepted and not yet taken: room for 8, created on first use
// and never destroyed.
class ActivationQueue {
 public:
  static constexpr size_t kCapacity = 8;
  // False (and r dropped) when 8 are waiting.
  bool TryPut(Request r);
  // Waits for the next request.
  Request Take();
  // The next request if one comes within d.
  std::optional<Request> TakeFor(std::chrono::milliseconds d);
  size_t Size() const;

 private:
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::deque<Request> items_;
};
ActivationQueue& Activations();

// From now on the accept loop answers no one (set before a restart).
void SetRestarting();
bool Restarting();

// Closes the listener and removes "Instance.json" while it still holds this
// run's token; later runs do nothing.
using Release = std::function<void()>;

// How the single-instance check ended.
struct Outcome {
  enum class Kind {
    Instance,        // this process is the instance; release set
    HandedOver,      // a running instance took the request (or the start race was lost)
    ListenerFailed,  // no listener could be opened
  };
  Kind kind = Kind::Instance;
  Release release;
};

// The check itself, without ending the process. pause is the wait before
// the instance file is read back (100 ms).
Outcome checkSingleInstance(const Request& start, std::chrono::milliseconds pause = std::chrono::milliseconds(100));

// The check as the program runs it: ends the process with 0 when another
// instance took the request and with 1 when no listener could be opened;
// otherwise returns the release action.
Release CheckSingleInstance(const Request& start);

}  // namespace instance
