// Texture materials from "sound/materials.txt", the ground texture probe and the footsteps.
#include <cstring>

#include "core/vector_ops.h"
#include "prediction/move_internal.h"
#include "prediction/player_move.h"

namespace {

// Loads a table of texture names with a material letter each, sorts it, and answers lookups by
// binary search. FootstepTick drives the rest: it probes the texture under the player, picks a
// step kind, volume and interval from ladder, water or material, and passes them to EmitStepSound.
// The player state is reached through g_pmove, which must be set before loading, probing or
// stepping. The table, the loaded flag and the wade counter last until PlayerMove_ResetMaterials.
constexpr int kMaxMaterials = 1024;
constexpr int kNameChars = 16;
constexpr int kLineChars = 511;

struct Material {
  char name[kNameChars + 1];
  char type;
};

Material g_materials[kMaxMaterials];
int g_materialCount = 0;
bool g_materialsLoaded = false;
int g_wadeCounter = 0;

// Plain ASCII classes: the file's bytes may be anything, and the locale must not matter.
bool IsSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
unsigned char Lower(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }
char Upper(unsigned char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c); }

// Compares at most limit characters as unsigned bytes, so bytes above 127 sort after ASCII
// whatever the sign of char. Names equal up to the limit count as equal.
int CompareNoCase(const char* a, const char* b, int limit) {
  for (int i = 0; i < limit; ++i) {
    const unsigned char ca = Lower(static_cast<unsigned char>(a[i]));
    const unsigned char cb = Lower(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
  }
  return 0;
}

// One line of the file into the table; false when the line holds no entry.
bool ParseLine(const char* line) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(line);
  while (*p && IsSpace(*p)) ++p;
  // Skips blank lines, lines starting with a slash and those whose first character is not an ASCII
  // letter.
  if (!*p || *p == '/' || !IsLetter(*p)) return false;
  const char type = Upper(*p++);
  while (*p && IsSpace(*p)) ++p;
  if (!*p) return false;
  const unsigned char* name = p;
  while (*p && !IsSpace(*p)) ++p;
  // The name must be followed by a blank or line end: "m METAL1" plus a newline stores type 'M'
  // and name "METAL1", while a name that runs to the terminator is not stored.
  if (!*p) return false;
  size_t length = static_cast<size_t>(p - name);
  // Longer names are cut to 16 characters; lookups compare no more than that, so they still match.
  if (length > kNameChars) length = kNameChars;
  // There is no bounds test here: the caller must make sure a slot is free.
  Material& entry = g_materials[g_materialCount++];
  std::memcpy(entry.name, name, length);
  entry.name[length] = '\0';
  entry.type = type;
  return true;
}

// An exchange sort, about 524,000 comparisons for a full table. It must use the same case-blind
// order as PlayerMove_FindTextureType, or the binary search misses entries.
void SortMaterials() {
  for (int i = 0; i < g_materialCount; ++i)
    for (int j = i + 1; j < g_materialCount; ++j)
      if (CompareNoCase(g_materials[i].name, g_materials[j].name, kNameChars + 1) > 0) {
        const Material swap = g_materials[i];
        g_materials[i] = g_materials[j];
        g_materials[j] = swap;
      }
}

// Footstep files by kind; the number comes from the step's pick.
const char* const kStepFiles[10][5] = {
    {"player/pl_step1.wav", "player/pl_step2.wav", "player/pl_step3.wav", "player/pl_step4.wav", nullptr},
    {"player/pl_metal1.wav", "player/pl_metal2.wav", "player/pl_metal3.wav", "player/pl_metal4.wav", nullptr},
    {"player/pl_dirt1.wav", "player/pl_dirt2.wav", "player/pl_dirt3.wav", "player/pl_dirt4.wav", nullptr},
    {"player/pl_duct1.wav", "player/pl_duct2.wav", "player/pl_duct3.wav", "player/pl_duct4.wav", nullptr},
    {"player/pl_grate1.wav", "player/pl_grate2.wav", "player/pl_grate3.wav", "player/pl_grate4.wav", nullptr},
    {"player/pl_tile1.wav", "player/pl_tile2.wav", "player/pl_tile3.wav", "player/pl_tile4.wav", "player/pl_tile5.wav"},
    {"player/pl_slosh1.wav", "player/pl_slosh2.wav", "player/pl_slosh3.wav", "player/pl_slosh4.wav", nullptr},
    {"player/pl_wade1.wav", "player/pl_wade2.wav", "player/pl_wade3.wav", "player/pl_wade4.wav", nullptr},
    {"player/pl_ladder1.wav", "player/pl_ladder2.wav", "player/pl_ladder3.wav", "player/pl_ladder4.wav", nullptr},
    {"player/pl_snow1.wav", "player/pl_snow2.wav", "player/pl_snow3.wav", "player/pl_snow4.wav", nullptr},
};
constexpr int kKindTile = 5;
constexpr int kKindWade = 7;
constexpr int kKindLadder = 8;

}  // namespace

int PlayerMove_MaterialCount() { return g_materialCount; }

void PlayerMove_ResetMaterials() {
  g_materialCount = 0;
  g_materialsLoaded = false;
  g_wadeCounter = 0;
}

void PlayerMove_LoadMaterials() {
  if (g_materialsLoaded) return;
  g_materialCount = 0;
  std::memset(g_materials, 0, sizeof g_materials);
  PlayerMoveState* pm = g_pmove;
  int length = 0;
  uint8_t* data = pm->moveOps.loadFile("sound/materials.txt", 5, &length);
  // The loaded flag stays false here, so the next call tries the file again; until then every
  // lookup gives 'C'.
  if (!data) return;
  int position = 0;
  char line[kLineChars + 1];
  // Room is tested before each line, which is enough because ParseLine adds at most one entry.
  while (g_materialCount < kMaxMaterials) {
    if (!pm->moveOps.readLine(data, length, &position, line, sizeof line)) break;
    line[kLineChars] = '\0';
    ParseLine(line);
  }
  pm->moveOps.freeFile(data);
  SortMaterials();
  g_materialsLoaded = true;
}

char PlayerMove_FindTextureType(const char* name) {
  if (!name) return 'C';
  int low = 0, high = g_materialCount - 1;
  // With GLASS, METAL and WOOD in the table, "wood" is compared with METAL first, then low moves
  // to 2 and WOOD matches.
  while (low <= high) {
    const int mid = (low + high) / 2;
    const int c = CompareNoCase(name, g_materials[mid].name, kNameChars);
    if (c == 0) return g_materials[mid].type;
    if (c > 0) low = mid + 1;
    else high = mid - 1;
  }
  return 'C';
}

void PlayerMove_ProbeGroundTexture() {
  PlayerMoveState* pm = g_pmove;
  // The defaults go in first so that a trace without a texture leaves no result from the previous
  // probe.
  pm->textureName[0] = '\0';
  pm->textureType = 'C';
  const float end[3] = {pm->origin[0], pm->origin[1], pm->origin[2] - 64.0f};
  const char* name = pm->moveOps.traceTexture(pm->groundEntity, pm->origin, end);
  if (!name) return;
  // "-" or "+" with its frame character; a name that is only the sign steps no further than its end.
  if (name[0] == '-' || name[0] == '+') name += name[1] ? 2 : 1;
  // Drops one more marker after the animation prefix: "-0WOOD" becomes "WOOD" and "+0~LAMP"
  // becomes "LAMP".
  if (name[0] == '{' || name[0] == ' ' || name[0] == '!' || name[0] == '~') ++name;
  size_t length = 0;
  while (length < kNameChars && name[length]) ++length;
  std::memcpy(pm->textureName, name, length);
  pm->textureName[length] = '\0';
  pm->textureType = PlayerMove_FindTextureType(pm->textureName);
}

// The result is a row of kStepFiles; letters without a case share row 0.
int PlayerMove_StepKindOfTexture(char type) {
  switch (type) {
    case 'M': return 1;
    case 'D': return 2;
    case 'V': return 3;
    case 'G': return 4;
    case 'T': return 5;
    case 'S': return 6;
    case 'N': return 9;
    default: return 0;
  }
}

void PlayerMove_EmitStepSound(int kind, float volume) {
  PlayerMoveState* pm = g_pmove;
  // The foot changes before any early return, so the alternation goes on through silent steps.
  pm->stepLeft = pm->stepLeft ? 0 : 1;
  if (!pm->playEffects) return;
  int pick = pm->moveOps.randomLong(0, 1) + pm->stepLeft * 2;
  if (pm->multiplayer && pm->settings->footsteps == 0) return;
  if (kind < 0 || kind > 9) kind = 0;
  // One foot uses files 1 and 3, the other 2 and 4: with stepLeft 1 and a draw of 0, pick is 2 and
  // the second file plays.
  static const int kFileOfPick[4] = {0, 2, 1, 3};
  int file = kFileOfPick[pick >= 0 && pick <= 3 ? pick : 0];
  // One tile step in five plays the fifth file. Only the tile row has one; the other rows hold
  // null there.
  if (kind == kKindTile && pm->moveOps.randomLong(0, 4) == 0) file = 4;
  if (kind == kKindWade) {
    // Of every four wading steps the first is silent and the next three play, as the counter runs
    // 0, 1, 2, 3 and back to 0.
    if (g_wadeCounter == 0) {
      g_wadeCounter = 1;
      return;
    }
    g_wadeCounter = g_wadeCounter == 3 ? 0 : g_wadeCounter + 1;
  }
  pm->moveOps.playSound(4, kStepFiles[kind][file], volume, 0.8f, 0, 100);
}

void PlayerMove_FootstepTick() {
  PlayerMoveState* pm = g_pmove;
  if (pm->stepSoundTime > 0 || (pm->flags & kFlFrozen)) return;
  // At 150 units or slower no step is made, and the next check waits for 400.
  if (VecLength(pm->velocity) <= 150.0f) {
    pm->stepSoundTime = 400;
    return;
  }
  const bool onLadder = pm->moveType == kMoveFly;
  if (pm->groundEntity == -1 && !onLadder) return;

  PlayerMove_ProbeGroundTexture();
  const int hull = PlayerMove_Hull();
  // Heights are measured down from the origin: a hull 72 units high puts the knee point 21.6 below
  // it and the feet point 36 below.
  const float height = pm->hullMaxs[hull][2] - pm->hullMins[hull][2];
  const float knee[3] = {pm->origin[0], pm->origin[1], pm->origin[2] - 0.3f * height};
  const float feet[3] = {pm->origin[0], pm->origin[1], pm->origin[2] - 0.5f * height};
  int trueContents = 0;

  int kind;
  float volume;
  int time;
  // The order matters: a ladder overrides water, and the knee is tested before the feet so that
  // deeper water gives wading rather than sloshing.
  if (onLadder) {
    kind = kKindLadder;
    volume = 0.35f;
    time = 350;
  } else if (pm->moveOps.pointContents(knee, &trueContents) == kContentsWater) {
    kind = kKindWade;
    volume = 0.65f;
    time = 600;
  } else if (pm->moveOps.pointContents(feet, &trueContents) == kContentsWater) {
    kind = 6;
    volume = 0.5f;
    time = 300;
  } else {
    kind = PlayerMove_StepKindOfTexture(pm->textureType);
    volume = pm->textureType == 'D' ? 0.55f : (pm->textureType == 'V' ? 0.7f : 0.5f);
    time = 300;
  }
  const bool crouched = (pm->flags & kFlDucking) != 0;
  if (crouched || onLadder) time += 100;
  // Crouched steps are quieter only while duckTime is under 950: 0.5 becomes 0.175.
  if (crouched && pm->duckTime < 950.0f) volume *= 0.35f;
  // The interval is set before the sound call, so a step that EmitStepSound keeps silent still
  // takes up its time.
  pm->stepSoundTime = time;
  PlayerMove_EmitStepSound(kind, volume);
}
