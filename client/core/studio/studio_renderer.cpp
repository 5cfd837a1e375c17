// The studio model renderer's draws: entity and base player entries, attachments, lighting and passes.
#include "core/studio/studio_renderer.h"

#include <cstring>
#include <initializer_list>

#include "core/bridge.h"
#include "core/pending.h"
#include "extensions/minmodels.h"
#include "hud/hud.h"
#include "prediction/vector_ops.h"

// Draws one entity or player per call, from choosing a model to its render passes. InitRenderer
// must run first, as both entries return 0 without the engine's bone matrices. An entry reads the
// frame state, gets the model header through AcceptModel, builds the entity transform, then builds
// and caches the bones, and finally fires events and draws as the flags ask. The steps pass their
// data through members such as m_entity, m_header and m_renderModel, so their order matters.
// Cached bones carry over to following entities and to a player's weapon.
CStudioModelRenderer::CStudioModelRenderer() = default;
CStudioModelRenderer::~CStudioModelRenderer() = default;

void CStudioModelRenderer::InitRenderer() {
  StudioEngineInterface& s = Studio();
  m_pCvarHiModels = s.cvarByName("cl_himodels");
  m_pCvarDeveloper = s.cvarByName("developer");
  // Registering a cvar needs the engine's main interface; without it m_pCvarShadows stays null.
  if (g_bridge.engineHeld) m_pCvarShadows = Engine().registerCvar("cl_shadows", "1", 1);
  m_shellSprite = s.shellSprite();
  s.modelCounters(&m_drawnCounter, &m_totalCounter);
  m_boneMatrices = s.boneTransforms();
  m_lightMatrices = s.lightTransforms();
  m_softwareMatrix = s.aliasTransform();
  m_rotationMatrix = s.rotationMatrix();
  ForgetVerdicts();
}

// The remembered header goes too, or HeaderKey could return the old key for a file newly placed at
// the same address.
void CStudioModelRenderer::ForgetVerdicts() {
  verdicts_.Clear();
  keyHeader_ = nullptr;
}

void CStudioModelRenderer::SetShadowSprite(int sprite) { m_shadowSprite = sprite; }

void CStudioModelRenderer::SetUpFrame() {
  StudioEngineInterface& s = Studio();
  m_entity = s.currentEntity();
  s.frameTimes(&m_frameCount, &m_currentTime, &m_previousTime);
  s.viewVectors(m_viewOrigin, m_viewUp, m_viewRight, m_viewForward);
}

// The address is mixed into the digest, so equal files at two places have separate verdicts. For
// the header last accepted the stored key is returned, which saves a second digest in the same
// draw.
uint64_t CStudioModelRenderer::HeaderKey(const StudioHeader* header) {
  if (header == keyHeader_) return key_;
  return StudioDigestMix(StudioModelDigest(header), reinterpret_cast<uintptr_t>(header));
}

// No header or a negative count gives 0, and 200 gives 128.
int CStudioModelRenderer::BoneCount() const {
  const int n = m_header ? m_header->boneCount : 0;
  return n < 0 ? 0 : n > kStudioMaxBones ? kStudioMaxBones : n;
}

bool CStudioModelRenderer::AcceptModel(const StudioHeader* header, const ModelRecord* model) {
  // Keyed afresh at every draw: the same address may hold another file since the verdict.
  keyHeader_ = nullptr;
  key_ = HeaderKey(header);
  keyHeader_ = header;
  CStudioVerdicts::Verdict verdict = verdicts_.Find(key_);
  if (verdict == CStudioVerdicts::kUnknown) {
    const char* reason = "";
    verdict = StudioModelIsSound(header, &reason) ? CStudioVerdicts::kSound : CStudioVerdicts::kRefused;
    // A refusal is stored as well, so later draws neither repeat the check nor print the message
    // again.
    verdicts_.Store(key_, verdict);
    if (verdict == CStudioVerdicts::kRefused) {
      Engine().conDevPrintf("Refusing model %.64s: %s\n", model ? model->name : header->name, reason);
    }
  }
  return verdict == CStudioVerdicts::kSound;
}

namespace {

// strnlen keeps the search inside a name that fills its array without a terminator. The bound is
// written as i + k <= n because n - k would wrap around when the part is longer than the name.
bool NameContains(const char* name, size_t size, const char* part) {
  size_t n = strnlen(name, size), k = std::strlen(part);
  for (size_t i = 0; i + k <= n; ++i) {
    if (std::memcmp(name + i, part, k) == 0) return true;
  }
  return false;
}

// Writes to the engine's entity of the same index, which may be a different record from the one
// drawn. Entities with index 0 or below are skipped.
void CopyAttachments(const EntityRecord* from, int count) {
  if (from->index <= 0) return;
  EntityRecord* to = Engine().entityByIndex(from->index);
  if (!to) return;
  for (int i = 0; i < count && i < kEntityAttachments; ++i) VecCopy(from->attachment[i], to->attachment[i]);
}

}  // namespace

int CStudioModelRenderer::RenderEntity(int flags) {
  if (!m_boneMatrices) return 0;
  SetUpFrame();
  if (!m_entity) return 0;
  EntityStateRecord& cur = m_entity->curState;

  // For this effect the render amount is a player number counted from 1: 3 reads playerState(2),
  // and RenderPlayer turns corpse.number back into index 2. The state is copied because
  // RenderPlayer may change the sequences it is given. Zero weapon and gait make it skip those
  // steps.
  if (cur.renderFx == kRenderFxDeadPlayer) {
    int n = cur.renderAmount;
    if (n <= 0 || n > Engine().maxClients()) return 0;
    const EntityStateRecord* source = Studio().playerState(n - 1);
    if (!source) return 0;
    EntityStateRecord corpse = *source;
    corpse.number = n;
    corpse.weaponModel = 0;
    corpse.gaitSequence = 0;
    corpse.moveType = 0;
    VecCopy(cur.angles, corpse.angles);
    VecCopy(cur.origin, corpse.origin);
    int saved = m_interpolation;
    m_interpolation = 0;
    int result = RenderPlayer(flags, &corpse);
    m_interpolation = saved;
    return result;
  }

  m_renderModel = MinModels_ReplaceWeaponModel(m_entity, m_entity->model);
  if (!m_renderModel) return 0;
  m_header = Studio().studioHeader(m_renderModel);
  if (!m_header || !AcceptModel(m_header, m_renderModel)) return 0;
  Studio().setHeader(m_header);
  Studio().setRenderModel(m_renderModel);
  BuildEntityTransform();

  // Culling and counting belong to drawing only; a call for events alone still builds its bones
  // when the model is out of view.
  if (flags & kStudioDraw) {
    if (Studio().boundsVisible() == 0) return 0;
    if (m_drawnCounter) ++*m_drawnCounter;
    if (m_totalCounter) ++*m_totalCounter;
    if (m_header->bodyPartCount == 0) return 1;
  }

  // Knives and shields are held in the other hand: the view model flips for this draw only.
  CvarRecord* rightHand = g_hud.m_pCvarRightHand;
  bool mirrored = false;
  float oldRightHand = 0.0f;
  if (rightHand && m_entity == Engine().viewModel() && g_hud.m_expansionMode != 1 &&
      (PredictionOutputs.holdingKnife || NameContains(m_header->name, sizeof m_header->name, "shield"))) {
    mirrored = true;
    oldRightHand = rightHand->value;
    rightHand->value = rightHand->value == 0.0f ? 1.0f : 0.0f;
  }

  if (cur.moveType == kMoveTypeFollow) {
    MergeCachedBones(m_renderModel);
  } else {
    BuildBones();
  }
  CacheBones();

  if (flags & kStudioEvents) FireAttachmentsAndEvents();

  if (flags & kStudioDraw) {
    LightingRecord lighting{};
    float direction[3]{};
    Light(lighting, direction);
    // The colour map packs two bytes: 0x2010 gives top 0x10 (16) and bottom 0x20 (32).
    m_topColor = cur.colorMap & 0xFF;
    m_bottomColor = (cur.colorMap >> 8) & 0xFF;
    Studio().setColors(m_topColor, m_bottomColor);
    RenderModelPasses();
  }

  // Nothing returns between the flip and this line; an early return added there would leave the
  // player's setting reversed.
  if (mirrored) rightHand->value = static_cast<float>(static_cast<int>(oldRightHand));
  return 1;
}

// Attachments are computed first so that events find this frame's positions, and copied last to
// the engine's entity.
void CStudioModelRenderer::FireAttachmentsAndEvents() {
  ComputeAttachments();
  Studio().fireEvents();
  CopyAttachments(m_entity, kEntityAttachments);
}

// The record keeps a pointer to direction, so the caller's array must live as long as the record
// is used. RenderPlayer applies the same record again for the weapon.
void CStudioModelRenderer::Light(LightingRecord& lighting, float* direction) {
  lighting.lightDirection = direction;
  Studio().dynamicLight(m_entity, &lighting);
  Studio().entityLight(&lighting);
  Studio().applyLighting(&lighting);
}

namespace {
int ClampColor(int c) { return c < 0 ? 0 : c > 360 ? 360 : c; }
}  // namespace

int CStudioModelRenderer::RenderPlayer(int flags, EntityStateRecord* player) {
  if (!m_boneMatrices || !player) return 0;
  SetUpFrame();
  if (!m_entity) return 0;
  m_playerIndex = player->number - 1;
  if (m_playerIndex < 0 || m_playerIndex >= Engine().maxClients()) return 0;

  m_renderModel = Studio().playerModel(m_playerIndex);
  if (!m_renderModel) return 0;
  m_header = Studio().studioHeader(m_renderModel);
  if (!m_header || !AcceptModel(m_header, m_renderModel)) return 0;
  Studio().setHeader(m_header);
  Studio().setRenderModel(m_renderModel);
  PlayerAnimRecord* record = Studio().playerRecord(m_playerIndex);
  if (!record) return 0;
  // With 10 sequences, 10 or -1 becomes 0. This comes before the gait and bone steps; a gait reset
  // to 0 also takes the branch without gait below.
  for (int32_t* sequence :
       {&m_entity->curState.sequence, &player->sequence, &m_entity->curState.gaitSequence, &player->gaitSequence}) {
    if (*sequence < 0 || *sequence >= m_header->sequenceCount) *sequence = 0;
  }

  if (player->gaitSequence != 0) {
    // The entity's angles are put back after the transform is built, so a turn made by AdvanceGait
    // affects the matrix but not the entity.
    float angles[3];
    VecCopy(m_entity->angles, angles);
    m_playerRecord = record;
    AdvanceGait(player);
    record->gaitSequence = player->gaitSequence;
    m_playerRecord = nullptr;
    BuildEntityTransform();
    VecCopy(angles, m_entity->angles);
  } else {
    // Without a gait all four controllers rest at 127, near the middle of their byte range.
    // Current and previous values are equal, leaving nothing to interpolate.
    std::memset(m_entity->curState.controller, 127, 4);
    std::memset(m_entity->prevController, 127, 4);
    record->gaitSequence = 0;
    BuildEntityTransform();
  }

  if (flags & kStudioDraw) {
    if (Studio().boundsVisible() == 0) return 0;
    if (m_drawnCounter) ++*m_drawnCounter;
    if (m_totalCounter) ++*m_totalCounter;
    if (m_header->bodyPartCount == 0) return 1;
  }

  // BuildBones can reach the player's record only through this member, which is cleared again so
  // that a later entity draw does not see it.
  m_playerRecord = record;
  BuildBones();
  CacheBones();
  record->renderFrame = m_frameCount;
  m_playerRecord = nullptr;

  if (flags & kStudioEvents) FireAttachmentsAndEvents();

  if (flags & kStudioDraw) {
    EntityStateRecord& cur = m_entity->curState;
    if (m_pCvarHiModels && m_pCvarHiModels->value != 0.0f && m_renderModel != m_entity->model) cur.body = 255;
    bool developer = m_pCvarDeveloper && m_pCvarDeveloper->value != 0.0f;
    // The entity's own model gets body 1, except in a one-player game with developer off. A
    // different player model is left to the cl_himodels test above.
    if (!(!developer && Engine().maxClients() == 1) && m_renderModel == m_entity->model) cur.body = 1;
    LightingRecord lighting{};
    float direction[3]{};
    Light(lighting, direction);
    m_topColor = ClampColor(record->topColor);
    m_bottomColor = ClampColor(record->bottomColor);
    Studio().setColors(m_topColor, m_bottomColor);
    RenderModelPasses();

    int w = player->weaponModel;
    if (w != 0) {
      // ComputeAttachments below writes the weapon's attachments into the entity, so the whole
      // record is saved first.
      EntityRecord saved = *m_entity;
      StudioHeader* playerHeader = m_header;
      ModelRecord* weapon = Studio().modelByIndex(w);
      StudioHeader* weaponHeader = weapon ? Studio().studioHeader(weapon) : nullptr;
      if (!weaponHeader || !AcceptModel(weaponHeader, weapon)) return 0;
      m_header = weaponHeader;
      Studio().setHeader(weaponHeader);
      // The weapon takes its place from the player's bones, which CacheBones stored above;
      // m_header must already be the weapon's.
      MergeCachedBones(weapon);
      Studio().applyLighting(&lighting);
      RenderModelPasses();
      ComputeAttachments();
      *m_entity = saved;  // the base class keeps the player's own attachments
      m_header = playerHeader;
      Studio().setHeader(playerHeader);
    }
  }
  return 1;
}

// A count above the limit is only reported; the loop stops at kEntityAttachments. Points are
// transformed by the bones' light matrices, so the bones must be built first.
void CStudioModelRenderer::ComputeAttachments() {
  if (m_header->attachmentCount > kEntityAttachments) {
    Engine().conDevPrintf("Too many attachments on %.64s\n", m_entity->model ? m_entity->model->name : "");
  }
  const auto* attachments =
      reinterpret_cast<const StudioAttachment*>(reinterpret_cast<const uint8_t*>(m_header) + m_header->attachmentIndex);
  for (int i = 0; i < m_header->attachmentCount && i < kEntityAttachments; ++i) {
    TransformPoint3x4(attachments[i].origin, m_lightMatrices[attachments[i].bone], m_entity->attachment[i]);
  }
}

// A glow shell is drawn as a second pass over the normal one, with the shell sprite bound and face
// flags 2. The entity's render fields are restored afterwards.
void CStudioModelRenderer::RenderModelPasses() {
  EntityStateRecord& cur = m_entity->curState;
  Studio().setReflectionOrigin();
  int mode = cur.renderMode, fx = cur.renderFx, amount = cur.renderAmount;
  Studio().setFaceFlags(0);
  RenderFinalPass();
  if (fx == kRenderFxGlowShell) {
    cur.renderFx = kRenderFxGlowShell;
    Engine().triangleApi->useSpriteFrame(m_shellSprite, 0);
    Studio().setFaceFlags(2);
    RenderFinalPass();
  }
  cur.renderMode = mode;
  cur.renderFx = fx;
  cur.renderAmount = amount;
}

void CStudioModelRenderer::RenderFinalPass() {
  if (Studio().isAccelerated() != 0) {
    RenderHardwarePass();
  } else {
    RenderSoftwarePass();
  }
}

void CStudioModelRenderer::RenderHardwarePass() {
  EntityStateRecord& cur = m_entity->curState;
  // Nonzero face flags mark the shell pass, which uses mode 5 whatever the entity's own mode is.
  int mode = Studio().faceFlags() != 0 ? 5 : cur.renderMode;
  Studio().beginRender(mode);
  for (int i = 0; i < m_header->bodyPartCount; ++i) {
    Studio().selectBodyPart(i, &m_bodyPart, &m_subModel);
    // Cleared before every body part, except while a dead player's copy is drawn with
    // interpolation off.
    if (m_interpolation) m_entity->triviallyAccepted = 0;
    Studio().setRenderMode(mode);
    Studio().setRenderAmount(cur.renderAmount);
    Studio().drawSubModel();
  }
  Studio().endRender();
}

// The entity's render mode and amount are not passed on here; drawing begins with mode 0.
void CStudioModelRenderer::RenderSoftwarePass() {
  Studio().beginRender(0);
  for (int i = 0; i < m_header->bodyPartCount; ++i) {
    Studio().selectBodyPart(i, &m_bodyPart, &m_subModel);
    Studio().drawSubModel();
  }
  Studio().endRender();
}
