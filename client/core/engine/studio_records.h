// Studio model file records as the engine hands them over, and the engine's lighting and per-player records.
#pragma once

#include <cstddef>
#include <cstdint>

// The file records are little-endian and read in place; every index is a byte
// offset from the start of the header (or of a sequence group's file).

constexpr int kStudioMaxBones = 128;
constexpr int kStudioMaxGroups = 16;
constexpr int kStudioBodyPartSize = 76;  // name[64], model count, base, model index

struct StudioHeader {
  int32_t id;                  // 0
  int32_t version;             // 4
  char name[64];               // 8
  int32_t length;              // 72: the file's length in bytes
  uint8_t unused76[64];        // 76: eye position, bounds
  int32_t boneCount;           // 140
  int32_t boneIndex;           // 144
  int32_t controllerCount;     // 148
  int32_t controllerIndex;     // 152
  int32_t hitboxCount;         // 156
  int32_t hitboxIndex;         // 160
  int32_t sequenceCount;       // 164
  int32_t sequenceIndex;       // 168
  int32_t sequenceGroupCount;  // 172
  int32_t sequenceGroupIndex;  // 176
  int32_t textureCount;        // 180
  int32_t textureIndex;        // 184
  int32_t textureDataIndex;    // 188
  int32_t skinReferenceCount;  // 192
  int32_t skinFamilyCount;     // 196
  int32_t skinIndex;           // 200
  int32_t bodyPartCount;       // 204
  int32_t bodyPartIndex;       // 208
  int32_t attachmentCount;     // 212
  int32_t attachmentIndex;     // 216
  uint8_t unused220[24];       // 220: sounds, transitions
};
static_assert(sizeof(StudioHeader) == 244);
static_assert(offsetof(StudioHeader, length) == 72);
static_assert(offsetof(StudioHeader, boneCount) == 140);
static_assert(offsetof(StudioHeader, sequenceCount) == 164);
static_assert(offsetof(StudioHeader, sequenceGroupIndex) == 176);
static_assert(offsetof(StudioHeader, bodyPartCount) == 204);
static_assert(offsetof(StudioHeader, attachmentIndex) == 216);

struct StudioBone {
  char name[32];          // 0: not always terminated
  int32_t parent;         // 32: -1 for a root
  int32_t flags;          // 36
  int32_t controller[6];  // 40: position x y z, rotation x y z; -1 none
  float value[6];         // 64: defaults
  float scale[6];         // 88
};
static_assert(sizeof(StudioBone) == 112);

// Type bits of a bone controller.
constexpr int kControllerX = 1, kControllerY = 2, kControllerZ = 4;
constexpr int kControllerXR = 8, kControllerYR = 16, kControllerZR = 32;
constexpr int kControllerWraps = 0x8000;

struct StudioBoneController {
  int32_t bone;   // 0
  int32_t type;   // 4
  float start;    // 8
  float end;      // 12
  int32_t rest;   // 16
  int32_t index;  // 20: 0..3 the entity's controller bytes, 4 the mouth
};
static_assert(sizeof(StudioBoneController) == 24);

constexpr int kSequenceLooping = 1;

struct StudioSequence {
  char name[32];             // 0
  float fps;                 // 32
  int32_t flags;             // 36: bit 1 looping
  int32_t activity;          // 40
  int32_t activityWeight;    // 44
  int32_t eventCount;        // 48
  int32_t eventIndex;        // 52
  int32_t frameCount;        // 56
  int32_t pivotCount;        // 60
  int32_t pivotIndex;        // 64
  int32_t motionType;        // 68: bits 1, 2, 4 remove the motion bone's x, y, z
  int32_t motionBone;        // 72
  float linearMovement[3];   // 76
  int32_t autoMoveIndex[2];  // 88
  float bbMin[3];            // 96
  float bbMax[3];            // 108
  int32_t blendCount;        // 120: 1, 2, 4 or 9
  int32_t animIndex;         // 124
  int32_t blendType[2];      // 128
  float blendStart[2];       // 136
  float blendEnd[2];         // 144
  int32_t blendParent;       // 152
  int32_t sequenceGroup;     // 156
  int32_t nodes[4];          // 160: entry, exit, flags, next
};
static_assert(sizeof(StudioSequence) == 176);
static_assert(offsetof(StudioSequence, frameCount) == 56);
static_assert(offsetof(StudioSequence, motionType) == 68);
static_assert(offsetof(StudioSequence, blendCount) == 120);
static_assert(offsetof(StudioSequence, blendStart) == 136);
static_assert(offsetof(StudioSequence, blendEnd) == 144);
static_assert(offsetof(StudioSequence, sequenceGroup) == 156);

struct StudioSequenceGroup {
  char label[32];  // 0
  char path[64];   // 32: the group's file
  int32_t cache;   // 96
  int32_t data;    // 100
};
static_assert(sizeof(StudioSequenceGroup) == 104);

struct StudioAttachment {
  char name[32];        // 0
  int32_t type;         // 32
  int32_t bone;         // 36
  float origin[3];      // 40: relative to the bone
  float vectors[3][3];  // 52
};
static_assert(sizeof(StudioAttachment) == 88);

// One bone's animation in one blend: byte offsets from this record to the value runs.
struct StudioAnim {
  uint16_t offset[6];  // position x y z, rotation x y z; 0 = not animated
};
static_assert(sizeof(StudioAnim) == 12);

// A 2-byte unit of a value run: a run header or one stored value.
union StudioAnimValue {
  struct {
    uint8_t valid;  // values stored in this run
    uint8_t total;  // frames the run covers
  } run;
  int16_t value;
};
static_assert(sizeof(StudioAnimValue) == 2);

// The engine's lighting record; the renderer lends the light direction.
struct LightingRecord {
  int32_t ambient;        // engine fills
  int32_t shade;          // engine fills
  float color[3];         // engine fills
  float* lightDirection;  // renderer sets: a vector it owns for the draw
};

// The studio engine's per-player animation record (studioApi.playerRecord).
struct PlayerAnimRecord {
  int32_t topColor;         // 0
  int32_t bottomColor;      // 4
  int32_t renderFrame;      // 8: frame counter of the last bone build
  int32_t gaitSequence;     // 12
  float gaitFrame;          // 16
  float gaitYaw;            // 20: degrees
  float prevGaitOrigin[3];  // 24
};
static_assert(offsetof(PlayerAnimRecord, gaitFrame) == 16);
static_assert(offsetof(PlayerAnimRecord, prevGaitOrigin) == 24);

// What studioApi.selectBodyPart hands back; the renderer never looks inside.
struct StudioBodyPart {
  char name[64];
  int32_t modelCount;
  int32_t base;
  int32_t modelIndex;
};
static_assert(sizeof(StudioBodyPart) == kStudioBodyPartSize);
struct StudioSubModel {
  char name[64];
};

// A body part's sub-model as stored: the body part's model index is the byte offset of its table.
constexpr int kStudioSubModelSize = 112;
struct StudioSubModelRecord {
  char name[64];            // 0: not always terminated
  int32_t type;             // 64
  float boundingRadius;     // 68
  int32_t meshCount;        // 72
  int32_t meshIndex;        // 76
  int32_t vertexCount;      // 80
  int32_t vertexInfoIndex;  // 84
  int32_t vertexIndex;      // 88
  int32_t normalCount;      // 92
  int32_t normalInfoIndex;  // 96
  int32_t normalIndex;      // 100
  int32_t groupIndex;       // 104
  int32_t unused108;        // 108
};
static_assert(sizeof(StudioSubModelRecord) == kStudioSubModelSize);

constexpr int kStudioTextureSize = 80;
struct StudioTexture {
  char name[64];   // 0: not always terminated
  int32_t flags;   // 64
  int32_t width;   // 68
  int32_t height;  // 72
  int32_t index;   // 76: offset of the pixels
};
static_assert(sizeof(StudioTexture) == kStudioTextureSize);
