// Fun modes: seven server-wide looks switched through tn_fun_mode, each switch undoing what the last one changed.
#include <cctype>
#include <cmath>

#include "behaviour/roster.h"
#include "engine/client_table.h"
#include "engine/convar.h"
#include "engine/engine.h"
#include "engine/game.h"
#include "engine/message_ids.h"
#include "engine/message_writer.h"
#include "server/server.h"
#include "support/hash_map.h"
#include "support/random.h"

namespace bot {

namespace {

// Gives every player or bot a shared look and keeps it in place for as long as the mode lasts.
// ApplyFunMode parses the variable's text into a number and compares it with the one stored in
// fun_mode; on a difference it undoes the old look, stores the new number and, for gravity, saves
// the old value. The switch below that runs on each call, changed or not, so late joiners and
// respawned bots get the look too. A mode's number is its index in kModeNames, so the name and
// announcement arrays must keep the same order.
constexpr int32_t kModeGravity = 6;
constexpr float kMarsGravity = 325.0f;
constexpr int32_t kRenderNormal = 0, kRenderTransTexture = 2;
constexpr int32_t kRenderFxGlowShell = 19;
constexpr int32_t kEffectBrightLight = 4;
constexpr int kTempEntitySparks = 9;

const char* const kModeNames[] = {"imsober",    "tronisback",  "itsnewyear", "imhaunted",
                                  "itstoodark", "stonedagain", "imonmars"};
const char* const kAnnouncements[] = {"Back to Life, back to Reality", "from the eighties with Love",
                                      "Really ? That soon ?",          "and the Ghosts are coming for you",
                                      "the Bots will light your way",  "feeling dizzy now ?",
                                      "feel that Gravity..."};

// Answers 0 when neither source exists; ApplyFunMode then finds nothing worth restoring, as it
// skips saved values under 0.01.
float Gravity() {
  if (EngineVariableRecord* r = game().FindEngineVariable("sv_gravity")) return r->value;
  return engine().has<EngineSlot::CvarGetFloat>() ? engine().call<EngineSlot::CvarGetFloat>("sv_gravity") : 0.0f;
}
void SetGravity(float value) {
  if (engine().has<EngineSlot::EngineSetVariableValue>())
    engine().call<EngineSlot::EngineSetVariableValue>("sv_gravity", value);
}
bool NearlyEqual(float a, float b) {
  return std::fabs(a - b) <= std::fmax(0.001f, 1e-6f * std::fmax(std::fabs(a), std::fabs(b)));
}

// Every used client-table entry whose entity is valid; alive ones only when asked.
template <class F>
void ForEachClient(bool alive_only, F&& f) {
  Game& g = game();
  ClientTable& table = ClientTable::instance();
  for (int i = 1; i < ClientTable::kSlots; ++i) {
    ClientEntry& c = table.entry(i);
    if (c.entity == nullptr || (c.flags & kClientUsed) == 0 || !g.IsValidEntity(c.entity)) continue;
    if (alive_only && !g.IsAlive(c.entity)) continue;
    f(c);
  }
}
// Every roster bot whose entity is valid and alive.
template <class F>
void ForEachLivingBot(F&& f) {
  Game& g = game();
  for (Bot* b : roster().bots)
    if (g.IsValidEntity(b->entity) && g.IsAlive(b->entity)) f(*b->entity);
}

}  // namespace

// Matches without regard to case, so "ImOnMars" gives 6. "off" and "imsober" both give 0, and an
// unknown or empty name gives -1.
int32_t Server::ParseFunMode(tstd::StringRef name) {
  static tstd::HashMap<String, int32_t> modes = [] {
    tstd::HashMap<String, int32_t> m;
    for (int32_t i = 0; i < 7; ++i) *m.insert(String(kModeNames[i])) = i;
    *m.insert(String("off")) = 0;
    return m;
  }();
  String lowered(name);
  // The cast to unsigned char matters: tolower is undefined for the negative values a plain char
  // can hold.
  for (size_t i = 0; i < lowered.length(); ++i)
    lowered.data()[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(lowered.data()[i])));
  const int32_t* mode = modes.find(lowered);
  return mode != nullptr ? *mode : -1;
}

// Only writes the variable; the look changes at the next ApplyFunMode. -1 leaves the variable
// alone, while another number outside 1 to 6 writes "imsober".
void Server::SetFunMode(int32_t mode) const {
  if (mode == -1) return;
  cv("fun_mode").set(mode >= 1 && mode <= 6 ? kModeNames[mode] : kModeNames[0]);
}

tstd::StringRef Server::FunModeMessage(int32_t mode) { return kAnnouncements[mode >= 1 && mode <= 6 ? mode : 0]; }

void Server::ApplyFunMode() {
  FunModeState& s = fun_mode;
  int32_t mode = ParseFunMode(cv("fun_mode").text());
  if (mode != s.current_mode) {
    // Undo whatever the last mode changed, on everyone, before the next one starts.
    if (std::fabs(s.saved_gravity) >= 0.01f) {
      SetGravity(s.saved_gravity);
      // Zero marks "nothing saved", so a later switch won't put this old value over a newer
      // gravity.
      s.saved_gravity = 0.0f;
    }
    // Dead players are included, or they would keep the old look after respawning.
    ForEachClient(false, [](ClientEntry& c) {
      EntityVars& v = c.entity->v;
      v.rendermode = kRenderNormal;
      v.renderamt = 0.0f;
      v.renderfx = 0;
      v.effects &= ~kEffectBrightLight;
    });
    s.shake_timer.clear();
    s.current_mode = mode;
    if (mode == kModeGravity) {
      // Read before the write: with gravity at 800, 800 is saved and comes back at the next
      // switch. The other way round would save 325.
      s.saved_gravity = Gravity();
      SetGravity(kMarsGravity);
    }
  }
  switch (s.current_mode) {
    case 1:
      ForEachClient(true, [](ClientEntry& c) {
        EntityVars& v = c.entity->v;
        if (v.renderfx == kRenderFxGlowShell) return;  // keeps its colour until the next switch
        v.renderfx = kRenderFxGlowShell;
        v.renderamt = 10.0f;
        bool terrorist = c.compare_team == 0;
        v.rendercolor[0] = terrorist ? 255.0f : 0.0f;
        v.rendercolor[1] = 0.0f;
        v.rendercolor[2] = terrorist ? 0.0f : 255.0f;
      });
      break;
    case 2:
      ForEachLivingBot([](Edict& e) {
        const float eyes[3] = {e.v.origin[0] + e.v.view_ofs[0], e.v.origin[1] + e.v.view_ofs[1],
                               e.v.origin[2] + e.v.view_ofs[2]};
        MessageWriter(kMsgPvs, kSvcTempEntity, eyes, nullptr)
            .WriteByte(kTempEntitySparks)
            .WriteCoord(eyes[0])
            .WriteCoord(eyes[1])
            .WriteCoord(eyes[2]);
      });
      break;
    case 3:
      ForEachLivingBot([](Edict& e) {
        // The amount runs from 0 to 255, so 100 leaves the bot about 39 percent opaque.
        e.v.rendermode = kRenderTransTexture;
        e.v.renderamt = 100.0f;
      });
      break;
    case 4: ForEachLivingBot([](Edict& e) { e.v.effects |= kEffectBrightLight; }); break;
    case 5: ShakeScreens(); break;
    case kModeGravity:
      // Puts the value back if something else changed it during the mode, and skips the write
      // while it still holds.
      if (!NearlyEqual(Gravity(), kMarsGravity)) SetGravity(kMarsGravity);
      break;
    default: break;
  }
}

void Server::ShakeScreens() {
  int32_t id = MessageIds::instance().GetEngineMessageId(NetMsg::ScreenShake);
  if (id < 0 || !fun_mode.shake_timer.passed()) return;
  ForEachClient(true, [id](ClientEntry& c) {
    if ((c.entity->v.flags & kFlagOnGround) == 0) return;
    // Amplitude and duration are fixed point with 4096 to the unit, frequency with 256: nearly 16
    // strong, 10 seconds long, frequency 1.
    MessageWriter(kMsgOneUnreliable, id, nullptr, c.entity).WriteShort(65535).WriteShort(40960).WriteShort(256);
  });
  // One timer serves all players and restarts even if nobody was on the ground to be shaken.
  fun_mode.shake_timer.set(tstd::RandomInstance().get_float(10.0f, 20.0f));
}

}  // namespace bot
