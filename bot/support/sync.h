// Mutex and condition variable of the support library, over the system's own.
#pragma once

namespace tstd {

// Always taken exclusively; not recursive.
class Mutex {
 public:
  Mutex();
  ~Mutex();
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void lock();
  void unlock();

 private:
  friend class CondVar;
  // Big enough for the system's lock object; checked where it is built.
  alignas(8) unsigned char storage_[64];
};

class CondVar {
 public:
  CondVar();
  ~CondVar();
  CondVar(const CondVar&) = delete;
  CondVar& operator=(const CondVar&) = delete;

  // Releases the held mutex while waiting, without a time limit; may wake
  // without a signal, so callers wait in a loop.
  void wait(Mutex& mutex);
  void wake_one();
  void wake_all();

 private:
  alignas(8) unsigned char storage_[64];
};

// Holds a mutex for one scope.
class LockGuard {
 public:
  explicit LockGuard(Mutex& m) : mutex_(m) { mutex_.lock(); }
  ~LockGuard() { mutex_.unlock(); }
  LockGuard(const LockGuard&) = delete;
  LockGuard& operator=(const LockGuard&) = delete;

 private:
  Mutex& mutex_;
};

}  // namespace tstd
