// The studio model renderer: draws entities and players and builds their bones.
#pragma once

#include <cstdint>

#include "core/engine/engine.h"
#include "core/studio/model_check.h"

// Positions and rotations of every bone of one pose.
struct BonePose {
  float pos[kStudioMaxBones][3];
  float quat[kStudioMaxBones][4];
};

// What the client keeps per model for each of its sequence groups, in the model record's group store (allocated
// zeroed, lives as long as the model).
struct StudioGroupSlot {
  enum State : int32_t { kUnknown = 0, kLengthKnown = 1, kRefused = 2 };
  void* cache;     // the engine's cache slot of the group file
  int32_t length;  // the file's real length in bytes, -1 when it cannot be loaded; set with kLengthKnown
  int32_t state;   // kRefused: never loaded (a path that leaves the game folder)
};

// Flags of the two draw entries.
constexpr int kStudioDraw = 1;    // draw the model
constexpr int kStudioEvents = 2;  // compute the attachments and fire the animation events

constexpr int kRenderFxJitterSlow = 15;
constexpr int kRenderFxJitterFast = 16;
constexpr int kRenderFxDeadPlayer = 17;
constexpr int kRenderFxStretch = 18;
constexpr int kRenderFxGlowShell = 19;
constexpr int kMoveTypeFollow = 12;

class CStudioModelRenderer {
 public:
  CStudioModelRenderer();
  virtual ~CStudioModelRenderer();
  CStudioModelRenderer(const CStudioModelRenderer&) = delete;
  CStudioModelRenderer& operator=(const CStudioModelRenderer&) = delete;

  virtual void InitRenderer();                                                                           // 1
  virtual int RenderEntity(int flags);                                                                   // 2
  virtual int RenderPlayer(int flags, EntityStateRecord* player);                                        // 3
  virtual const StudioAnim* FindSequenceAnim(ModelRecord* model, const StudioSequence* seq);             // 4
  virtual void BuildEntityTransform();                                                                   // 5
  virtual void BuildBones();                                                                             // 6
  virtual void ComputeAttachments();                                                                     // 7
  virtual void CacheBones();                                                                             // 8
  virtual void MergeCachedBones(ModelRecord* model);                                                     // 9
  virtual float ComputeInterpolant();                                                                    // 10
  virtual float ComputeFrame(const StudioSequence* seq);                                                 // 11
  virtual void ApplyRenderFx(EntityRecord* entity, float (*m)[4]);                                       // 12
  virtual void BlendBones(float (*q1)[4], float (*pos1)[3], float (*q2)[4], float (*pos2)[3], float s);  // 13
  virtual void ComputeControllers(float d, float* adjustments, const uint8_t* current, const uint8_t* previous,
                                  uint8_t mouth);  // 14
  virtual void ComputeBoneRotation(int frame, float s, const StudioBone* bone, const StudioAnim* anim,
                                   const float* adjustments, float* q);  // 15
  virtual void ComputeBonePosition(int frame, float s, const StudioBone* bone, const StudioAnim* anim,
                                   const float* adjustments, float* pos);                                       // 16
  virtual void ComputeSequencePose(BonePose& out, const StudioSequence* seq, const StudioAnim* anim, float f);  // 17
  virtual void RenderModelPasses();                                                                             // 18
  virtual void RenderFinalPass();                                                                               // 19
  virtual void RenderSoftwarePass();                                                                            // 20
  virtual void RenderHardwarePass();                                                                            // 21
  virtual void ComputePlayerBlend(const StudioSequence* seq, int* blend, float* pitch);                         // 22
  virtual void ComputeGaitMovement(EntityStateRecord* player);                                                  // 23
  virtual void AdvanceGait(EntityStateRecord* player);                                                          // 24
  virtual void SetShadowSprite(int sprite);                                                                     // 25

  // Forgets every verdict: at each level start the engine may place other files where checked ones were.
  void ForgetVerdicts();

  // Renderer state, set up by each draw and read by the bone setup.
  double m_currentTime = 0.0;  // from studioApi.frameTimes
  double m_previousTime = 0.0;
  int m_interpolation = 1;  // off only while a dead-player copy is drawn
  int m_shadowSprite = 0;   // from "ShadowIdx"
  int m_frameCount = 0;     // from studioApi.frameTimes
  CvarRecord* m_pCvarHiModels = nullptr;
  CvarRecord* m_pCvarDeveloper = nullptr;
  CvarRecord* m_pCvarShadows = nullptr;
  EntityRecord* m_entity = nullptr;            // being drawn
  ModelRecord* m_renderModel = nullptr;        // the model actually drawn
  PlayerAnimRecord* m_playerRecord = nullptr;  // only around a player's gait, blend and bone steps
  int m_playerIndex = 0;                       // 0-based
  float m_gaitMovement = 0.0f;                 // distance the legs moved this frame; negative backwards
  StudioHeader* m_header = nullptr;
  StudioBodyPart* m_bodyPart = nullptr;
  StudioSubModel* m_subModel = nullptr;
  int m_topColor = 0, m_bottomColor = 0;
  ModelRecord* m_shellSprite = nullptr;
  // The last model's bones, for a following entity with move type 12 and a player's weapon.
  int m_cachedBoneCount = 0;
  char m_cachedBoneNames[kStudioMaxBones][32]{};
  float m_cachedBones[kStudioMaxBones][3][4]{};
  float m_cachedLight[kStudioMaxBones][3][4]{};
  float m_viewUp[3]{}, m_viewRight[3]{}, m_viewForward[3]{}, m_viewOrigin[3]{};
  // The engine's own storage, fetched once by InitRenderer.
  int* m_drawnCounter = nullptr;
  int* m_totalCounter = nullptr;
  BoneMatrix* m_rotationMatrix = nullptr;
  BoneMatrix* m_softwareMatrix = nullptr;
  BoneMatrix* m_boneMatrices = nullptr;
  BoneMatrix* m_lightMatrices = nullptr;

 protected:
  // Frame setup shared by every draw entry.
  void SetUpFrame();
  // Whether the model may be posed; a refused one is named once in developer mode.
  bool AcceptModel(const StudioHeader* header, const ModelRecord* model);
  // The verdict key of a header's file: its content digest and place, as AcceptModel took it for this draw.
  uint64_t HeaderKey(const StudioHeader* header);
  // The header's bone count as the bone loops take it: never above the 128 matrices, whatever the check said.
  int BoneCount() const;
  // Steps of the base player draw and the entity draw.
  void FireAttachmentsAndEvents();
  void Light(LightingRecord& lighting, float* direction);
  // Matrices of every bone from a pose (base step 5); the root may be mirrored.
  void BuildMatrices(const BonePose& pose, bool mayMirror);
  void BuildBoneMatrix(int bone, const float* q, const float* pos, bool mayMirror);
  // The pose of one sequence with its 2- and 4-way blends (base steps 1 to 3).
  void ComputeBlendedPose(BonePose& out, BonePose& work1, BonePose& work2, BonePose& work3, const StudioSequence* seq,
                          const StudioAnim* anim, float f, const uint8_t* blending, const uint8_t* previousBlending);
  bool PreviousSequenceBlends() const;
  // ComputeSequencePose and BlendBones for the listed bones only, or for all when there is no list.
  void ComputePoseOf(BonePose& out, const StudioSequence* seq, const StudioAnim* anim, float f, const int* list,
                     int count);
  void BlendBonesOf(BonePose& a, BonePose& b, float s, const int* list, int count);
  const StudioSequence* Sequences() const;
  const StudioBone* Bones() const;
  const StudioAnimValue* RunValue(const StudioAnimValue* base, int index) const;
  // A bone's rotation angles at the frame (a1) and the next (a2), controllers added.
  void RotationAngles(int frame, const StudioBone* bone, const StudioAnim* anim, const float* adjustments, float* a1,
                      float* a2) const;
  // The players' number of records the renderer accepts: maxClients, never above 64.
  int PlayerLimit() const;

  CStudioVerdicts verdicts_;
  const StudioHeader* keyHeader_ = nullptr;  // the header AcceptModel keyed last, and its key
  uint64_t key_ = 0;
  const uint8_t* animStart_ = nullptr;  // the file that the last found animation lies in
  const uint8_t* animEnd_ = nullptr;
  float adjustments_[kStudioMaxControllers]{};
};

class CGameStudioModelRenderer : public CStudioModelRenderer {
 public:
  CGameStudioModelRenderer();
  ~CGameStudioModelRenderer() override;

  int RenderPlayer(int flags, EntityStateRecord* player) override;
  void BuildBones() override;
  void ApplyRenderFx(EntityRecord* entity, float (*m)[4]) override;
  void ComputePlayerBlend(const StudioSequence* seq, int* blend, float* pitch) override;
  void ComputeGaitMovement(EntityStateRecord* player) override;
  void AdvanceGait(EntityStateRecord* player) override;
  virtual int RenderPlayerModel(int flags, EntityStateRecord* player);  // 26
  virtual void ComputeYawBlend(EntityStateRecord* player);              // 27
  virtual void ComputePitchBlend(EntityStateRecord* player);            // 28

  void DrawPlayerShadow(const float* point, float size);

 private:
  // The 3 x 3 grid of a 9-way blend into A (A to D are work poses).
  void ComputeGridPose(BonePose& a, BonePose& b, BonePose& c, BonePose& d, const StudioSequence* seq,
                       const StudioAnim* anim, float f, int v, int w, const int* list = nullptr, int count = 0);
};

extern CGameStudioModelRenderer g_studioRenderer;
