// Server-query datagrams written from the published layouts, and a loopback receiver that reads them back.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace bot::test {

struct QueryPlayer {
  uint8_t index = 0;
  std::string name;
  int32_t score = 0;
  float duration = 0.0f;
};

// A datagram with the offsets of its fields of interest.
struct Datagram {
  std::vector<uint8_t> bytes;
  std::vector<size_t> durations;  // "D": where each player's duration begins
  size_t bots_at = 0;             // "I": the bots byte
};

class DatagramWriter {
 public:
  explicit DatagramWriter(char type, bool split = false) {
    for (int i = 0; i < 3; ++i) d.bytes.push_back(0xFF);
    d.bytes.push_back(split ? 0xFE : 0xFF);
    d.bytes.push_back(static_cast<uint8_t>(type));
  }
  DatagramWriter& u8(uint8_t v) {
    d.bytes.push_back(v);
    return *this;
  }
  DatagramWriter& text(const std::string& s) {
    d.bytes.insert(d.bytes.end(), s.begin(), s.end());
    d.bytes.push_back(0);
    return *this;
  }
  template <class T>
  DatagramWriter& raw(T v) {
    uint8_t b[sizeof(T)];
    std::memcpy(b, &v, sizeof b);  // the test machine is little-endian, as the protocol
    d.bytes.insert(d.bytes.end(), b, b + sizeof b);
    return *this;
  }
  size_t size() const { return d.bytes.size(); }
  Datagram d;
};

inline Datagram PlayerList(const std::vector<QueryPlayer>& players, bool split = false) {
  DatagramWriter w('D', split);
  w.u8(static_cast<uint8_t>(players.size()));
  for (const QueryPlayer& p : players) {
    w.u8(p.index).text(p.name).raw(p.score);
    w.d.durations.push_back(w.size());
    w.raw(p.duration);
  }
  return w.d;
}

inline Datagram Information(uint8_t players, uint8_t max_players, uint8_t bots) {
  DatagramWriter w('I');
  w.u8(48).text("Dunmark server").text("de_dust").text("dunmark").text("Dunmark").raw<uint16_t>(10);
  w.u8(players).u8(max_players);
  w.d.bots_at = w.size();
  w.u8(bots).u8('d').u8('l').u8(0).u8(1).text("1.1.2.7");
  return w.d;
}

// The older information reply: its bots byte is the datagram's last byte.
inline Datagram OldInformation(uint8_t bots) {
  DatagramWriter w('m');
  w.text("127.0.0.1:27015").text("Dunmark server").text("de_dust").text("dunmark").text("Dunmark");
  w.u8(12).u8(32).u8(47).u8('d').u8('l').u8(1).u8(0).u8(0);
  w.d.bots_at = w.size();
  w.u8(bots);
  return w.d;
}

inline float FloatAt(const std::vector<uint8_t>& bytes, size_t at) {
  float v = 0.0f;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

// Two UDP sockets on 127.0.0.1: one sends, the other receives.
class LoopbackPair {
 public:
  LoopbackPair() {
    receiver = ::socket(AF_INET, SOCK_DGRAM, 0);
    sender = ::socket(AF_INET, SOCK_DGRAM, 0);
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(receiver, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t n = sizeof address;
    ::getsockname(receiver, reinterpret_cast<sockaddr*>(&address), &n);
  }
  ~LoopbackPair() {
    ::close(receiver);
    ::close(sender);
  }
  LoopbackPair(const LoopbackPair&) = delete;
  LoopbackPair& operator=(const LoopbackPair&) = delete;

  ssize_t Send(const std::vector<uint8_t>& bytes) {
    return ::sendto(sender, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  }
  // The next datagram, or empty after a generous wait.
  std::vector<uint8_t> Receive() {
    pollfd p{receiver, POLLIN, 0};
    if (::poll(&p, 1, 10000) != 1) return {};
    std::vector<uint8_t> out(65536);
    ssize_t n = ::recv(receiver, out.data(), out.size(), 0);
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
  }
  std::vector<uint8_t> RoundTrip(const std::vector<uint8_t>& bytes) {
    if (Send(bytes) != static_cast<ssize_t>(bytes.size())) return {};
    return Receive();
  }

  int receiver = -1;
  int sender = -1;
  sockaddr_in address{};
};

}  // namespace bot::test
