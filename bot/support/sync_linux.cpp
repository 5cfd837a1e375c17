// Linux side of the mutex and condition variable.
#include <pthread.h>

#include "support/fatal.h"
#include "support/sync.h"

namespace tstd {
namespace {

template <class T>
T* as(unsigned char* storage) {
  return reinterpret_cast<T*>(storage);
}

}  // namespace

static_assert(sizeof(pthread_mutex_t) <= 64 && alignof(pthread_mutex_t) <= 8);
static_assert(sizeof(pthread_cond_t) <= 64 && alignof(pthread_cond_t) <= 8);

// Held only for a few instructions at a time, so a waiter spins briefly
// before it sleeps, as the other system's slim locks do.
Mutex::Mutex() {
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_ADAPTIVE_NP);
  int failed = pthread_mutex_init(as<pthread_mutex_t>(storage_), &attributes);
  pthread_mutexattr_destroy(&attributes);
  if (failed != 0) fatal_error("Mutex: initialisation failed");
}
Mutex::~Mutex() { pthread_mutex_destroy(as<pthread_mutex_t>(storage_)); }
void Mutex::lock() { pthread_mutex_lock(as<pthread_mutex_t>(storage_)); }
void Mutex::unlock() { pthread_mutex_unlock(as<pthread_mutex_t>(storage_)); }

CondVar::CondVar() {
  if (pthread_cond_init(as<pthread_cond_t>(storage_), nullptr) != 0) fatal_error("CondVar: initialisation failed");
}
CondVar::~CondVar() { pthread_cond_destroy(as<pthread_cond_t>(storage_)); }
void CondVar::wait(Mutex& mutex) {
  pthread_cond_wait(as<pthread_cond_t>(storage_), as<pthread_mutex_t>(mutex.storage_));
}
void CondVar::wake_one() { pthread_cond_signal(as<pthread_cond_t>(storage_)); }
void CondVar::wake_all() { pthread_cond_broadcast(as<pthread_cond_t>(storage_)); }

}  // namespace tstd
