// Server: the plug-in's top, which ties the layers together: start-up, the frame driver around the game's frame, the
// level's start and end, the worker pool they run and the fun modes.
#pragma once

#include <cstdint>

#include "engine/edict.h"
#include "engine/game.h"
#include "engine/names.h"
#include "support/string.h"
#include "support/thread_pool.h"
#include "support/timers.h"

namespace bot {

// The fun modes' state: the active mode, the gravity it replaced and the screen-shake timer.
struct FunModeState {
  int32_t current_mode = 0;
  float saved_gravity = 0.0f;  // 0: nothing saved
  tstd::Deadline shake_timer;  // unset: the next shake is due at once
};

class Server {
 public:
  static Server& instance();

  // The start-up inside GiveFnptrsToDll; true in host mode (no forwarding).
  bool Postload();
  // The load banner after the game's initialisation.
  void PrintBanner();

  // The frame driver and the level's start and end.
  void BeforeFrame();
  void SlowFrame();
  void AfterFrame();
  // The fake pings to the humans holding the scoreboard key.
  void BroadcastPings();
  void LevelStart(Edict* entities, int entity_count, int max_clients);
  void LevelEnd();
  void StartWorkerPool(int requested);
  // Stops the pool's jobs and frees it, waiting at most pool_stop_wait_ms for its workers (level end, host detach);
  // a pool still busy then ends by itself.
  void StopWorkerPool();
  void DetectGameModes();
  void EnforcePeacefulFeatures();
  // Spawn counting of the first-spawn hook.
  void CountSpawn(Edict* entity);
  tstd::ThreadPool* worker_pool() const { return pool_; }
  // Processors the pool is sized for; a test may set it (0: ask the system).
  int processor_count_override = 0;
  // How long the pool's stop waits for its workers; a test may shorten it.
  uint32_t pool_stop_wait_ms = 2000;

  // Fun modes: the number of a mode name in any case (-1 for none), the name written into tn_fun_mode, the
  // announcement, and the per-frame step that switches modes and applies the current one.
  static int32_t ParseFunMode(tstd::StringRef name);
  void SetFunMode(int32_t mode) const;
  static tstd::StringRef FunModeMessage(int32_t mode);
  void ApplyFunMode();
  FunModeState fun_mode;

  FrameTimer slow_frame;
  FrameTimer quarter_frame;

  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

 private:
  Server();
  ~Server();
  void CreateDataFolders();
  void LoadTrustAnchors();
  void DetectEngine();
  void RegisterServerCommands();
  bool DetectSf25();
  bool DetectEmberline();
  void ShakeScreens();

  tstd::ThreadPool* pool_ = nullptr;  // owned; from the level start to the level end
};

inline Server& server() { return Server::instance(); }

// The pure parts of the start-up and the frame driver, for tests.
namespace startup {
// Banner description and flag list for a flag word and SIMD features.
struct SimdFeatures {
  bool listed = false;  // the platform allows listing
  bool sse41 = false;
  bool sse42 = false;
  bool neon = false;
  bool rvv = false;
};
SimdFeatures CurrentSimd();
String GameDescription(uint32_t flags);
String FlagList(uint32_t flags, const SimdFeatures& simd);
// Worker threads of the pool for a request on p processors.
int PoolThreads(int requested, int processors);
// The slow frame's interval for a frame time.
float SlowInterval(float frame_time);
// True when a phrase is one of the two release phrases of the fake-client features.
bool IsReleasePhrase(tstd::StringRef phrase);
}  // namespace startup

}  // namespace bot
