// The ammunition element: weapon messages, the selection commands and the ammunition numbers.
#include "hud/ammo.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/bridge.h"
#include "core/msg_reader.h"
#include "extensions/game_menu_ext.h"
#include "extensions/minmodels.h"
#include "extensions/sound_block.h"
#include "hud/hud.h"
#include "hud/hud_text.h"
#include "hud/spectator_state.h"

namespace {
constexpr int kHideWeapons = 1;
constexpr int kHideAll = 4;
// Bit 31 of the weapon bits is not a weapon: Draw shows no menu or numbers without it, and Think
// stops at id 30 to keep clear of it.
constexpr unsigned kSuitBit = 1u << 31;
constexpr int kAttack = 1;
constexpr int kLastWalkPosition = kHudSlotPositions - 1;  // position 22 takes part in every walk
// The last column of the selection menu and of the wrap-around in NextWeapon and PrevWeapon.
constexpr int kLastWalkColumn = 4;

HudWeaponRegistry& R() { return g_weaponRegistry; }

int CurWeaponMsg(const char* n, int s, void* d) { return g_hud.m_ammo.OnCurWeapon(n, s, d); }
int WeaponListMsg(const char* n, int s, void* d) { return g_hud.m_ammo.OnWeaponList(n, s, d); }
int WeapPickupMsg(const char* n, int s, void* d) { return g_hud.m_ammo.OnWeapPickup(n, s, d); }
int HideWeaponMsg(const char* n, int s, void* d) { return g_hud.m_ammo.OnHideWeapon(n, s, d); }
int AmmoXMsg(const char* n, int s, void* d) { return g_hud.m_ammo.OnAmmoX(n, s, d); }
int AmmoPickupMsg(const char* n, int s, void* d) { return g_hud.m_ammo.OnAmmoPickup(n, s, d); }
int ItemPickupMsg(const char* n, int s, void* d) { return g_hud.m_ammo.OnItemPickup(n, s, d); }
int BrassMsg(const char* n, int s, void* d) { return g_hud.m_ammo.OnBrass(n, s, d); }
int AcceptedMsg(const char*, int, void*) { return 1; }  // nothing drawn depends on it

// kSlot counts from 0 while the commands count from 1. slot1 to slot6 go to the weapon registry;
// slot7 to slot10 act just while a text menu is shown, so slot7 has kSlot 6 and chooses item 7.
template <int kSlot>
void SlotCommand() {
  if constexpr (kSlot < 6) {
    R().ChooseSlot(kSlot);
  } else {
    if (g_hud.m_menu.m_menuShown) g_hud.m_menu.ChooseItem(kSlot + 1);
  }
}
void CancelSelectCmd() { g_hud.m_ammo.CancelSelect(); }
void NextCmd() { g_hud.m_ammo.NextWeapon(); }
void PrevCmd() { g_hud.m_ammo.PrevWeapon(); }
void AdjustCrosshairCmd() { g_hud.m_ammo.AdjustCrosshair(); }

// Sends a buy list: start text, then each token with a blank after it (rebuy) or before it (autobuy).
void SendBuyList(const char* file, const char* start, bool rebuy) {
  EngineFuncTable& e = Engine();
  int length = 0;
  // The loaded buffer belongs to this function until freeGameFile below. The early return needs no
  // release, since nothing was loaded.
  uint8_t* data = e.loadGameFile(file, 5, &length);
  if (!data) {
    char line[64];
    std::snprintf(line, sizeof line, "Can't open %s file.\n", file);
    e.consolePrint(line);
    return;
  }
  char command[1024];
  std::snprintf(command, sizeof command, "%s", start);
  size_t used = std::strlen(command);
  // Stops at 1023 characters to leave room for the terminator in the 1024-byte buffer; text beyond
  // that is dropped.
  auto append = [&](const char* text) {
    for (; *text && used < 1023; ++text) command[used++] = *text;
    command[used] = '\0';
  };
  char token[1024];
  const char* p = reinterpret_cast<const char*>(data);
  // parseToken returns the place to go on from, and null ends the list.
  while ((p = e.parseToken(p, token)) != nullptr) {
    if (rebuy) {
      append(token);
      append(" ");
    } else {
      append(" ");
      append(token);
    }
  }
  // The blank after the last token becomes the closing quote: tokens a and b turn into cl_setrebuy
  // "a b". The autobuy form has no quotes and reads cl_setautobuy a b.
  if (rebuy && used >= 1 && used <= 1022) command[used - 1] = '"';
  e.serverCommand(command);
  e.freeGameFile(data);
}
void RebuyCmd() { SendBuyList("rebuy.txt", "cl_setrebuy \"", true); }
void AutobuyCmd() { SendBuyList("autobuy.txt", "cl_setautobuy", false); }
}  // namespace

int CHudAmmo::Init() {
  EngineFuncTable& e = Engine();
  g_hud.RegisterElement(this);
  e.hookUserMessage("CurWeapon", CurWeaponMsg);
  e.hookUserMessage("WeaponList", WeaponListMsg);
  e.hookUserMessage("AmmoPickup", AmmoPickupMsg);
  e.hookUserMessage("WeapPickup", WeapPickupMsg);
  e.hookUserMessage("ItemPickup", ItemPickupMsg);
  e.hookUserMessage("HideWeapon", HideWeaponMsg);
  e.hookUserMessage("AmmoX", AmmoXMsg);
  e.hookUserMessage("Crosshair", AcceptedMsg);
  e.hookUserMessage("Brass", BrassMsg);
  e.addCommand("slot1", SlotCommand<0>);
  e.addCommand("slot2", SlotCommand<1>);
  e.addCommand("slot3", SlotCommand<2>);
  e.addCommand("slot4", SlotCommand<3>);
  e.addCommand("slot5", SlotCommand<4>);
  e.addCommand("slot6", SlotCommand<5>);
  e.addCommand("slot7", SlotCommand<6>);
  e.addCommand("slot8", SlotCommand<7>);
  e.addCommand("slot9", SlotCommand<8>);
  e.addCommand("slot10", SlotCommand<9>);
  e.addCommand("cancelselect", CancelSelectCmd);
  e.addCommand("invnext", NextCmd);
  e.addCommand("invprev", PrevCmd);
  e.addCommand("adjust_crosshair", AdjustCrosshairCmd);
  e.addCommand("rebuy", RebuyCmd);
  e.addCommand("autobuy", AutobuyCmd);
  Reset();
  m_pCvarHistoryTime = e.registerCvar("hud_drawhistory_time", "5", 0);
  m_pCvarFastSwitch = e.registerCvar("hud_fastswitch", "0", 1);
  m_pCvarColor = e.registerCvar("cl_crosshair_color", "50 250 50", 1);
  m_pCvarTranslucent = e.registerCvar("cl_crosshair_translucent", "1", 1);
  m_pCvarSize = e.registerCvar("cl_crosshair_size", "auto", 1);
  m_pCvarDynamic = e.registerCvar("cl_dynamiccrosshair", "1", 1);
  static const char* const kXhair[][2] = {{"xhair_enable", "0"},
                                          {"xhair_gap", "0"},
                                          {"xhair_size", "4"},
                                          {"xhair_thick", "0"},
                                          {"xhair_pad", "0"},
                                          {"xhair_dot", "0"},
                                          {"xhair_t", "0"},
                                          {"xhair_dynamic_scale", "0"},
                                          {"xhair_gap_useweaponvalue", "0"},
                                          {"xhair_dynamic_move", "1"},
                                          {"xhair_color", "0 255 0 255"},
                                          {"xhair_additive", "0"}};
  // Paired with kXhair by index. The assertion below compares the lengths and not the order, so a
  // new variable has to go to the same place in both arrays.
  CvarRecord** xhair[] = {&m_xhair.enable,      &m_xhair.gap,          &m_xhair.size,
                          &m_xhair.thick,       &m_xhair.pad,          &m_xhair.dot,
                          &m_xhair.t,           &m_xhair.dynamicScale, &m_xhair.gapUseWeaponValue,
                          &m_xhair.dynamicMove, &m_xhair.color,        &m_xhair.additive};
  static_assert(sizeof xhair / sizeof xhair[0] == sizeof kXhair / sizeof kXhair[0]);
  for (size_t i = 0; i < sizeof kXhair / sizeof kXhair[0]; ++i)
    *xhair[i] = e.registerCvar(kXhair[i][0], kXhair[i][1], 1);
  m_iFlags = kHudDraw | kHudThink;
  m_crosshairAlpha = 200;
  m_crosshairColor[0] = 50, m_crosshairColor[1] = 250, m_crosshairColor[2] = 50;
  m_parsedColor[0] = m_parsedColor[1] = m_parsedColor[2] = -1;
  // A second start-up clears the parsed colour and translucency: the variables are read again, else the
  // crosshair keeps the cleared colour and the translucency of Init until a variable changes.
  ForgetParsedCrosshairCvars();
  m_colorPreset = 0;
  m_crosshairRefWidth = -1;
  m_crosshairTranslucent = 1;
  m_spriteCrosshair = 0;
  m_currentWeapon = nullptr;
  // A zeroed record has id 0, which VidInit, Think's id check and the menu take as not announced,
  // apart from id 0 itself in Think. The server's WeaponList messages fill the records again.
  std::memset(R().weapons, 0, sizeof R().weapons);
  R().ClearSlotsAndAmmo();
  R().history.Clear();
  return 1;
}

int CHudAmmo::VidInit() {
  m_bucketSprite = GetSpriteIndex("bucket1");
  m_selectionFrameSprite = GetSpriteIndex("selection");
  const HudSpriteRect b = GetSpriteBounds(m_bucketSprite);
  R().bucketWidth = b.right - b.left;
  R().bucketHeight = b.bottom - b.top;
  // The row height is shared and only raised here, so a taller value already set is kept.
  if (PickupHistory::historyRowHeight < R().bucketHeight) PickupHistory::historyRowHeight = R().bucketHeight;
  // Records announced before this call get their sprites loaded again; those with id 0 are passed
  // over.
  for (HudWeaponInfo& w : R().weapons)
    if (w.id != 0) R().LoadSpriteSet(&w);
  R().ammoBarWidth = 20;
  R().ammoBarHeight = 4;
  return 1;
}

// The weapon records are kept, unlike in Init. With lastWeaponBits at 0, the next Think that finds
// a weapon bit set sees a change and fills the emptied cells from those records.
void CHudAmmo::Reset() {
  m_ammoFlash = 0.0f;
  R().selectedWeapon = nullptr;
  g_hud.m_hiddenParts = 0;
  R().lastWeaponBits = 0;
  R().ClearSlotsAndAmmo();
  R().history.Clear();
}

// The message is read into a local record and stored only after the checks, so a refused one
// leaves the old record as it was. Returns 0 when refused.
int CHudAmmo::OnWeaponList(const char*, int size, void* data) {
  CMessageReader msg(data, size);
  HudWeaponInfo w{};
  const std::string name = msg.ReadString();
  std::snprintf(w.name, sizeof w.name, "%s", name.c_str());
  w.primaryAmmoType = msg.ReadChar();
  w.primaryAmmoMax = msg.ReadByte();
  // A byte can't hold -1, so 255 stands for it. The bar's fraction then turns negative, as in 30 /
  // -1 = -30, and DrawAmmoBar paints nothing.
  if (w.primaryAmmoMax == 255) w.primaryAmmoMax = -1;
  w.secondaryAmmoType = msg.ReadChar();
  w.secondaryAmmoMax = msg.ReadByte();
  if (w.secondaryAmmoMax == 255) w.secondaryAmmoMax = -1;
  w.slot = msg.ReadChar();
  w.position = msg.ReadChar();
  w.id = msg.ReadChar();
  w.flags = msg.ReadByte();
  w.clip = 0;
  // Type -1 means no ammunition of that kind. A real type needs a maximum other than 0, because
  // DrawSelectionMenu divides by it.
  auto typeOk = [](int type, int max) { return type >= -1 && type < kHudAmmoTypes && (type < 0 || max != 0); };
  // The name becomes a file path and a command: only a plain identifier is taken.
  if (name.size() > 127 || !IsValidWeaponName(w.name)) return 0;
  // These values later index the weapon, slot and ammunition arrays without another check in
  // Think, the walks and the menu, so the ranges have to be enforced here.
  if (w.id < 0 || w.id >= kHudWeaponIds || w.slot < 0 || w.slot >= kHudWeaponSlots || w.position < 0 ||
      w.position >= kHudSlotPositions || !typeOk(w.primaryAmmoType, w.primaryAmmoMax) ||
      !typeOk(w.secondaryAmmoType, w.secondaryAmmoMax))
    return 0;
  HudWeaponInfo& record = R().weapons[w.id];
  // The record is overwritten in place, so pointers held in the slots, the selection or
  // m_currentWeapon stay valid and see the new data.
  record = w;
  R().LoadSpriteSet(&record);
  return 1;
}

// Updates the clip of the weapon named and, when state is not 0, makes it the current one and
// picks its crosshair sprite. A message under two bytes or an id below 1 drops the sprite
// crosshair but leaves m_currentWeapon in place.
int CHudAmmo::OnCurWeapon(const char*, int size, void* data) {
  CMessageReader msg(data, size);
  const int state = msg.ReadByte();
  const int id = msg.ReadChar();
  const int clip = msg.ReadChar();
  if (size < 2) {
    MinModels_NoteCurrentWeapon(state, -1);
    m_spriteCrosshair = 0;
    return 0;
  }
  MinModels_NoteCurrentWeapon(state, id);
  if (id < 1) {
    m_spriteCrosshair = 0;
    return 0;
  }
  if (id >= kHudWeaponIds) return 0;
  HudWeaponInfo& w = R().weapons[id];
  // A clip of -1 is kept, since Draw takes a negative clip as a weapon without one; anything lower
  // loses its sign, so -5 is stored as 5.
  w.clip = clip < -1 ? -clip : clip;
  // State 0 is a clip update for a weapon that is not in hand, so the current weapon and crosshair
  // stay.
  if (state == 0) return 1;
  m_currentWeapon = &w;
  // At a field of view of 90 or more the handle is cleared and just the rectangle is stored; below
  // that the zoom sprite is used. A state of 2 or more prefers the autoaim variant if that sprite
  // was loaded.
  if (g_hud.m_fov >= 90) {
    m_spriteCrosshairRect = (state >= 2 && w.autoaim.handle) ? w.autoaim.rect : w.crosshair.rect;
    m_spriteCrosshair = 0;
  } else {
    const HudWeaponSprite* s = (state >= 2 && w.zoomAutoaim.handle) ? &w.zoomAutoaim : &w.zoom;
    m_spriteCrosshair = s->handle;
    m_spriteCrosshairRect = s->rect;
  }
  m_spriteCrosshairColor[0] = m_spriteCrosshairColor[1] = m_spriteCrosshairColor[2] = 255;
  // Starts the flash that Draw turns into brightness and lets fade.
  m_ammoFlash = 200.0f;
  return 1;
}

int CHudAmmo::OnAmmoX(const char*, int size, void* data) {
  CMessageReader msg(data, size);
  const int type = msg.ReadByte();
  const int count = msg.ReadByte();
  // A type outside the table is dropped, yet the message still counts as handled.
  if (type < kHudAmmoTypes) R().ammo[type] = count;
  return 1;
}

int CHudAmmo::OnWeapPickup(const char*, int size, void* data) {
  CMessageReader msg(data, size);
  const int id = msg.ReadByte();
  R().history.AddPickup(kHistoryWeapon, id, 0);
  // In mode 2 Think fills cells but does not empty them, so the weapon is put in its cell at once,
  // before its bit arrives, and stays there after the bit is gone.
  if (g_hud.m_expansionMode == 2 && id < kHudWeaponIds) {
    HudWeaponInfo& w = R().weapons[id];
    R().slots[w.slot][w.position] = &w;
  }
  return 1;
}

int CHudAmmo::OnAmmoPickup(const char*, int size, void* data) {
  CMessageReader msg(data, size);
  const int type = msg.ReadByte();
  const int count = msg.ReadByte();
  R().history.AddPickup(kHistoryAmmo, type, count);
  return 1;
}

int CHudAmmo::OnItemPickup(const char*, int size, void* data) {
  CMessageReader msg(data, size);
  const std::string name = msg.ReadString();
  R().history.AddItemPickup(kHistoryItem, name.c_str(), 0);
  return 1;
}

namespace {
// The casing is the viewed player's: the watched one in an in-eye view, else the local one.
bool IsViewedPlayer(int index) {
  const float inset = Engine().cvarFloat("spec_pip_internal");  // read as an integer: 3 is the in-eye inset
  const bool inEye = SpectatorState.mode == 4 || (SpectatorState.mode != 0 && inset >= 3.0f && inset < 4.0f);
  if (inEye) return index == SpectatorState.target;
  EventApi* events = Engine().eventApi;
  // The engine call takes a player index from 0 while the message counts from 1. Without the event
  // interface the answer is no.
  return events && events->isLocalPlayer(index - 1) != 0;
}
}  // namespace

// Throws out a spent casing as a temporary model. The fields have to be read in the order sent, so
// the first byte and the second three coordinates are read and discarded just to reach those
// behind them.
int CHudAmmo::OnBrass(const char*, int size, void* data) {
  CMessageReader msg(data, size);
  msg.ReadByte();
  float origin[3], velocity[3];
  for (float& c : origin) c = msg.ReadCoord();
  for (int i = 0; i < 3; ++i) msg.ReadCoord();
  for (float& c : velocity) c = msg.ReadCoord();
  // One signed byte holds a full turn in 256 steps, turned into radians here: 64 is 90 degrees, or
  // about 1.571.
  const float rotation = static_cast<float>(msg.ReadChar()) * (360.0f / 256.0f) * (3.14159265358979f / 180.0f);
  const int model = msg.ReadShort();
  const int bounceSound = msg.ReadByte();
  const int life = msg.ReadByte();
  const int player = msg.ReadByte();
  const float r = std::fabs(rotation);
  const CvarRecord* rightHand = g_hud.m_pCvarRightHand;
  if (rightHand && rightHand->value != 0.0f && IsViewedPlayer(player)) {
    // The shift grows with the size of the rotation, whatever its sign. For 1.571 the origin moves
    // by about 14.1 on x and -14.1 on y, and the velocity changes by -188.5 and 188.5. The other
    // branch moves the origin the opposite way and leaves the velocity alone.
    origin[0] += 9.0f * r;
    origin[1] -= 9.0f * r;
    velocity[0] -= 120.0f * r;
    velocity[1] += 120.0f * r;
  } else {
    origin[0] -= 9.0f * r;
    origin[1] += 9.0f * r;
  }
  const float angles[3] = {0.0f, 0.0f, rotation};
  EffectsApi* effects = Engine().effectsApi;
  if (effects) effects->tempModel(origin, velocity, angles, static_cast<float>(life), model, bounceSound);
  return 1;
}

int CHudAmmo::OnHideWeapon(const char*, int size, void* data) {
  CMessageReader msg(data, size);
  g_hud.m_hiddenParts = msg.ReadByte();
  // Any of these bits closes the selection and drops the sprite crosshair, unless the client is a
  // spectator only. A value of 8, for instance, is stored but leaves both alone.
  if (!Engine().spectatorOnly() && (g_hud.m_hiddenParts & (1 | 2 | 4 | 64))) {
    R().selectedWeapon = nullptr;
    m_spriteCrosshair = 0;
  }
  return 1;
}

// Brings the slot cells in line with the weapons carried, then lets the attack key confirm an open
// selection.
void CHudAmmo::Think() {
  HudWeaponRegistry& r = R();
  // The cells are rebuilt just when the bits differ from those last seen, which is why Reset
  // zeroes lastWeaponBits.
  if (g_hud.m_weaponBits != r.lastWeaponBits) {
    r.lastWeaponBits = g_hud.m_weaponBits;
    for (int id = 0; id <= 30; ++id) {
      HudWeaponInfo& w = r.weapons[id];
      if (w.id != id) continue;  // never announced under this id
      HudWeaponInfo*& cell = r.slots[w.slot][w.position];
      if (static_cast<unsigned>(g_hud.m_weaponBits) & (1u << (w.id % 32))) cell = &w;
      else if (g_hud.m_expansionMode != 2) cell = nullptr;
    }
  }
  if (r.selectedWeapon && (g_hud.m_keyBits & kAttack)) {
    // The menu can be open with the marker MenuOpenNothingChosen instead of a weapon. That is no
    // record, so attack then closes the menu without choosing.
    if (IsRecord(r.selectedWeapon)) r.Choose(r.selectedWeapon);
    // The key press is used up here, so confirming a weapon does not also count as an attack.
    g_hud.m_keyBits &= ~kAttack;
    r.selectedWeapon = nullptr;
    SoundBlock_FilterUiSound("common/wpn_select.wav", 1.0f);
  }
}

// Moves the selection to the next filled cell, by column and then position, starting from the
// current weapon if none is selected. Ammunition is not looked at. Think makes the actual switch
// once attack is pressed.
void CHudAmmo::NextWeapon() {
  if (g_hud.m_hiddenParts & (kHideWeapons | kHideAll)) return;
  HudWeaponRegistry& r = R();
  if (!IsRecord(r.selectedWeapon)) r.selectedWeapon = m_currentWeapon;
  int slot = 0, pos = 0;
  // Starts one past the selected cell. From column 2, position 3, the walk goes on at position 4,
  // then columns 3 and 4, and wraps to column 0. A start past the last position falls through to
  // the next column.
  if (IsRecord(r.selectedWeapon)) slot = r.selectedWeapon->slot, pos = r.selectedWeapon->position + 1;
  // The second pass covers columns 0 to 4 from the top and so reaches the starting cell again: a
  // lone weapon there selects itself. If both passes find nothing, the selection is cleared.
  for (int pass = 0; pass < 2; ++pass) {
    for (; slot <= kLastWalkColumn; ++slot, pos = 0) {
      for (; pos <= kLastWalkPosition; ++pos) {
        if (r.slots[slot][pos]) {
          r.selectedWeapon = r.slots[slot][pos];
          return;
        }
      }
    }
    slot = 0, pos = 0;
  }
  r.selectedWeapon = nullptr;
}

void CHudAmmo::PrevWeapon() {
  if (g_hud.m_hiddenParts & (kHideWeapons | kHideAll)) return;
  HudWeaponRegistry& r = R();
  if (!IsRecord(r.selectedWeapon)) r.selectedWeapon = m_currentWeapon;
  int slot = kLastWalkColumn, pos = kLastWalkPosition;
  // From position 0 this gives -1, so the inner loop ends at once and the walk goes on at the last
  // position of the column before.
  if (IsRecord(r.selectedWeapon)) slot = r.selectedWeapon->slot, pos = r.selectedWeapon->position - 1;
  for (int pass = 0; pass < 2; ++pass) {
    for (; slot >= 0; --slot, pos = kLastWalkPosition) {
      // Steps down past columns that the slots array doesn't have, before any is indexed. A valid
      // column above kLastWalkColumn is still searched here, whereas NextWeapon wraps from it at
      // once.
      if (slot >= kHudWeaponSlots) continue;
      for (; pos >= 0; --pos) {
        if (r.slots[slot][pos]) {
          r.selectedWeapon = r.slots[slot][pos];
          return;
        }
      }
    }
    slot = kLastWalkColumn, pos = kLastWalkPosition;
  }
  r.selectedWeapon = nullptr;
}

// With no selection open, the key is passed on to the engine as escape.
void CHudAmmo::CancelSelect() {
  if (R().selectedWeapon) {
    R().selectedWeapon = nullptr;
    SoundBlock_FilterUiSound("common/wpn_hudoff.wav", 1.0f);
  } else {
    Engine().clientCommand("escape");
  }
}

void CHudAmmo::AdjustCrosshair() {
  EngineFuncTable& e = Engine();
  // Without an argument the command cycles through presets 0 to 4. With one, 5 to 9 repeat the
  // five colours with translucency off: 7 gives 50 50 250 and 0. A negative remainder keeps the
  // present colour and turns translucency on.
  if (e.cmdArgc() < 2) m_colorPreset = (m_colorPreset + 1) % 5;
  else m_colorPreset = std::atoi(e.cmdArgv(1)) % 10;
  static const int kColors[5][3] = {{50, 250, 50}, {250, 50, 50}, {50, 50, 250}, {250, 250, 50}, {50, 250, 250}};
  if (m_colorPreset >= 0) {
    const int* c = kColors[m_colorPreset % 5];
    m_crosshairColor[0] = c[0], m_crosshairColor[1] = c[1], m_crosshairColor[2] = c[2];
  }
  m_crosshairTranslucent = m_colorPreset < 5 ? 1 : 0;
  char text[48];
  std::snprintf(text, sizeof text, "%d %d %d", m_crosshairColor[0], m_crosshairColor[1], m_crosshairColor[2]);
  // The choice is written back to the variables, so they agree with the members just set.
  e.setCvarString("cl_crosshair_color", text);
  e.setCvarString("cl_crosshair_translucent", m_crosshairTranslucent ? "1" : "0");
}

// Paints the filled part in green and the rest in the HUD colour, and returns the right edge. That
// edge is x + width even when a negative f paints nothing, so a second bar keeps its place.
int CHudAmmo::DrawAmmoBar(int x, int y, int width, int height, float f) {
  EngineFuncTable& e = Engine();
  const int r = (g_hud.m_hudColor >> 16) & 0xFF, g = (g_hud.m_hudColor >> 8) & 0xFF, b = g_hud.m_hudColor & 0xFF;
  if (f >= 0.0f) {
    if (f > 1.0f) f = 1.0f;
    if (f != 0.0f) {
      int filled = static_cast<int>(width * f);
      // A small but non-zero amount still shows: 20 pixels at 0.02 would round down to 0 and are
      // drawn as 1.
      if (filled < 1) filled = 1;
      e.fillRect(x, y, filled, height, 0, 160, 0, 255);
      x += filled;
      width -= filled;
    }
    e.fillRect(x, y, width, height, r, g, b, 128);
  }
  return x + width;
}

namespace {
// The radar's background fixes where the menu starts; a missing one is not worth a console line every frame.
int FindHudSpriteQuietly(const char* name) {
  for (int i = 0; i < g_hud.m_hudSpriteCount; ++i)
    if (std::strncmp(g_hud.m_spriteNames[i], name, kSpriteNameChars) == 0) return i;
  return -1;
}
int Width(const HudSpriteRect& r) { return r.right - r.left; }
int Height(const HudSpriteRect& r) { return r.bottom - r.top; }
}  // namespace

// Draws in two passes from the same x0: first the row of column headings, then the weapons below
// them. Both step by the same widths, the active column being as wide as its first weapon's
// selected sprite, so a change to one pass has to be made in the other.
void CHudAmmo::DrawSelectionMenu() {
  HudWeaponRegistry& reg = R();
  if (!reg.selectedWeapon) return;
  EngineFuncTable& e = Engine();
  // If the selected column has no first weapon any more, the menu stays open with no column
  // active. Column 0 is exempt.
  if (IsRecord(reg.selectedWeapon) && reg.selectedWeapon->slot > 0 && !reg.FirstInSlot(reg.selectedWeapon->slot))
    reg.selectedWeapon = MenuOpenNothingChosen;
  const HudWeaponInfo* chosen = reg.selectedWeapon;
  const int active = IsRecord(chosen) ? chosen->slot : -1;
  const int hr = (g_hud.m_hudColor >> 16) & 0xFF, hg = (g_hud.m_hudColor >> 8) & 0xFF, hb = g_hud.m_hudColor & 0xFF;

  const int x0 = GetSpriteBounds(FindHudSpriteQuietly("radar")).right + 10;
  int x = x0;
  for (int i = 0; i <= kLastWalkColumn; ++i) {
    // The five headings are taken as neighbours in the sprite list, starting at bucket1, so their
    // order there matters.
    const int bucket = m_bucketSprite < 0 ? -1 : m_bucketSprite + i;
    const HudSpriteRect rect = GetSpriteBounds(bucket);
    e.setSprite(GetSpriteHandle(bucket), hr, hg, hb);
    e.drawSpriteAdditive(0, x, 10, &rect);
    const HudWeaponInfo* first = i == active ? reg.FirstInSlot(i) : nullptr;
    x += 5 + (first ? Width(first->weaponSelected.rect) : reg.bucketWidth);
  }

  x = x0;
  for (int i = 0; i <= kLastWalkColumn; ++i) {
    int y = reg.bucketHeight + 10;
    if (i == active) {
      for (int pos = 0; pos <= kLastWalkPosition; ++pos) {
        const HudWeaponInfo* w = reg.slots[i][pos];
        if (!w || w->id == 0) continue;
        // Dark red marks a weapon that can't be used; a usable one gets the HUD colour at 192/255,
        // so 250 becomes 188.
        int r = 128, g = 8, b = 8;
        if (reg.IsUsable(w)) r = hr * 192 / 255, g = hg * 192 / 255, b = hb * 192 / 255;
        if (w == chosen) {
          e.setSprite(w->weaponSelected.handle, r, g, b);
          e.drawSpriteAdditive(0, x, y, &w->weaponSelected.rect);
          const HudSpriteRect frame = GetSpriteBounds(m_selectionFrameSprite);
          e.setSprite(GetSpriteHandle(m_selectionFrameSprite), r, g, b);
          e.drawSpriteAdditive(0, x, y, &frame);
        } else {
          e.setSprite(w->weapon.handle, r, g, b);
          e.drawSpriteAdditive(0, x, y, &w->weapon.rect);
        }
        const int type = w->primaryAmmoType, type2 = w->secondaryAmmoType;
        // An empty primary type draws no bars at all, not even the secondary one.
        if (type >= 0 && type < kHudAmmoTypes && reg.ammo[type] != 0) {
          const int barX = x + reg.ammoBarWidth / 2;
          const float f = static_cast<float>(reg.ammo[type]) / static_cast<float>(w->primaryAmmoMax);
          const int after = DrawAmmoBar(barX, y, reg.ammoBarWidth, reg.ammoBarHeight, f);
          if (type2 != -1) {
            const int count2 = type2 >= 0 && type2 < kHudAmmoTypes ? reg.ammo[type2] : 0;
            DrawAmmoBar(after + 5, y, reg.ammoBarWidth, reg.ammoBarHeight,
                        static_cast<float>(count2) / static_cast<float>(w->secondaryAmmoMax));
          }
        }
        // The step uses the selected sprite's height for each weapon, chosen or not, so the list
        // doesn't jump as the selection moves.
        y += Height(w->weaponSelected.rect) + 5;
      }
      const HudWeaponInfo* first = reg.FirstInSlot(i);
      if (first) x += Width(first->weaponSelected.rect);
    } else {
      for (int pos = 0; pos <= kLastWalkPosition; ++pos) {
        const HudWeaponInfo* w = reg.slots[i][pos];
        if (!w || w->id == 0) continue;
        if (reg.IsUsable(w)) e.fillRect(x, y, reg.bucketWidth, reg.bucketHeight, hr, hg, hb, 128);
        else e.fillRect(x, y, reg.bucketWidth, reg.bucketHeight, 255, 16, 16, 96);
        y += reg.bucketHeight + 5;
      }
      x += reg.bucketWidth;
    }
    x += 5;
  }
}

// Draws the crosshairs first, which need no suit, then the menu, the pickup history and the
// ammunition numbers. The numbers come from the current weapon, not from the one selected in the
// menu.
int CHudAmmo::Draw(float time) {
  EngineFuncTable& e = Engine();
  if (!GameMenu_BlocksWeaponSelect()) {
    // Above 40 the dynamic crosshair is drawn unless bit 64 hides it. At 40 or below the current
    // weapon's zoom sprite is set again each frame, replacing what OnCurWeapon chose.
    if (g_hud.m_fov > 40) {
      if (!(g_hud.m_hiddenParts & 64)) DrawDynamicCrosshair();
    } else if (m_currentWeapon) {
      m_spriteCrosshair = m_currentWeapon->zoom.handle;
      m_spriteCrosshairRect = m_currentWeapon->zoom.rect;
      m_spriteCrosshairColor[0] = m_spriteCrosshairColor[1] = m_spriteCrosshairColor[2] = 255;
    }
    DrawSpriteCrosshair();
  }
  const unsigned bits = static_cast<unsigned>(g_hud.m_weaponBits);
  if (!(bits & kSuitBit) || (g_hud.m_hiddenParts & (kHideWeapons | kHideAll))) return 1;
  DrawSelectionMenu();
  R().history.Draw(time);
  const HudWeaponInfo* w = m_currentWeapon;
  if (!w || (w->primaryAmmoType < 0 && w->secondaryAmmoType < 0)) return 0;

  // Brightness falls from 200 to a floor of 100 as the flash fades by 20 times the frame time per
  // frame. A colour part of 250 goes from 196 down to 98.
  const int a = m_ammoFlash > 100.0f ? static_cast<int>(m_ammoFlash) : 100;
  if (m_ammoFlash > 0.0f) m_ammoFlash -= static_cast<float>(20.0 * g_hud.m_frameTime);
  const int hr = (g_hud.m_hudColor >> 16) & 0xFF, hg = (g_hud.m_hudColor >> 8) & 0xFF, hb = g_hud.m_hudColor & 0xFF;
  const int r = hr * a / 255, g = hg * a / 255, b = hb * a / 255;
  const HudSpriteRect digit = GetSpriteBounds(g_hud.m_numberSprite);
  const int dw = digit.right - digit.left;
  const int h = g_hud.m_numberHeight;
  const int sw = g_hud.m_screenInfo.width, sh = g_hud.m_screenInfo.height;
  const int y = sh - h - h / 2;
  constexpr int kFlags = kNumberDrawZero | kNumberHundreds;
  // Gives 0 for a type outside the table, -1 included.
  auto count = [](int type) { return type >= 0 && type < kHudAmmoTypes ? R().ammo[type] : 0; };

  // Type 0 gets no number here, although the menu does draw a bar for it.
  if (w->primaryAmmoType > 0) {
    const int iw = w->ammo.rect.right - w->ammo.rect.left;
    const int ih = w->ammo.rect.bottom - w->ammo.rect.top;
    int x;
    if (w->clip >= 0) {
      // Room for eight digits and the icon is kept free from the right edge, so the clip's place
      // doesn't depend on its value. Without a clip, four digits are enough.
      x = sw - 8 * dw - iw;
      x = HudDrawNumber(x, y, kFlags, w->clip, r, g, b);
      // The divider stands half a digit after the clip and is a tenth of a digit wide. With digits
      // 20 wide it is 2 pixels at x + 10, and the reserve starts at x + 22.
      e.fillRect(x + dw / 2, y, dw / 10, h, hr, hg, hb, a);
      x += dw + dw / 10;
      x = HudDrawNumber(x, y, kFlags, count(w->primaryAmmoType), r, g, b);
    } else {
      x = sw - 4 * dw - iw;
      x = HudDrawNumber(x, y, kFlags, count(w->primaryAmmoType), r, g, b);
    }
    e.setSprite(w->ammo.handle, r, g, b);
    e.drawSpriteAdditive(0, x, y - ih / 8, &w->ammo.rect);
  }
  // The secondary count disappears at 0, while the primary one is still drawn. It sits one and a
  // quarter digit heights above the primary row.
  if (w->secondaryAmmoType > 0 && count(w->secondaryAmmoType) > 0) {
    const int y2 = y - h - h / 4;
    const int iw = w->ammo2.rect.right - w->ammo2.rect.left;
    const int ih = w->ammo2.rect.bottom - w->ammo2.rect.top;
    int x = sw - 4 * dw - iw;
    x = HudDrawNumber(x, y2, kFlags, count(w->secondaryAmmoType), r, g, b);
    e.setSprite(w->ammo2.handle, r, g, b);
    e.drawSpriteAdditive(0, x, y2 - ih / 8, &w->ammo2.rect);
  }
  return 1;
}
