// The worker pool's bounded stop: the server thread waits a limited time for the workers, then leaves the pool to end
// by itself.
#pragma once

#include <cstdint>

namespace tstd {
class ThreadPool;
}

namespace bot {

// Takes the pool (made with new). True when every task queued before the call ended within ms and the pool is
// joined and freed; false when the wait ran out: the pool then keeps the library mapped, joins its workers and frees
// itself on a thread of its own once those tasks have ended. Tasks must own what they touch.
bool StopPoolWithin(tstd::ThreadPool* pool, uint32_t ms);

}  // namespace bot
