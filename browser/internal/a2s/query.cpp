// The information and player exchanges over one connected socket each.
#include "internal/a2s/a2s.h"

#include <algorithm>

#include "internal/a2s/info_reader.h"
#include "internal/a2s/pool.h"
#include "internal/a2s/split.h"

namespace a2s {

// Expects the request to have been sent already. The reader decides what each datagram means,
// while this loop only moves bytes and keeps the deadlines.
std::pair<Info, i18n::Error> readA2SInfo(UdpConn& conn, ByteView request, Clock::duration timeout,
                                         Clock::time_point deadline, Clock::time_point sendTime) {
  PooledBuf buf;
  InfoReader reader(request, timeout, deadline, sendTime);
  for (;;) {
    // Asked for again on every round, since the reader may change it after a datagram.
    conn.SetReadDeadline(reader.ReadDeadline());
    auto [n, err] = conn.Read(buf.span());
    if (err) return {{}, reader.OnReadError(err)};
    InfoReader::Next next = reader.OnDatagram(ByteView(buf.data(), n), Clock::now());
    // The reader wants a reply sent, such as the answer to a challenge. AnswerSent then gives the
    // next state, which the two checks below handle like any other; a state that is neither Done
    // nor Failed leads to another read.
    if (next == InfoReader::Next::Answer) {
      conn.SetDeadline(reader.Deadline());
      if (i18n::Error werr = conn.Write(reader.Answer())) return {{}, werr};
      next = reader.AnswerSent(Clock::now());
    }
    if (next == InfoReader::Next::Done) return {reader.TakeInfo(), nullptr};
    if (next == InfoReader::Next::Failed) return {{}, reader.Failure()};
  }
}

std::pair<Info, i18n::Error> queryInfo(std::string_view host, int port, Clock::duration timeout,
                                       const utils::Stop& stop) {
  auto [conn, err] = UdpConn::Dial(host, port, timeout);
  if (err) return {{}, err};
  // Declared after conn: the tie is released before the socket goes.
  utils::StopTie tie = utils::CloseOnStop(*conn, stop);
  // The clock starts after Dial, so time spent on opening the socket is not taken from the
  // exchange.
  const Clock::time_point deadline = Clock::now() + timeout;
  conn->SetDeadline(deadline);
  // Taken before the write, so the time spent sending counts too.
  const Clock::time_point sendTime = Clock::now();
  if (i18n::Error werr = conn->Write(kInfoRequest)) return {{}, werr};
  return readA2SInfo(*conn, kInfoRequest, timeout, deadline, sendTime);
}

// Each call gets the full timeout afresh, so a player query that meets a challenge may wait for
// two of them.
std::pair<Bytes, i18n::Error> a2sRoundTrip(UdpConn& conn, ByteView request, Clock::duration timeout) {
  conn.SetDeadline(Clock::now() + timeout);
  if (i18n::Error err = conn.Write(request)) return {{}, err};
  PooledBuf buf;
  auto [n, err] = conn.Read(buf.span());
  if (err) return {{}, err};
  const ByteView d(buf.data(), n);
  // d is a view into the buffer that is handed over with it, so its bytes hold only until the next
  // read into that buffer.
  if (hasSplitHeader(d)) return reassembleSplit(conn, d, buf.span());
  // Copied out because the pooled buffer goes back when this function returns.
  return {Bytes(d.begin(), d.end()), nullptr};
}

std::pair<std::vector<rawPlayer>, i18n::Error> queryPlayers(std::string_view host, int port, Clock::duration timeout) {
  auto [conn, err] = UdpConn::Dial(host, port, timeout);
  if (err) return {{}, err};
  auto [reply, rerr] = a2sRoundTrip(*conn, kPlayersRequest, timeout);
  if (rerr) return {{}, rerr};
  // Four header bytes and the type byte are the least a reply can have; a challenge needs four
  // more, hence the 9 below.
  if (reply.size() < 5) return {{}, ErrShortPacket()};
  if (!hasSingleHeader(reply)) return {{}, ErrBadHeader()};
  if (reply[4] == kTypeChallenge) {
    if (reply.size() < 9) return {{}, ErrShortPacket()};
    // Sent over the same socket, so the server sees it come from the address that was given the
    // challenge. Only one challenge is answered; a second one goes on to the parser.
    const Bytes answer = playersChallengeAnswer(ByteView(reply).subspan(5, 4));
    auto [second, serr] = a2sRoundTrip(*conn, answer, timeout);
    if (serr) return {{}, serr};
    if (second.size() < 5 || !hasSingleHeader(second)) return {{}, ErrBadHeader()};
    reply = std::move(second);
  }
  // Skips the four header bytes but keeps the type byte, which the parser gets first.
  return parseA2SPlayerBody(ByteView(reply).subspan(4));
}

}  // namespace a2s
