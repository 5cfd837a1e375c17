// The engine's event registry: precached scripts by index, hooked handlers by script, and playback at once.
#include <strings.h>

#include <cstring>

#include "tests/testengine/test_engine.h"

// Numbers event scripts from 1 in the order they are precached, with 0 for none, and compares
// their names without regard to case. PlaybackLocal turns an index back into a script and builds
// the arguments from the local player's state; PlayEvent then finds the hooked handler and calls
// it before returning.
uint16_t CTestEngine::PrecacheEvent(const char* script) {
  if (!script || !*script) return 0;
  if (const uint16_t known = EventIndex(script)) return known;
  precachedEvents.emplace_back(script);
  return static_cast<uint16_t>(precachedEvents.size());
}

uint16_t CTestEngine::EventIndex(const std::string& script) const {
  // The first script, at position 0, gets index 1.
  for (size_t i = 0; i < precachedEvents.size(); ++i)
    if (strcasecmp(precachedEvents[i].c_str(), script.c_str()) == 0) return static_cast<uint16_t>(i + 1);
  return 0;
}

EventHandlerFn CTestEngine::HookedHandler(const std::string& script) const {
  // A later hook of the same script replaces the earlier one.
  for (size_t i = eventScripts.size(); i-- > 0;)
    if (strcasecmp(eventScripts[i].c_str(), script.c_str()) == 0) return eventHooks[i];
  return nullptr;
}

bool CTestEngine::PlaybackLocal(int flags, uint16_t index, const float* origin, const float* angles, float f1, float f2,
                                int i1, int i2, int b1, int b2) {
  // Checked first because index - 1 is used as a position below.
  if (index == 0 || index > precachedEvents.size()) return false;
  // Starts zeroed, so a null origin or angles reaches the handler as zeros.
  EventArgs args{};
  args.flags = flags;
  args.entityIndex = localPlayerIndex;
  if (origin) std::memcpy(args.origin, origin, sizeof args.origin);
  if (angles) std::memcpy(args.angles, angles, sizeof args.angles);
  std::memcpy(args.velocity, localVelocity, sizeof args.velocity);
  args.ducking = localDucking;
  args.fparam1 = f1;
  args.fparam2 = f2;
  args.iparam1 = i1;
  args.iparam2 = i2;
  args.bparam1 = b1;
  args.bparam2 = b2;
  return PlayEvent(precachedEvents[index - 1], args);
}

bool CTestEngine::PlayEvent(const std::string& script, EventArgs& args) {
  EventHandlerFn handler = HookedHandler(script);
  if (!handler) return false;
  // Counted before the call, so the handler already sees its own event included; an unhooked
  // script is not counted.
  ++playedEvents;
  handler(&args);
  return true;
}

int CTestEngine::AddModel(const std::string& path, int frames) {
  // The sprite handle doubles as the model index.
  const SpriteHandle handle = sprites.Add(path, 16, 16, frames);
  modelIndices[path] = handle;
  return handle;
}
