// The fight's cost: 16 bots against 16 in the harness room for 60 s at 100 frames a second, each side armed
// and facing the other; plug-in milliseconds per frame, traces per bot-second and microseconds per think.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "bench/think_harness.h"
#include "console/config.h"
#include "console/weapon_table.h"
#include "engine/convar.h"
#include "tests/behaviour/task_seam.h"

using namespace bot;
using bot::bench::ThinkHarness;

namespace {

constexpr int kM4a1 = 22, kKnife = 29;

// Until it meets an enemy a bot stands; the fight itself runs in the real combat tasks.
void Stand(Bot& b) { b.forwardSpeed = b.sideSpeed = 0.0f; }

// Engine entries the fight reaches beyond the harness and the quiet messages: quiet answers.
uint8_t* NoSet(const float*) { return nullptr; }
int Visible(const Edict*, uint8_t*) { return 1; }
int Empty(const float*) { return -1; }
void NoCommand(Edict*, const char*, ...) {}
void EmitSound(Edict*, int, const char*, float, float, int, int) {}
const char* NoText(const char*) { return ""; }
// Every player's name lies at offset 1 of the string pool.
const char kStrings[] = "\0Fighter";

void ArmTheRoom(ThinkHarness& h) {
  ThinkHarness::side().FillMessages(64);
  EngineFunctions& t = ThinkHarness::side().table;
  t.set<EngineSlot::SetFatPVS>(&NoSet);
  t.set<EngineSlot::SetFatPAS>(&NoSet);
  t.set<EngineSlot::CheckVisibility>(&Visible);
  t.set<EngineSlot::PointContents>(&Empty);
  t.set<EngineSlot::EngineClientCommand>(&NoCommand);
  t.set<EngineSlot::EmitSound>(&EmitSound);
  t.set<EngineSlot::CvarGetString>(&NoText);
  ThinkHarness::side().globals.string_base = kStrings;
  engine().take(&t, &ThinkHarness::side().globals);
  FillBuiltinWeapons(config().weapons);
  config().weapon_properties[kM4a1].ammo_index = 4;
  for (const char* name : {"use_engine_pvs_check", "notice_model", "check_darkness"}) cv(name).SetFloat(0.0f);
  ClientTable& table = ClientTable::instance();
  table.Refresh();
  for (size_t i = 0; i < h.size(); ++i) {
    Bot& b = h.bot(i);
    const int side = static_cast<int>(i % 2);
    EntityVars& v = b.entity->v;
    // Two lines 1200 units apart, facing each other, rifles loaded.
    v.origin[0] = side == 0 ? -600.0f : 600.0f;
    v.origin[1] = -750.0f + 100.0f * static_cast<float>(i / 2);
    v.v_angle[1] = side == 0 ? 0.0f : 180.0f;
    v.flags |= kFlagOnGround;
    v.fov = 90.0f;
    v.netname = 1;
    v.weapons = (1 << kM4a1) | (1 << kKnife);
    b.team = side;
    b.alive = true;
    b.clipAmmo[kM4a1] = 30;
    b.reserveAmmo[4] = 90;
    b.currentWeapon = kM4a1;
    b.currentWeaponType = kWeaponRifle;
    ClientEntry* e = table.find(b.entity);
    if (e != nullptr) e->team = e->compare_team = side;
  }
}

// Plug-in milliseconds per frame (mean, 99th percentile, worst), traces per bot-second, microseconds per think
// and the share of thinks with an enemy in sight.
void BM_SixteenAgainstSixteen100Fps(benchmark::State& state) {
  TaskHandler normal = test::ReplaceTaskHandler(kTaskNormal, &Stand);
  for (auto _ : state) {
    ThinkHarness h(32);
    ArmTheRoom(h);
    const float frame_time = 0.01f;
    const int frames = 6000;
    std::vector<double> ms;
    ms.reserve(frames);
    std::vector<float> last(h.size(), -1.0f);
    long thinks = 0, fighting = 0;
    const long traces = ThinkHarness::side().traces;
    double total = 0.0;
    for (int i = 0; i < frames; ++i) {
      const double s = h.Frame(frame_time);
      total += s;
      ms.push_back(s * 1000.0);
      for (size_t k = 0; k < h.size(); ++k) {
        Bot& b = h.bot(k);
        if (b.lastUpdateTime == last[k]) continue;
        last[k] = b.lastUpdateTime;
        ++thinks;
        if (b.enemy != nullptr) ++fighting;
      }
    }
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    state.counters["mean_ms"] = total * 1000.0 / frames;
    state.counters["p99_ms"] = sorted[static_cast<size_t>(static_cast<double>(sorted.size()) * 0.99)];
    state.counters["max_ms"] = sorted.back();
    state.counters["traces_per_bot_s"] = static_cast<double>(ThinkHarness::side().traces - traces) / 32.0 / 60.0;
    state.counters["us_per_think"] = thinks > 0 ? total * 1e6 / static_cast<double>(thinks) : 0.0;
    state.counters["fighting_share"] = thinks > 0 ? static_cast<double>(fighting) / static_cast<double>(thinks) : 0.0;
  }
  test::ReplaceTaskHandler(kTaskNormal, normal);
}
BENCHMARK(BM_SixteenAgainstSixteen100Fps)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
