// The information exchange's per-datagram rules: challenges answered at
// most twice, a 300 ms grace after anything unusable, at most 8 datagrams.
#include "internal/a2s/info_reader.h"

#include <algorithm>

#include "internal/a2s/a2s.h"

namespace a2s {

InfoReader::Next InfoReader::unusable(i18n::Error err, Clock::time_point now) {
  remembered_ = std::move(err);
  readDeadline_ = std::min(now + kGraceAfterBadReply, deadline_);
  if (datagrams_ < kMaxInfoDatagrams) return Next::Read;
  failure_ = remembered_;
  return Next::Failed;
}

InfoReader::Next InfoReader::AnswerSent(Clock::time_point now) {
  sendTime_ = now;
  if (datagrams_ < kMaxInfoDatagrams) return Next::Read;
  failure_ = remembered_ ? remembered_ : ErrShortPacket();
  return Next::Failed;
}

InfoReader::Next InfoReader::OnDatagram(ByteView d, Clock::time_point received) {
  ++datagrams_;
  if (d.size() < 5 || !hasSingleHeader(d)) return unusable(ErrBadHeader(), received);
  const uint8_t type = d[4];
  if (type == kTypeChallenge) {
    if (d.size() < 9 || challenges_ >= 2) return unusable(ErrShortPacket(), received);
    // Always the first request, never an earlier answer, plus this challenge.
    answer_ = infoChallengeAnswer(request_, d.subspan(5, 4));
    ++challenges_;
    deadline_ = readDeadline_ = Clock::now() + timeout_;
    sendTime_ = Clock::now();
    return Next::Answer;
  }
  if (type == kTypeInfo) {
    auto [info, err] = parseA2SInfoBody(d.subspan(4));
    if (err) return unusable(std::move(err), received);
    info.Ping = std::chrono::duration_cast<std::chrono::milliseconds>(received - sendTime_).count();
    info_ = std::move(info);
    return Next::Done;
  }
  return unusable(ErrUnsupportedType(), received);
}

}  // namespace a2s
