// The particle manager: the particle list, forces, the view frustum and the frame's update, sort and draw.
#include "core/particles/particle_man.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "core/bridge.h"
#include "core/fast_math.h"
#include "core/vector_ops.h"

namespace {

constexpr int kModelviewMatrix = 0x0BA6;
constexpr int kProjectionMatrix = 0x0BA1;

// Held in static storage, so a library unloaded without HUD_Shutdown leaves nothing behind on the heap
// but the particles themselves.
std::vector<CBaseParticle*> g_listStore;
std::vector<CBaseParticle*> g_hiddenStore;
std::vector<CBaseParticle*>* g_list = nullptr;    // set on first use, emptied at shutdown
std::vector<CBaseParticle*>* g_hidden = nullptr;  // scratch of one frame: the particles not drawn
// Scratch of one frame: the drawn particles with their keys side by side, so the sort reads no particle.
using KeyedParticle = std::pair<float, CBaseParticle*>;
std::vector<KeyedParticle> g_sortStore;
IParticleMan_Active g_manager;
int g_drawn = 0;
std::vector<ParticleForce> g_forces;
ParticleFrameState g_frame;
CvarRecord* g_statsCvar = nullptr;

std::vector<CBaseParticle*>& List() {
  if (!g_list) g_list = &g_listStore;
  return *g_list;
}

// The vector times the inverse of its length; the zero vector gives straight up.
void UnitOf(const float* v, float* out) {
  float lengthSq = VecDot(v, v);
  if (lengthSq == 0.0f) {
    out[0] = out[1] = 0.0f;
    out[2] = 1.0f;
    return;
  }
  VecScale(v, FastInvSqrt(lengthSq), out);
}

void ApplyForce(const ParticleForce& f) {
  for (CBaseParticle* p : List()) {
    if (!p->forcesApply) continue;
    float half = p->size / 5.0f;
    float distSq = 0.0f;
    for (int i = 0; i < 3; ++i) {
      float lo = p->origin[i] - half, hi = p->origin[i] + half;
      float d = f.origin[i] < lo ? lo - f.origin[i] : (f.origin[i] > hi ? f.origin[i] - hi : 0.0f);
      distSq += d * d;
    }
    if (distSq > f.radius * f.radius) continue;
    float delta[3];
    VecSubtract(p->origin, f.origin, delta);
    float dist = VecLength(delta);
    float denominator = f.radius * f.radius * 0.5f;
    float s = denominator > 0.0f ? std::max(0.0f, f.strength - dist * f.strength / denominator) : 0.0f;
    // A mass of 0 (what Setup leaves) would make the velocity infinite.
    float mass = p->mass > 0.0f ? p->mass : 1.0f;
    float unitVelocity[3], unitPush[3];
    UnitOf(p->velocity, unitVelocity);
    if (f.direction[0] != 0.0f || f.direction[1] != 0.0f || f.direction[2] != 0.0f) {
      s = s / mass;
      UnitOf(f.direction, unitPush);
    } else {
      s = -(s / mass);
      float toOrigin[3];
      VecSubtract(f.origin, p->origin, toOrigin);
      UnitOf(toOrigin, unitPush);
    }
    for (int i = 0; i < 3; ++i) p->velocity[i] = (unitVelocity[i] + unitPush[i]) * s;
    p->OnForce();
  }
}

void BuildFrustum() {
  float mv[16], proj[16], clip[16];
  EngineFuncTable& e = Engine();
  e.triangleApi->readMatrix(kModelviewMatrix, mv);
  e.triangleApi->readMatrix(kProjectionMatrix, proj);
  for (int col = 0; col < 4; ++col)
    for (int row = 0; row < 4; ++row) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += mv[col * 4 + k] * proj[k * 4 + row];
      clip[col * 4 + row] = sum;
    }
  // Rows of the clip matrix: w + x, w - x, w + y, w - y, w + z, w - z.
  const int axes[6] = {0, 0, 1, 1, 2, 2};
  const float signs[6] = {1.0f, -1.0f, 1.0f, -1.0f, 1.0f, -1.0f};
  for (int p = 0; p < 6; ++p) {
    float* plane = g_frame.frustum[p];
    for (int col = 0; col < 4; ++col) plane[col] = clip[col * 4 + 3] + signs[p] * clip[col * 4 + axes[p]];
    float length = std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
    if (length > 0.0f)
      for (int k = 0; k < 4; ++k) plane[k] /= length;
  }
}

void UpdateSortDraw(float t) {
  std::vector<CBaseParticle*>& list = List();
  if (!g_hidden) g_hidden = &g_hiddenStore;
  std::vector<CBaseParticle*>& hidden = *g_hidden;
  hidden.clear();
  const EntityRecord* player = Engine().localPlayer();
  float eye[3] = {0.0f, 0.0f, 0.0f};
  if (player) VecCopy(player->origin, eye);
  g_drawn = 0;
  bool fresh = t != g_frame.lastUpdate;
  // One pass that keeps the drawn particles at the front in order and the others behind them in order:
  // removals cost O(n) in all instead of O(n) each.
  std::vector<KeyedParticle>& drawn = g_sortStore;
  drawn.clear();
  size_t write = 0;
  for (size_t read = 0; read < list.size(); ++read) {
    CBaseParticle* p = list[read];
    if (fresh) p->Update(t);
    if (p->dieTime != 0.0f && t >= p->dieTime) {
      p->OnExpire();
      p->~CBaseParticle();
      std::free(p);
      continue;
    }
    if (p->IsDrawable()) {
      float d[3];
      VecSubtract(p->origin, eye, d);
      p->sortKey = VecDot(d, d);
      list[write++] = p;
      drawn.emplace_back(p->sortKey, p);
    } else {
      hidden.push_back(p);
    }
  }
  std::copy(hidden.begin(), hidden.end(), list.begin() + static_cast<std::ptrdiff_t>(write));
  list.resize(write + hidden.size());
  hidden.clear();
  g_drawn = static_cast<int>(write);
  // Far particles first, so nearer ones blend over them. The list itself keeps its walk order: sorted, it would
  // send next frame's walk jumping through memory, which costs more than the sort.
  std::sort(drawn.begin(), drawn.end(),
            [](const KeyedParticle& a, const KeyedParticle& b) { return a.first > b.first; });
  for (const KeyedParticle& k : drawn) k.second->Render();
  g_frame.lastUpdate = t;
}

}  // namespace

const ParticleFrameState& ParticleFrame() { return g_frame; }
const std::vector<CBaseParticle*>& ParticleList() { return List(); }
int ParticlesDrawn() { return g_drawn; }
int ParticleForceCount() { return static_cast<int>(g_forces.size()); }

void* ParticleAlloc(size_t bytes) {
  std::vector<CBaseParticle*>& list = List();
  if (list.size() >= kMaxLiveParticles) return nullptr;
  void* memory = std::calloc(1, bytes);
  if (!memory) return nullptr;
  list.push_back(static_cast<CBaseParticle*>(memory));
  if (g_hidden && g_hidden->capacity() < list.capacity()) g_hidden->reserve(list.capacity());
  if (g_sortStore.capacity() < list.capacity()) g_sortStore.reserve(list.capacity());
  return memory;
}

void ParticleFree(CBaseParticle* particle) {
  if (!particle) return;
  std::vector<CBaseParticle*>& list = List();
  auto found = std::find(list.begin(), list.end(), particle);
  if (found != list.end()) list.erase(found);
  else Engine().conPrintf("Couldn't find a particle in the particles array to erase!\n");
  particle->~CBaseParticle();
  std::free(particle);
}

IParticleMan* ParticleMan_Create() {
  g_forces.clear();
  g_forces.reserve(kMaxParticleForces);
  g_frame = ParticleFrameState{};
  g_drawn = 0;
  return &g_manager;
}

// The manager lives in static storage; its particles go with ParticleRegistry_Destroy.
void ParticleMan_Destroy(IParticleMan*) {}

void ParticleRegistry_Destroy() {
  if (g_list) {
    for (CBaseParticle* p : *g_list) {
      p->~CBaseParticle();
      std::free(p);
    }
  }
  g_listStore.clear();
  g_listStore.shrink_to_fit();
  g_hiddenStore.clear();
  g_hiddenStore.shrink_to_fit();
  g_sortStore.clear();
  g_sortStore.shrink_to_fit();
  g_list = nullptr;
  g_hidden = nullptr;
  g_forces.clear();
  g_forces.shrink_to_fit();
  g_statsCvar = nullptr;
}

void IParticleMan_Active::Start(EngineFuncTable* engine) { g_statsCvar = engine->registerCvar("cl_pmanstats", "0", 0); }

void IParticleMan_Active::SetFrameState(float gravity, const float* viewAngles) {
  g_frame.gravity = gravity;
  if (Engine().clientTime() != g_frame.lastUpdate && viewAngles) {
    VecCopy(viewAngles, g_frame.viewAngles);
    Engine().angleVectors(g_frame.viewAngles, g_frame.viewForward, nullptr, nullptr);
  }
}

void IParticleMan_Active::ClearAll() {
  std::vector<CBaseParticle*>& list = List();
  while (!list.empty()) {
    CBaseParticle* p = list.back();
    p->OnExpire();
    ParticleFree(p);
  }
  if (!list.empty()) Engine().conPrintf("Didn't delete all particles?!");
  list.clear();
  list.shrink_to_fit();
  g_sortStore.clear();
  g_sortStore.shrink_to_fit();
  if (g_hidden) {
    g_hidden->clear();
    g_hidden->shrink_to_fit();
  }
  g_forces.clear();
}

void IParticleMan_Active::AddForce(const float* origin, const float* direction, float radius, float strength,
                                   float duration) {
  if (g_forces.size() >= kMaxParticleForces) return;
  ParticleForce f{};
  VecCopy(origin, f.origin);
  VecCopy(direction, f.direction);
  f.radius = radius;
  f.strength = strength;
  f.expiry = Engine().clientTime() + duration;
  g_forces.push_back(f);
}

CBaseParticle* IParticleMan_Active::SpawnParticle(const float* origin, const float* angles, ModelRecord* sprite,
                                                  float size, float alpha, const char* className) {
  CBaseParticle* p = ParticleNew<CBaseParticle>();
  if (!p) return nullptr;
  p->Setup(origin, angles, sprite, size, alpha);
  if (className) {
    std::strncpy(p->className, className, sizeof p->className - 1);
    p->className[sizeof p->className - 1] = '\0';
  }
  return p;
}

void IParticleMan_Active::UpdateAndDraw() {
  EngineFuncTable& e = Engine();
  float t = e.clientTime();
  for (size_t i = 0; i < g_forces.size();) {
    if (g_forces[i].expiry != 0.0f && g_forces[i].expiry < t) {
      g_forces[i] = g_forces.back();
      g_forces.pop_back();
    } else {
      ++i;
    }
  }
  for (const ParticleForce& f : g_forces) ApplyForce(f);
  BuildFrustum();
  ParticleRender_NewFrame();
  UpdateSortDraw(t);
  if (g_statsCvar && g_statsCvar->value == 1.0f) {
    e.conNotifyPrintf(15, "Number of Particles: %d", static_cast<int>(List().size()));
    e.conNotifyPrintf(16, "Particles Drawn: %d", g_drawn);
  }
}
