// The game's studio renderer: forced player models, 9-way blends, separate pitch and yaw blends, gait legs,
// the weapon on the player's bones and the player's shadow.
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "core/bridge.h"
#include "core/fast_math.h"
#include "core/studio/player_models.h"
#include "core/studio/studio_renderer.h"
#include "extensions/minmodels.h"
#include "hud/hud.h"
#include "hud/player_records.h"
#include "prediction/vector_ops.h"

namespace {

// Work poses of the players' bone build: the grid's A to D and the previous sequence.
BonePose g_gridA, g_gridB, g_gridC, g_gridD, g_previousPose;

// Compares at most 32 characters, so a name that fills such a field without a closing zero is not
// read past it.
bool NameIs(const char* name, const char* wanted) { return std::strncmp(name, wanted, 32) == 0; }

// Sequences whose whole body plays one animation, legs included.
bool KeepsOwnLegs(int sequence) {
  return sequence == 8 || sequence == 9 || (sequence >= 101 && sequence <= 159) || (sequence >= 198 && sequence <= 207);
}

int ClampColor(int c) { return c < 0 ? 0 : c > 360 ? 360 : c; }

// Cuts toward zero, so the result keeps the sign of the value: -35 with a turn of 30 gives -30,
// and the caller is left with -5 to lift by one turn.
float WholeTurns(float value, float turn) { return std::trunc(value / turn) * turn; }

// Converting a float outside the range of int is undefined, so large values stop at two billion
// either way. NaN fails the first comparison and comes out as 0.
int ClampedInt(float value) {
  if (!(value > -2.0e9f)) return value != value ? 0 : -2000000000;
  if (value > 2.0e9f) return 2000000000;
  return static_cast<int>(value);
}

}  // namespace

CGameStudioModelRenderer::CGameStudioModelRenderer() = default;
CGameStudioModelRenderer::~CGameStudioModelRenderer() = default;

// The shadow comes after the model because it hangs from a cached bone position. The search stops
// at the first bone of that name, and a model without one casts no shadow.
int CGameStudioModelRenderer::RenderPlayer(int flags, EntityStateRecord* player) {
  int result = RenderPlayerModel(flags, player);
  if (m_pCvarShadows && m_pCvarShadows->value != 0.0f) {
    for (int i = 0; i < m_cachedBoneCount; ++i) {
      if (NameIs(m_cachedBoneNames[i], "Bip01 Spine3")) {
        // The fourth column of a bone matrix is its position.
        float point[3] = {m_cachedBones[i][0][3], m_cachedBones[i][1][3], m_cachedBones[i][2][3]};
        DrawPlayerShadow(point, 20.0f);
        break;
      }
    }
  }
  return result;
}

// Picks and checks the model, settles gait and blends, builds and caches the bones, then draws the
// player and last the weapon on those bones. m_playerRecord is set only around the steps that read
// it, and is null again at each return after that.
int CGameStudioModelRenderer::RenderPlayerModel(int flags, EntityStateRecord* player) {
  if (!m_boneMatrices || !player) return 0;
  SetUpFrame();
  if (!m_entity) return 0;
  // Player numbers count from 1 and slots from 0, so number 0 becomes -1 and is refused below.
  m_playerIndex = player->number - 1;
  if (m_playerIndex < 0 || m_playerIndex >= Engine().maxClients()) return 0;

  const HudPlayerRecord* hudPlayer = HudPlayer(player->number);
  int team = hudPlayer ? hudPlayer->teamNumber : 0;
  CvarRecord* minModels = g_hud.m_pCvarMinModels;
  // Only teams 1 and 2 have a forced model; everyone else keeps the player's own.
  if (minModels && minModels->value != 0.0f && (team == 1 || team == 2)) {
    m_renderModel = Engine().loadModel(PlayerModelPath(MinModels_ForcedModelIndex(team)), nullptr);
  } else {
    m_renderModel = Studio().playerModel(m_playerIndex);
  }
  if (!m_renderModel) return 0;
  m_header = Studio().studioHeader(m_renderModel);
  if (!m_header || !AcceptModel(m_header, m_renderModel)) return 0;
  Studio().setHeader(m_header);
  Studio().setRenderModel(m_renderModel);
  PlayerAnimRecord* record = Studio().playerRecord(m_playerIndex);
  if (!record) return 0;

  int count = m_header->sequenceCount;
  EntityStateRecord& cur = m_entity->curState;
  // These numbers index the sequence table directly further on, and a forced model may have fewer
  // sequences than the one the numbers were meant for.
  for (int32_t* sequence : {&cur.sequence, &player->sequence, &cur.gaitSequence, &player->gaitSequence}) {
    if (*sequence < 0 || *sequence >= count) *sequence = 0;
  }

  if (player->gaitSequence != 0) {
    float angles[3];
    // AdvanceGait sets the pitch to 0 and turns the yaw to the legs' direction. Only the entity
    // transform may see that, so the angles are kept here and put back after it is built.
    VecCopy(m_entity->angles, angles);
    m_playerRecord = record;
    AdvanceGait(player);
    record->gaitSequence = player->gaitSequence;
    m_playerRecord = nullptr;
    BuildEntityTransform();
    VecCopy(angles, m_entity->angles);
  } else {
    // 127 is the middle of a byte's range. The previous values get it too, so blending between the
    // two moves nothing.
    std::memset(cur.controller, 127, 4);
    std::memset(m_entity->prevController, 127, 4);
    m_playerRecord = record;
    ComputePitchBlend(player);
    ComputeYawBlend(player);
    record->gaitSequence = 0;
    BuildEntityTransform();
  }

  if (flags & kStudioDraw) {
    if (m_drawnCounter) ++*m_drawnCounter;
    if (m_totalCounter) ++*m_totalCounter;
    if (m_header->bodyPartCount == 0) {
      m_playerRecord = nullptr;
      return 1;
    }
  }

  m_playerRecord = record;
  BuildBones();
  // MergeCachedBones and the shadow depend on this copy, so it has to follow BuildBones and come
  // before the weapon.
  CacheBones();
  record->renderFrame = m_frameCount;
  m_playerRecord = nullptr;

  // The weapon's muzzle positions are only known once it sits on the player's bones.
  int w = player->weaponModel;
  ModelRecord* weapon = nullptr;
  StudioHeader* weaponHeader = nullptr;
  if (w != 0 && (flags & kStudioDraw)) {
    weapon = MinModels_ResolveModelName(Studio().modelByIndex(w), w);
    weaponHeader = weapon ? Studio().studioHeader(weapon) : nullptr;
    // A refused weapon counts as none: the player is still drawn, and the events fire at once.
    if (weaponHeader && !AcceptModel(weaponHeader, weapon)) weaponHeader = nullptr;
  }
  bool deferred =
      (flags & kStudioEvents) && (flags & kStudioDraw) && weaponHeader && weaponHeader->attachmentCount >= 1;
  // Events wait only when a weapon with at least one attachment is about to be drawn. Otherwise
  // they fire here, from the player's own attachments.
  if ((flags & kStudioEvents) && !deferred) FireAttachmentsAndEvents();

  if (!(flags & kStudioDraw)) return 1;

  LightingRecord lighting{};
  float direction[3]{};
  Light(lighting, direction);
  m_playerRecord = record;
  m_topColor = ClampColor(record->topColor);
  m_bottomColor = ClampColor(record->bottomColor);
  Studio().setColors(m_topColor, m_bottomColor);
  RenderModelPasses();
  m_playerRecord = nullptr;

  if (w != 0) {
    static EntityRecord saved;  // the whole record, too large for the stack of every draw
    // Drawing the weapon works on the same entity record. Everything it changes there is undone
    // below, except the attachment positions copied into this record.
    saved = *m_entity;
    StudioHeader* playerHeader = m_header;
    if (!weaponHeader) return 0;
    m_header = weaponHeader;
    Studio().setHeader(weaponHeader);
    MergeCachedBones(weapon);
    Studio().applyLighting(&lighting);
    RenderModelPasses();
    ComputeAttachments();
    if (m_entity->index > 0) {
      // The weapon may have more attachments than the entity has places, so the smaller count
      // rules.
      int n = weaponHeader->attachmentCount < kEntityAttachments ? weaponHeader->attachmentCount : kEntityAttachments;
      for (int i = 0; i < n; ++i) VecCopy(m_entity->attachment[i], saved.attachment[i]);
    }
    *m_entity = saved;
    m_header = playerHeader;
    Studio().setHeader(playerHeader);
    // Comes after the restore, so the events see the player's header and entity but the weapon's
    // muzzle positions.
    if (deferred) Studio().fireEvents();
  }
  return 1;
}

// The nine blends form a grid of 3 by 3: v picks the column pair and w the row pair. For v = 200
// and w = 100 the column is 1 with s = 146 and the row is 0 with t = 200, so blends 1, 2, 4 and 5
// are mixed. The result ends up in a; b, c and d are work space.
void CGameStudioModelRenderer::ComputeGridPose(BonePose& a, BonePose& b, BonePose& c, BonePose& d,
                                               const StudioSequence* seq, const StudioAnim* anim, float f, int v, int w,
                                               const int* list, int count) {
  int column = v <= 127 ? 0 : 1;
  float s = v <= 127 ? 2.0f * v : 2.0f * (v - 127);
  int row = w <= 127 ? 0 : 1;
  float t = w <= 127 ? 2.0f * w : 2.0f * (w - 127);
  int bones = BoneCount();
  auto blend = [&](int r, int col) {
    int index = 3 * r + col;
    if (index >= seq->blendCount) index = 0;
    // Each blend holds one record per bone, one blend after the other, so blend 4 starts 4 * bones
    // records in.
    return anim + index * bones;
  };
  ComputePoseOf(a, seq, blend(row, column), f, list, count);
  ComputePoseOf(b, seq, blend(row, column + 1), f, list, count);
  ComputePoseOf(c, seq, blend(row + 1, column), f, list, count);
  ComputePoseOf(d, seq, blend(row + 1, column + 1), f, list, count);
  BlendBonesOf(a, b, s / 255.0f, list, count);
  BlendBonesOf(c, d, s / 255.0f, list, count);
  BlendBonesOf(a, c, t / 255.0f, list, count);
}

// Poses the upper body from the sequence and the legs from the gait, joins both in g_gridA and
// builds the matrices from that. Entities that aren't players, and models without sequences, take
// the base class's way.
void CGameStudioModelRenderer::BuildBones() {
  EntityRecord* e = m_entity;
  if (e->player == 0 || m_header->sequenceCount <= 0) {
    CStudioModelRenderer::BuildBones();
    return;
  }
  EntityStateRecord& cur = e->curState;
  if (cur.sequence < 0 || cur.sequence >= m_header->sequenceCount) cur.sequence = 0;
  const StudioSequence* seq = Sequences() + cur.sequence;
  float f = ComputeFrame(seq);
  const StudioAnim* anim = FindSequenceAnim(m_renderModel, seq);

  if (m_playerRecord && m_playerRecord->gaitSequence == 3) {
    // Lowers the fresh value from ComputeYawBlend by 26 and stops at 0, as a byte would wrap: 100
    // becomes 74, 20 becomes 0.
    cur.blending[0] = cur.blending[0] <= 26 ? 0 : static_cast<uint8_t>(cur.blending[0] - 26);
    e->prevSeqBlending[0] = cur.blending[0];
  }

  // Which bones the legs' gait gives: the upper body's poses need only the others. The legs follow the gait
  // from the pelvis down; the spine and what hangs on it keep the upper body's pose.
  int upper[kStudioMaxBones], legs[kStudioMaxBones];
  int upperCount = 0, legCount = 0;
  bool gaitLegs = m_playerRecord && !KeepsOwnLegs(cur.sequence);
  if (gaitLegs) {
    const StudioBone* bones = Bones();
    bool copy = true;
    int n = BoneCount();
    for (int i = 0; i < n; ++i) {
      // The switch follows file order: Spine turns it off, and it stays off for the bones after it
      // until one hangs directly on the pelvis, such as a thigh. The continue matters, because
      // Spine may itself be a child of the pelvis and would turn the switch on again.
      if (NameIs(bones[i].name, "Bip01 Spine")) {
        copy = false;
        upper[upperCount++] = i;
        continue;
      }
      if (bones[i].parent >= 0 && NameIs(bones[bones[i].parent].name, "Bip01 Pelvis")) copy = true;
      if (copy) {
        // Each bone lands in exactly one list, so the two poses together fill the whole skeleton.
        legs[legCount++] = i;
      } else {
        upper[upperCount++] = i;
      }
    }
  }
  // Without gait legs no second pose fills the gaps, so a null list stands for all bones.
  const int* list = gaitLegs ? upper : nullptr;

  if (seq->blendCount == 9) {
    ComputeGridPose(g_gridA, g_gridB, g_gridC, g_gridD, seq, anim, f, cur.blending[0], cur.blending[1], list,
                    upperCount);
  } else {
    ComputePoseOf(g_gridA, seq, anim, f, list, upperCount);
  }

  if (PreviousSequenceBlends()) {
    const StudioSequence* previous = Sequences() + e->prevSequence;
    const StudioAnim* previousAnim = FindSequenceAnim(m_renderModel, previous);
    if (previous->blendCount == 9) {
      // g_gridA already holds the current pose, so the previous one is built in its own pose and
      // borrows only B to D.
      ComputeGridPose(g_previousPose, g_gridB, g_gridC, g_gridD, previous, previousAnim, e->prevFrame,
                      e->prevSeqBlending[0], e->prevSeqBlending[1], list, upperCount);
    } else {
      ComputePoseOf(g_previousPose, previous, previousAnim, e->prevFrame, list, upperCount);
    }
    // The old sequence's share falls from 1 to 0 over 0.2 seconds: 0.05 seconds after the change
    // it is 0.75.
    float s = static_cast<float>(1.0 - (m_currentTime - e->sequenceTime) / 0.2);
    BlendBonesOf(g_gridA, g_previousPose, s, list, upperCount);
  } else {
    // Kept up to date only while nothing fades, so during a fade it still holds the frame where
    // the old sequence stopped.
    e->prevFrame = f;
  }

  if (gaitLegs) {
    if (m_playerRecord->gaitSequence < 0 || m_playerRecord->gaitSequence >= m_header->sequenceCount) {
      m_playerRecord->gaitSequence = 0;
    }
    const StudioSequence* gait = Sequences() + m_playerRecord->gaitSequence;
    const StudioAnim* gaitAnim = FindSequenceAnim(m_renderModel, gait);
    // g_gridB is free again once the poses above are blended. The gait is not mixed with the
    // previous sequence.
    ComputePoseOf(g_gridB, gait, gaitAnim, m_playerRecord->gaitFrame, legs, legCount);
    for (int k = 0; k < legCount; ++k) {
      int i = legs[k];
      VecCopy(g_gridB.pos[i], g_gridA.pos[i]);
      std::memcpy(g_gridA.quat[i], g_gridB.quat[i], sizeof g_gridA.quat[i]);
    }
  }
  BuildMatrices(g_gridA, false);
}

void CGameStudioModelRenderer::ApplyRenderFx(EntityRecord* entity, float (*m)[4]) {
  if (entity->curState.renderFx != kRenderFxStretch) {
    CStudioModelRenderer::ApplyRenderFx(entity, m);
    return;
  }
  // The shrink runs from the entity's animation time, as the stretch does.
  double t = m_currentTime - entity->curState.animTime;
  // Also leaves the matrix alone when the time is NaN.
  if (!(t > 0.0)) return;
  // Half size after one second; past two seconds it stays at a thousandth.
  float k = t <= 2.0 ? static_cast<float>(1.0 - 0.5 * t) : 0.001f;
  // Only the 3 by 3 part shrinks. The fourth column is the position, so the model stays in place.
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) m[i][j] *= k;
  }
}

// Turns pitch into a blend from 255 down to 0, reaching the ends at 15 degrees either way. A pitch
// of 10 gives x = 30 and 15 * 255 / 90 = 42. The pitch is then set to 0, since the blend now
// carries the tilt and the whole model must not tilt as well.
void CGameStudioModelRenderer::ComputePlayerBlend(const StudioSequence* seq, int* blend, float* pitch) {
  int x = ClampedInt(*pitch * 3.0f);
  if (x <= -45) {
    *blend = 255;
  } else if (x >= 45) {
    *blend = 0;
  } else {
    *blend = (45 - x) * 255 / 90;
  }
  *pitch = 0.0f;
}

void CGameStudioModelRenderer::ComputeGaitMovement(EntityStateRecord* player) {
  CStudioModelRenderer::ComputeGaitMovement(player);
}

// Moves the legs' frame on by distance walked or by time. It needs m_playerRecord set and a gait
// sequence already inside the table.
void CGameStudioModelRenderer::AdvanceGait(EntityStateRecord* player) {
  PlayerAnimRecord* record = m_playerRecord;
  if (!record || m_header->sequenceCount <= 0) return;
  // Has to run before the frame is advanced, because it can turn the sign of m_gaitMovement and so
  // make the legs run backwards.
  ComputeYawBlend(player);
  ComputePitchBlend(player);
  double dt = m_currentTime - m_previousTime;
  dt = dt < 0.0 ? 0.0 : dt > 1.0 ? 1.0 : dt;
  const StudioSequence* gait = Sequences() + player->gaitSequence;
  if (gait->linearMovement[0] > 0.0f) {
    // Walking one full linearMovement plays the gait once: 40 units of 80 in a gait of 30 frames
    // add 15 frames.
    record->gaitFrame += m_gaitMovement / gait->linearMovement[0] * gait->frameCount;
  } else {
    record->gaitFrame += static_cast<float>(dt * gait->fps * m_entity->curState.frameRate);
  }
  float n = static_cast<float>(gait->frameCount);
  // Brings the frame back into the gait's length. Backward walking leaves a negative rest: with 30
  // frames, -35 becomes -5 and then 25.
  record->gaitFrame -= WholeTurns(record->gaitFrame, n);
  if (record->gaitFrame < 0.0f) record->gaitFrame += n;
}

// Splits the player's yaw: the entity faces the way the legs go, and blending[0] twists the upper
// body by the difference.
void CGameStudioModelRenderer::ComputeYawBlend(EntityStateRecord* player) {
  EntityRecord* e = m_entity;
  PlayerAnimRecord* record = m_playerRecord;
  if (!record) return;
  ComputeGaitMovement(player);
  // fmod leaves a value between -360 and 360, so one correction is enough to reach the shorter way
  // round.
  float d = std::fmod(e->angles[1] - record->gaitYaw, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  if (d < -180.0f) d += 360.0f;
  // Beyond 120 degrees the legs face the other way and step backwards: a difference of 150 becomes
  // -30.
  if (d > 120.0f) {
    record->gaitYaw -= 180.0f;
    d -= 180.0f;
    m_gaitMovement = -m_gaitMovement;
  } else if (d < -120.0f) {
    record->gaitYaw += 180.0f;
    d += 180.0f;
    m_gaitMovement = -m_gaitMovement;
  }
  // Straight ahead gives b = 127 and a blend of 128; 45 degrees gives 191 and 64. From 90 degrees
  // on, the blend stays at 0.
  float b = d / 90.0f * 128.0f + 127.0f;
  b = b < 0.0f ? 0.0f : b > 255.0f ? 255.0f : b;
  uint8_t blend = static_cast<uint8_t>(ClampedInt(255.0f - b));
  // The current and previous values are set alike, so no blending between frames works against the
  // new one.
  e->curState.blending[0] = e->prevBlending[0] = e->prevSeqBlending[0] = blend;
  e->angles[1] = record->gaitYaw < 0.0f ? record->gaitYaw + 360.0f : record->gaitYaw;
  e->prevAngles[1] = e->angles[1];
}

// Fills blending[1], which picks the rows of the grid as the yaw blend picks its columns. The
// entity's pitch is 0 afterwards, and so is its previous pitch.
void CGameStudioModelRenderer::ComputePitchBlend(EntityStateRecord* player) {
  EntityRecord* e = m_entity;
  int blend = 0;
  ComputePlayerBlend(Sequences() + e->curState.sequence, &blend, &e->angles[0]);
  e->prevAngles[0] = e->angles[0];
  e->curState.blending[1] = e->prevBlending[1] = e->prevSeqBlending[1] = static_cast<uint8_t>(blend);
}

// Lays a square on the ground below the point, up to 150 units down, smaller the farther the
// ground is.
void CGameStudioModelRenderer::DrawPlayerShadow(const float* p, float size) {
  EventApi* ev = Engine().eventApi;
  float end[3] = {p[0], p[1], p[2] - 150.0f};
  TraceResult trace{};
  ev->setUpPrediction(0, 1);
  ev->pushPlayerStates();
  ev->setSolidPlayers(-1);
  ev->setTraceHull(2);
  ev->playerTrace(p, end, 5, -1, &trace);
  // Pairs with the push above and comes before any return, so the player states set up for the
  // trace don't outlive it.
  ev->popPlayerStates();
  if (trace.startSolid || !(trace.fraction < 1.0f)) return;
  float factor = FastInvSqrt(VecDot(trace.planeNormal, trace.planeNormal));
  float n[3] = {0.0f, 0.0f, 1.0f};
  if (factor != 0.0f) VecScale(trace.planeNormal, factor, n);
  // No shadow on ground steeper than about 45 degrees.
  if (n[2] <= 0.7f) return;
  // With size 20 and ground 30 units below, the fraction is 0.2 and k is 16.
  float k = size * (1.0f - trace.fraction);
  float a = k * n[0], b = k * n[1], c = k * n[2];
  const float* e = trace.endPos;
  float h = e[2] + 2.0f;
  // The corners follow the slope: each height is shifted by a and b so that the square lies
  // parallel to the ground, 2 units above it. On a level floor a and b are 0 and the side is 2 *
  // k.
  float p1[3] = {e[0] - c, e[1] + c, h + a - b};
  float p2[3] = {e[0] + c, e[1] + c, h - a - b};
  float p3[3] = {e[0] + c, e[1] - c, h - a + b};
  float p4[3] = {e[0] - c, e[1] - c, h + a + b};
  Studio().drawShadow(m_shadowSprite, p1, p2, p3, p4);
}
