// A wake-up of one slot that a poll loop can wait on.
#pragma once

namespace app {

// A notification queue of one slot: notifying a full slot does nothing.
class Notifier {
 public:
  Notifier();
  ~Notifier();
  Notifier(const Notifier&) = delete;
  Notifier& operator=(const Notifier&) = delete;
  void Notify();
  int Fd() const { return fd_; }
  // Empties the slot; whether it was full.
  bool Drain();

 private:
  int fd_ = -1;
};

}  // namespace app
