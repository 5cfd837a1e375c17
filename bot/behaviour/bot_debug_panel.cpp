// The debug panel: what one watched bot sees, hears, holds and plans, as three columns of HUD text.
#include "behaviour/debug_panel.h"

#include <cmath>

#include "behaviour/bot.h"
#include "console/config.h"
#include "engine/convar.h"
#include "engine/game.h"
#include "support/format.h"

namespace bot {

namespace {

// Gathers a bot's live state into text lines and sends them to one player's HUD. Fill rewrites the
// lines of every section in `lines`; Show then joins the sections into `columns` and draws each
// column as its own HUD message. The two share only those member arrays, so Show draws whatever
// the last Fill left. Flag words become readable through the bit tables, which FormatBitNames and
// SoundKindName walk from first entry to last.
constexpr BitName kAimNames[] = {{0x1, "NAV"},      {0x2, "CAMP"},   {0x4, "PREDICT"},  {0x8, "LAST"},
                                 {0x10, "ENTITY"},  {0x20, "ENEMY"}, {0x40, "GRENADE"}, {0x80, "OVERRIDE"},
                                 {0x100, "DANGER"}, {0x200, "FLASH"}};
constexpr BitName kSenseNames[] = {{0x1, "SEE"}, {0x2, "HEAR"},   {0x4, "SUSPECT"}, {0x8, "PICKUP"},
                                   {0x10, "HE"}, {0x20, "FLASH"}, {0x40, "SMOKE"}};
constexpr BitName kButtonNames[] = {{0x8, "Fwd"},  {0x10, "Back"},    {0x200, "Left"}, {0x400, "Right"},
                                    {0x2, "Jump"}, {0x4, "Duck"},     {0x1, "Fire"},   {0x800, "Fire2"},
                                    {0x20, "Use"}, {0x2000, "Reload"}};
// Order matters here: SoundKindName stops at the first match, so an earlier entry wins when
// several kinds are set.
constexpr BitName kSoundNames[] = {{0x200, "WeaponFire"}, {0x800, "Explosion"}, {0x80, "Defuse"}, {0x100, "SGDetonate"},
                                   {0x1000, "Ricochet"},  {0x400, "Footstep"},  {0x1, "HitFall"}, {0x2, "Pickup"},
                                   {0x10, "Hostage"},     {0x40, "Door"},       {0x20, "Broke"},  {0x8, "Ammo"},
                                   {0x4, "Zoom"},         {0x2000, "Misc"}};

struct Section {
  const char* header;
  // Index into `columns`: 0 is drawn at the left, 1 in the middle, 2 at the right.
  int column;
};
// Rows stand in SectionIndex order, since Show uses one index for both this table and `lines`.
// Sections that share a column are stacked in the order they have here.
constexpr Section kSectionTable[DebugPanel::kSections] = {{"[EYES]", 0},      {"[EARS]", 0},      {"[BODY]", 0},
                                                          {"[LEGS]", 2},      {"[HAND]", 2},      {"[CHAT]", 2},
                                                          {"[COGNITION]", 1}, {"[NAVIGATION]", 1}};
enum SectionIndex { kEyes, kEars, kBody, kLegs, kHand, kChat, kCognition, kNavigation };

tstd::Vec3D ToVec(const float (&v)[3]) { return tstd::Vec3D(v[0], v[1], v[2]); }

// A null name becomes empty text, so the %s formats get a real string.
const char* NameOf(const Edict* entity) {
  const char* name = game().NetName(entity);
  return name != nullptr ? name : "";
}

const char* PersonalityName(int32_t personality) {
  switch (personality) {
    case kPersonalityRusher: return "Rusher";
    case kPersonalityCareful: return "Careful";
    default: return "Normal";
  }
}

}  // namespace

// Names come out in table order and bits the table lacks are passed over; if nothing matched, the
// result is emptyText. With kAimNames and "|", 0x21 gives "NAV|ENEMY".
String FormatBitNames(uint32_t bits, const BitName* table, size_t count, tstd::StringRef separator,
                      tstd::StringRef emptyText) {
  String out;
  for (size_t i = 0; i < count; ++i) {
    if ((bits & table[i].bit) == 0) continue;
    if (!out.empty()) out.append(separator);
    out.append(table[i].name);
  }
  if (out.empty()) out.assign(emptyText);
  return out;
}

// Gives one name even for several kinds: 0x600 holds 0x200 and 0x400 and yields "WeaponFire",
// which is listed before "Footstep".
const char* SoundKindName(uint32_t kinds) {
  for (const BitName& n : kSoundNames)
    if ((kinds & n.bit) != 0) return n.name;
  return "None";
}

// The colour stays white unless at least three pieces are found; further pieces are ignored.
// Values are clamped before they are narrowed to a byte, so "300 -5 128" gives 255, 0, 128.
void DebugPanel::OverlayColor(tstd::StringRef text, uint8_t (&rgb)[3]) {
  rgb[0] = rgb[1] = rgb[2] = 255;
  tstd::Array<String> parts;
  // Empty pieces are dropped, so doubled spaces do not shift the colour values.
  for (String& part : text.split(tstd::StringRef(" ")))
    if (!part.empty()) parts.push(std::move(part));
  if (parts.length() < 3) return;
  for (int i = 0; i < 3; ++i) {
    int32_t v = parts[static_cast<size_t>(i)].view().to_int();
    rgb[i] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
  }
}

void DebugPanel::Fill(Bot& b) {
  // Some lines below are written only under a condition; clearing first keeps the text of an
  // earlier Fill from staying in them.
  for (auto& section : lines)
    for (String& line : section) line.assign("");
  Game& g = game();
  const tstd::Vec3D here = b.origin();

  String(&eyes)[kLines] = lines[kEyes];
  if (g.IsValidEntity(b.enemy)) {
    eyes[0].assignf("Enemy: %s", NameOf(b.enemy));
    eyes[1].assignf("Dist: %.0f", static_cast<double>(here.distance(ToVec(b.enemy->v.origin))));
  } else if (g.IsValidEntity(b.lastEnemy)) {
    eyes[0].assignf("Last enemy: %s", NameOf(b.lastEnemy));
  } else {
    eyes[0].assign("No enemy");
  }
  eyes[2].assignf("FOV: %.1f", static_cast<double>(b.YawDeviation(b.destination - b.eyes())));
  eyes[3].assignf("Aim: %s", FormatBitNames(b.aimFlags, kAimNames, std::size(kAimNames), "|", "NONE").c_str());

  String(&ears)[kLines] = lines[kEars];
  ears[0].assignf("Heard: %s", g.IsValidEntity(b.heardEntity) ? NameOf(b.heardEntity) : "none");
  ears[1].assignf("States: %s", FormatBitNames(b.senseFlags, kSenseNames, std::size(kSenseNames), "|", "NONE").c_str());
  const float now = tstd::engine_time();
  int shown = 0;
  for (int k = 0; k < 8 && shown < 4; ++k) {
    // The newest sound lies one slot before the head. With head 3 the slots read are 2, 1, 0, 7
    // and so on; adding 7 keeps the index from going negative.
    const HeardSound& s = b.heardSounds[(b.heardSoundHead + 7 - k) % 8];  // newest first
    float age = now - s.time;
    if (s.entity == nullptr || age > 5.0f) continue;
    ears[2 + shown].assignf("%s @ %.0f (%.1fs)", SoundKindName(static_cast<uint32_t>(s.kinds)),
                            static_cast<double>(here.distance(s.origin)), static_cast<double>(age));
    ++shown;
  }

  String(&body)[kLines] = lines[kBody];
  // The bot counts as stuck while the unstuck move is still being timed.
  body[0].assignf("Stuck: %s", b.unstuckMoveTimer.passed() ? "no" : "YES");
  body[1].assignf("Terrain check: %s", b.terrainCheck ? "yes" : "no");
  if (b.entityVars != nullptr)
    body[2].assignf("Health: %.0f Armor: %.0f", static_cast<double>(b.entityVars->health),
                    static_cast<double>(b.entityVars->armorvalue));

  String(&legs)[kLines] = lines[kLegs];
  legs[0].assignf("Move: %.0f Strafe: %.0f", static_cast<double>(b.forwardSpeed), static_cast<double>(b.sideSpeed));
  legs[1].assignf("Keys: %s", FormatBitNames(static_cast<uint32_t>(b.buttons.value()), kButtonNames,
                                             std::size(kButtonNames), " ", "-")
                                  .c_str());
  legs[2].assignf("Msec: %.0f Starved: %d", static_cast<double>(b.msecValue), b.starvedFrames);

  String(&hand)[kLines] = lines[kHand];
  if (b.entityVars != nullptr)
    hand[0].assignf("v_angle (%.1f, %.1f)", static_cast<double>(b.entityVars->v_angle[0]),
                    static_cast<double>(b.entityVars->v_angle[1]));
  hand[1].assignf("ideal (%.1f, %.1f)", static_cast<double>(b.viewAngles.x), static_cast<double>(b.viewAngles.y));
  const tstd::StringRef alias = WeaponAlias(b.currentWeapon);
  // The alias is printed by its length, so it need not end in a zero byte.
  hand[2].assignf("Weapon: %.*s", static_cast<int>(alias.length), alias.data);

  lines[kChat][0].assignf("Say idx: %d", b.chatSenderIndex);
  lines[kChat][1].assignf("Buffer: %s", b.chatText.c_str());

  String(&mind)[kLines] = lines[kCognition];
  mind[0].assignf("Personality: %s", PersonalityName(b.personality));
  mind[1].assignf("Task: %s", b.tasks.empty() ? "" : Bot::TaskTableRow(b.GetCurrentTask().kind).name);
  mind[2].assignf("Money: %d", b.money);

  String(&nav)[kLines] = lines[kNavigation];
  nav[0].assignf("Node: %d Goal: %d", b.currentNode, b.goalNode);
  nav[1].assignf("Prev goal: %d", b.previousGoal);
  nav[2].assignf("Dest: %.0f %.0f %.0f", static_cast<double>(b.destination.x), static_cast<double>(b.destination.y),
                 static_cast<double>(b.destination.z));
}

void DebugPanel::Show(Edict* host, tstd::StringRef botName) {
  for (String& c : columns) c.assign("");
  String name(botName);
  // Written before the sections are appended, so the title heads the middle column.
  columns[1].assignf("Debug panel\nspectating %s\n", name.c_str());
  for (int s = 0; s < kSections; ++s) {
    String& column = columns[kSectionTable[s].column];
    column.appendf("\n%s\n", kSectionTable[s].header);
    // Empty lines are printed too, so the sections below keep their rows when a value is missing.
    for (const String& line : lines[s]) {
      column.append(line.view());
      column.append("\n");
    }
  }
  uint8_t rgb[3];
  OverlayColor(tstd::StringRef(cv("debug_overlay_color").text()), rgb);
  HudTextParams p;
  p.y = 0.25f;
  p.effect = 0;
  for (int i = 0; i < 3; ++i) p.color1[i] = p.color2[i] = rgb[i];
  p.color1[3] = p.color2[3] = 1;
  p.fade_in = p.fade_out = 0.0f;
  // With no fades the text vanishes about a second after the last call, so Show must be repeated
  // within that time to keep the panel up.
  p.hold = 1.0f;
  p.effect_time = 0.0f;
  // In HUD text coordinates -1 centres the text; the other two values sit near the left and right
  // edges.
  constexpr float kX[3] = {0.015f, -1.0f, 0.985f};
  for (int i = 0; i < 3; ++i) {
    p.x = kX[i];
    // Each column has its own channel, 1 to 3, because a new message replaces the one on the same
    // channel.
    p.channel = static_cast<uint8_t>(i + 1);
    game().ShowHudText(host, p, columns[i].view());
  }
}

}  // namespace bot
