// The difficulty levels of difficulty.cfg over their built-in tuning.
#include "console/config.h"
#include "console/config_lists.h"
#include "support/logger.h"

namespace bot {

namespace {

// Fills five difficulty levels from a built-in table and lays the blocks of difficulty.cfg over
// them. A block is matched to its level by name, and the position of the name is the index into
// both the built-in and the live tuning. Keys a block leaves out keep the value already there, so
// a partial file is enough. Readers get at a level through Tweaks.
const char* const kLevelNames[5] = {"Noob", "Easy", "Normal", "Hard", "Expert"};

// Rows stand in the order of kLevelNames; moving one means moving the other.
const DifficultyTweaks kBuiltinTweaks[5] = {
    {1.0f, 1.4f, 20, 10, 10, 34, {12.0f, 12.0f, 20.0f}}, {0.7f, 1.0f, 35, 25, 25, 30, {8.0f, 8.0f, 14.0f}},
    {0.5f, 0.7f, 50, 40, 40, 27, {5.0f, 5.0f, 10.0f}},   {0.3f, 0.45f, 65, 60, 60, 24, {2.0f, 2.0f, 4.0f}},
    {0.15f, 0.3f, 80, 75, 75, 21, {0.0f, 0.0f, 0.0f}},
};

// Exactly `count` numbers into `out`; false leaves `out` as it was.
bool ReadNumbers(const tstd::ConfNode& entry, float* out, size_t count) {
  tstd::Array<String> items = conf::ValueList(entry.value.view());
  // The count is checked before anything is written, so a list that is too short or too long
  // changes nothing.
  if (items.length() != count) return false;
  for (size_t i = 0; i < count; ++i) out[i] = items[i].view().to_float();
  return true;
}

}  // namespace

void Config::ResetDifficulty() {
  for (int32_t level = 0; level < 5; ++level) difficulty[level] = kBuiltinTweaks[level];
}

// Levels outside the table are clamped, so -1 gives the first and 9 the last. The pointer goes to
// the live entry, which a reload overwrites in place.
DifficultyTweaks* Config::Tweaks(int32_t level) { return &difficulty[level < 0 ? 0 : level > 4 ? 4 : level]; }

void Config::LoadDifficulty() {
  SetupMemoryFiles();
  String contents;
  ConfigOpenResult result =
      OpenConfig("difficulty", "Difficulty config file not found. Loading defaults.", contents, false);
  if (result == ConfigOpenResult::Unchanged) return;
  // Done before the file is applied, so a key since removed from it falls back to its built-in
  // value.
  ResetDifficulty();
  if (result == ConfigOpenResult::Failed) return;
  tstd::ConfDocument document;
  if (!conf::Parse(document, contents.view(), "difficulty")) return;
  for (const tstd::ConfNode* block : document.root().children) {
    if (!block->block) continue;
    int32_t level = -1;
    for (int32_t i = 0; i < 5; ++i)
      if (block->name.equals(kLevelNames[i])) level = i;
    if (level < 0) {
      tstd::logger().error("difficulty.%s: unknown difficulty level '%s'. Entry ignored.", "cfg", block->name.c_str());
      continue;
    }
    DifficultyTweaks& t = difficulty[level];
    if (const tstd::ConfNode* reaction = block->child("Reaction")) {
      // The two limits are separate fields, so they pass through an array and are copied back only
      // when both were read.
      float values[2] = {t.reactionMin, t.reactionMax};
      if (ReadNumbers(*reaction, values, 2)) {
        t.reactionMin = values[0];
        t.reactionMax = values[1];
      } else {
        tstd::logger().error("difficulty.%s: 'Reaction' of '%s' must contain two values. Entry ignored.", "cfg",
                             kLevelNames[level]);
      }
    }
    // The present value serves as the default for a missing key. A second block of the same level
    // therefore builds on the first.
    t.headshotChance = block->get_int("HeadshotChance", t.headshotChance);
    t.seenThruWallChance = block->get_int("SeenThruWallChance", t.seenThruWallChance);
    t.heardThruWallChance = block->get_int("HeardThruWallChance", t.heardThruWallChance);
    t.maxRecoil = block->get_int("MaxRecoil", t.maxRecoil);
    if (const tstd::ConfNode* aim = block->child("AimError")) {
      // Can write straight into the field, since ReadNumbers leaves it untouched when the count is
      // not three.
      if (!ReadNumbers(*aim, t.aimError, 3))
        tstd::logger().error("difficulty.%s: 'AimError' of '%s' must contain three values. Entry ignored.", "cfg",
                             kLevelNames[level]);
    }
  }
  RememberFile("difficulty", contents.view());
}

}  // namespace bot
