// The rules of the information exchange after its first request, applied
// one datagram at a time, so that the blocking exchange and the scan engine
// follow exactly the same orders and limits.
#pragma once

#include <chrono>

#include "internal/a2s/info.h"
#include "internal/a2s/wire.h"
#include "internal/i18n/i18n.h"

namespace a2s {

class InfoReader {
 public:
  using Clock = std::chrono::steady_clock;
  enum class Next {
    Read,    // wait for the next datagram until ReadDeadline()
    Answer,  // send Answer() now under the renewed Deadline(), then AnswerSent
    Done,    // TakeInfo() holds the answer
    Failed,  // Failure() holds the error
  };

  // request is the first request, sent at sendTime with the overall
  // deadline; it must outlive the reader.
  InfoReader(ByteView request, Clock::duration timeout, Clock::time_point deadline, Clock::time_point sendTime)
      : request_(request), timeout_(timeout), deadline_(deadline), readDeadline_(deadline), sendTime_(sendTime) {}

  // One datagram received at `received`.
  Next OnDatagram(ByteView d, Clock::time_point received);
  // A read failed (its deadline passed, the socket was closed): the error
  // remembered from an unusable datagram wins over the read's own.
  i18n::Error OnReadError(const i18n::Error& err) const { return remembered_ ? remembered_ : err; }
  // After Answer: the answer was written at `now`, from which the ping
  // counts. Read, or Failed when that was the last datagram allowed.
  Next AnswerSent(Clock::time_point now);

  const Bytes& Answer() const { return answer_; }
  Clock::time_point Deadline() const { return deadline_; }          // for writes and reads
  Clock::time_point ReadDeadline() const { return readDeadline_; }  // for the next read
  Info TakeInfo() { return std::move(info_); }
  const i18n::Error& Failure() const { return failure_; }

 private:
  Next unusable(i18n::Error err, Clock::time_point now);

  ByteView request_;
  Clock::duration timeout_;
  Clock::time_point deadline_;
  Clock::time_point readDeadline_;
  Clock::time_point sendTime_;
  int datagrams_ = 0;
  int challenges_ = 0;
  i18n::Error remembered_;
  i18n::Error failure_;
  Bytes answer_;
  Info info_;
};

}  // namespace a2s
