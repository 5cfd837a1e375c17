/* Put before the C library in a test's child process: every host-name lookup takes
   TREVIN_SLOW_LOOKUP_MS milliseconds longer, as one waiting for a silent name server does. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <netdb.h>
#include <stdlib.h>
#include <time.h>

int getaddrinfo(const char* node, const char* service, const struct addrinfo* hints, struct addrinfo** res) {
  static int (*next)(const char*, const char*, const struct addrinfo*, struct addrinfo**);
  if (next == NULL) next = (int (*)(const char*, const char*, const struct addrinfo*, struct addrinfo**))dlsym(RTLD_NEXT, "getaddrinfo");
  const char* delay = getenv("TREVIN_SLOW_LOOKUP_MS");
  long ms = delay != NULL ? atol(delay) : 0;
  struct timespec pause = {ms / 1000, (ms % 1000) * 1000000L};
  if (ms > 0) nanosleep(&pause, NULL);
  return next(node, service, hints, res);
}
