// The client's sprite particles: their record, the manager that updates and draws them, and timed forces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "core/engine/engine.h"

// Bits of CBaseParticle::renderFlags.
constexpr int kPartCullPoint = 1;
constexpr int kPartCullSphere = 2;
constexpr int kPartCullBox = 4;
constexpr int kPartHideOutsidePvs = 8;
constexpr int kPartOwnColour = 16;
constexpr int kPartColourTimesLight = 32;
constexpr int kPartColourTimesBrightness = 64;
constexpr int kPartFaceViewer = 128;
constexpr int kPartFaceViewerNoRoll = 256;

// Bits of CBaseParticle::motionFlags.
constexpr int kPartCollide = 1;
constexpr int kPartCollideWorldOnly = 2;
constexpr int kPartDieOnImpact = 4;
constexpr int kPartWobble = 8;
constexpr int kPartAnimateOnce = 16;
constexpr int kPartTestWater = 32;
constexpr int kPartDieInWater = 64;

constexpr int kMaxParticleForces = 128;
constexpr size_t kMaxLiveParticles = 16384;  // one message must not be able to stall the client

class CBaseParticle {
 public:
  virtual ~CBaseParticle() = default;
  virtual void Update(float time);
  virtual bool IsDrawable();
  virtual void Render();
  virtual void CycleFrames(float time);
  virtual void PlayFramesOnce(float time);
  virtual void GrowSize(float time);
  virtual void ShrinkSize(float time);
  virtual void FadeAlpha(float time);
  virtual void Rotate(float time);
  virtual void MoveAndFall(float time);
  virtual void TestCollision(float time);
  virtual void OnImpact(const float* /*position*/, const float* /*normal*/, int /*entity*/, bool /*inWater*/) {}
  virtual void OnExpire() {}
  virtual void Setup(const float* origin, const float* angles, ModelRecord* sprite, float size, float alpha);
  virtual void OnForce() {}

  int32_t renderFlags;
  float nextVisibilityTest;
  bool potentiallyVisible;
  int32_t motionFlags;
  float sortKey;
  float size;
  float growRate;
  float shrinkRate;
  float widthFactor;
  float heightFactor;
  float alpha;
  float fadeRate;
  float spawnTime;
  float dieTime;
  float gravityScale;
  int32_t framesPerSecond;
  int32_t frameCount;
  int32_t currentFrame;
  int32_t renderMode;
  float origin[3];
  float angles[3];
  float angularVelocity[3];
  float velocity[3];
  float colour[3];
  float mass;
  ModelRecord* sprite;
  float bounceFactor;
  char className[32];
  bool splashed;
  bool forcesApply;
  float baseSize;
  float baseAngles[3];
  float baseAlpha;
  float previousOrigin[3];
  // Which sixth of the 0.1 s visibility period this particle's tests fall in, so that particles spawned together
  // do not all test in the same frame.
  int32_t visibilitySlot;
};

struct ParticleForce {
  float origin[3];
  float direction[3];
  float radius;
  float strength;
  float expiry;
};

class IParticleMan {
 public:
  virtual ~IParticleMan() = default;
  virtual void Start(EngineFuncTable* engine) = 0;
  virtual void UpdateAndDraw() = 0;
  virtual void SetFrameState(float gravity, const float* viewAngles) = 0;  // once a frame, before the update
  virtual void ClearAll() = 0;
  virtual void AddForce(const float* origin, const float* direction, float radius, float strength, float duration) = 0;
  virtual CBaseParticle* SpawnParticle(const float* origin, const float* angles, ModelRecord* sprite, float size,
                                       float alpha, const char* className) = 0;
  virtual void SetOption(int option) = 0;
};

class IParticleMan_Active final : public IParticleMan {
 public:
  void Start(EngineFuncTable* engine) override;
  void UpdateAndDraw() override;
  void SetFrameState(float gravity, const float* viewAngles) override;
  void ClearAll() override;
  void AddForce(const float* origin, const float* direction, float radius, float strength, float duration) override;
  CBaseParticle* SpawnParticle(const float* origin, const float* angles, ModelRecord* sprite, float size, float alpha,
                               const char* className) override;
  void SetOption(int) override {}
};

extern IParticleMan* g_particleMan;               // null while none exists
IParticleMan* ParticleMan_Create();               // null when it cannot be created
void ParticleMan_Destroy(IParticleMan* manager);  // null: nothing
void ParticleRegistry_Destroy();                  // frees the particles still alive and the list

// Zero-filled memory for a particle of the given size, already in the list; null when refused.
// The caller constructs its particle in it.
void* ParticleAlloc(size_t bytes);
// Destroys a particle, takes it out of the list and frees its memory.
void ParticleFree(CBaseParticle* particle);
// Constructs a particle class of our own in the manager's memory; null when refused.
template <class T>
T* ParticleNew() {
  void* memory = ParticleAlloc(sizeof(T));
  return memory ? new (memory) T() : nullptr;
}

// Forgets what the drawing kept from the last frame; the manager calls it before each frame's drawing.
void ParticleRender_NewFrame();

// The phase of a particle's wobble, fixed for its lifetime.
float ParticleWobblePhase(const CBaseParticle* particle);

// What the frame state and the list look like, for the weather and for tests.
struct ParticleFrameState {
  float gravity = 0.0f;
  float viewAngles[3]{};
  float viewForward[3]{};
  float lastUpdate = 0.0f;
  float frustum[6][4]{};
};
const ParticleFrameState& ParticleFrame();
const std::vector<CBaseParticle*>& ParticleList();
int ParticlesDrawn();
int ParticleForceCount();
