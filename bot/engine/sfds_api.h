// The dedicated-server interface some engines offer through their CreateInterface.
#pragma once

#include <cstdint>

namespace bot {

inline constexpr const char* kSfdsInterfaceName = "VRESFDS_SFDS_API_VERSION001";
inline constexpr int kSfdsMajorVersion = 3;
inline constexpr int kSfdsMinimumMinor = 15;

struct SfdsClient;  // one client slot of the engine, opaque

// The functions of the interface; the first drops a client.
struct SfdsFunctions {
  void (*drop_client)(SfdsClient* client, bool crash, const char* format, ...);
};

// The server record of the interface.
struct SfdsServer {
  int (*client_count)(SfdsServer* self);
  SfdsClient* (*client)(SfdsServer* self, int index);  // index from 0
};

// The interface the engine module's CreateInterface gives for kSfdsInterfaceName.
struct SfdsApi {
  int (*major_version)(SfdsApi* self);
  int (*minor_version)(SfdsApi* self);
  const SfdsFunctions* (*functions)(SfdsApi* self);
  SfdsServer* (*server)(SfdsApi* self);
};

// The engine module's factory: the interface of a name, with 0 in
// return_code on success.
using CreateInterfaceFn = void* (*)(const char* name, int* return_code);

}  // namespace bot
