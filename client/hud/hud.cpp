// The HUD manager: start-up, video start, redraw, think and the element list.
#include "hud/hud.h"

#include <cstdio>
#include <new>

#include "core/bridge.h"
#include "core/load_order.h"
#include "core/localize.h"
#include "core/pending.h"
#include "extensions/client_ext.h"
#include "extensions/ext_lookup.h"
#include "hud/voice_helper.h"

// Owns the HUD elements and drives them through a linked list. Init hooks the messages, registers
// the console variables and lets the elements add themselves to the list; VidInit then loads the
// sprite table and passes the video start on. After that, UpdateClientData copies the player's
// state in, runs Think and hands the field of view back, while Redraw sets the shared time and
// colour and draws the flagged elements. The list order is the order of registration, so it
// decides which element is drawn over another.
CHud g_hud DM_LOAD_ORDER(DM_ORDER_HUD);

namespace {

// The engine's hook takes a plain function, so the member to call is a template argument and each
// handler gets its own small wrapper.
template <int (CHud::*Handler)(const char*, int, void*)>
int HudMessage(const char* name, int size, void* data) {
  return (g_hud.*Handler)(name, size, data);
}

// Accepts a message and drops its content.
int IgnoredMessage(const char*, int, void*) { return 1; }

void SpecialCommand() {}

void GunSmokeCommand() {
  Engine().setCvarFloat("cl_gunsmoke", Engine().cvarFloat("cl_gunsmoke") == 0.0f ? 1.0f : 0.0f);
}

// Compares ASCII letters without case. A null first text matches nothing, which covers a missing
// variable; the second must not be null. The loop stops at the shorter text, so the last
// comparison is what tells "utf" from "utf-8".
bool EqualsNoCase(const char* a, const char* b) {
  if (!a) return false;
  for (; *a && *b; ++a, ++b) {
    char x = *a, y = *b;
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return *a == *b;
}

// The HUD's variables in registration order, with the member that keeps a record.
struct HudCvar {
  const char* name;
  const char* defaultText;
  int flags;
  // Null when no member keeps the record; the variable is still registered.
  CvarRecord* CHud::*kept;
};
const HudCvar kHudCvars[] = {
    {"_kgui_menus", "1", 3, nullptr},
    {"_cl_autowepswitch", "1", 3, nullptr},
    {"_ah", "0", 3, nullptr},
    {"numericalmenu", "1", 1, nullptr},
    {"numericalmenu_clientonly", "1", 1, nullptr},
    {"checkscoreboard", "1", 1, nullptr},
    {"dkcl_currentmap", "", 0, nullptr},
    {"dkcl_mapprefix", "", 0, nullptr},
    {"dkcl_currentmoney", "0", 0, nullptr},
    {"teammenu_showscores", "0", 1, nullptr},
    {"menu_bg_fill", "0", 1, nullptr},
    {"buymenu_stayon", "0", 1, nullptr},
    {"hud_textmode", "0", 1, &CHud::m_pCvarTextMode},
    {"hud_colored", "0", 1, &CHud::m_pCvarColored},
    {"cl_righthand", "1", 1, &CHud::m_pCvarRightHand},
    {"cl_weather", "1", 1, &CHud::m_pCvarWeather},
    {"cl_minmodels", "0", 1, &CHud::m_pCvarMinModels},
    {"cl_min_t", "6", 1, &CHud::m_pCvarMinT},
    {"cl_min_ct", "4", 1, &CHud::m_pCvarMinCt},
    {"default_fov", "90", 0, &CHud::m_pCvarDefaultFov},
    {"hud_draw", "1", 1, &CHud::m_pCvarDraw},
    {"fastsprites", "0", 1, nullptr},
    {"cl_gunsmoke", "0", 1, &CHud::m_pCvarGunSmoke},
    {"cl_weapon_sparks", "1", 1, &CHud::m_pCvarWeaponSparks},
    {"cl_weapon_wallpuff", "1", 1, &CHud::m_pCvarWallPuff},
    {"zoom_sensitivity_ratio", "1.2", 0, &CHud::m_pCvarZoomRatio},
    {"cl_viewbob", "1", 1, &CHud::m_pCvarViewBob},
    {"scoreboard_showhealth", "1", 1, &CHud::m_pCvarShowHealth},
    {"scoreboard_showmoney", "1", 1, &CHud::m_pCvarShowMoney},
    {"hud_color", "255 160 0", 1, &CHud::m_pCvarColor},
};
// Registered only for developers.
const HudCvar kFogCvars[] = {
    {"cl_fog_density", "0", 0, &CHud::m_pCvarFogDensity},
    {"cl_fog_r", "0", 0, &CHud::m_pCvarFogR},
    {"cl_fog_g", "0", 0, &CHud::m_pCvarFogG},
    {"cl_fog_b", "0", 0, &CHud::m_pCvarFogB},
};

// Frames of the animated logo, 20 entries a second.
constexpr int kLogoFrames[56] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 13, 13, 13, 13, 13, 12,
                                 11, 10, 9,  8,  14, 15, 16, 17, 18, 19, 20, 20, 20, 20, 20, 20, 21, 22, 23,
                                 24, 25, 26, 27, 28, 29, 29, 29, 29, 29, 29, 28, 27, 26, 25, 24, 30, 31};

}  // namespace

CHud::CHud() { m_resolution = kHudResolution; }

CHud::~CHud() {
  FreeSpriteTable();
  FreeElementList();
}

// Deletes the nodes only; the elements are members of CHud and live on. The next pointer is read
// before its node is deleted, and the head is cleared so that a second call does nothing.
void CHud::FreeElementList() {
  HudElementNode* node = m_elementList;
  while (node) {
    HudElementNode* next = node->next;
    delete node;
    node = next;
  }
  m_elementList = nullptr;
}

// Appends at the tail to keep the order of the calls. Duplicates are not checked, so an element
// added twice would also be drawn twice. If memory runs out, the element is left out of the list
// and gets no VidInit, Draw or Think.
void CHud::RegisterElement(CHudBase* element) {
  auto* node = new (std::nothrow) HudElementNode{element, nullptr};
  if (!node) {
    Engine().consolePrint("Cannot allocate memory!\n");
    return;
  }
  HudElementNode** tail = &m_elementList;
  while (*tail) tail = &(*tail)->next;
  *tail = node;
}

// Order matters here: the variables come before the elements, and the old list is freed before the
// elements register again. The reset at the end comes last, once the elements are set up.
void CHud::Init() {
  EngineFuncTable& e = Engine();
  m_expansionMode = IsGameFolder("halvornr") ? 2 : IsGameFolder("halvorn") ? 1 : 0;

  e.addCommand("special", SpecialCommand);
  e.addCommand("gunsmoke", GunSmokeCommand);

  e.hookUserMessage("Logo", HudMessage<&CHud::MsgFunc_Logo>);
  e.hookUserMessage("ResetHUD", HudMessage<&CHud::MsgFunc_ResetHUD>);
  e.hookUserMessage("GameMode", HudMessage<&CHud::MsgFunc_GameMode>);
  e.hookUserMessage("InitHUD", HudMessage<&CHud::MsgFunc_InitHUD>);
  e.hookUserMessage("ViewMode", HudMessage<&CHud::MsgFunc_ViewMode>);
  e.hookUserMessage("SetFOV", HudMessage<&CHud::MsgFunc_SetFOV>);
  e.hookUserMessage("Concuss", HudMessage<&CHud::MsgFunc_Concuss>);
  e.hookUserMessage("ServerName", HudMessage<&CHud::MsgFunc_ServerName>);
  e.hookUserMessage("ShadowIdx", HudMessage<&CHud::MsgFunc_ShadowIdx>);
  e.hookUserMessage("ADStop", IgnoredMessage);
  e.hookUserMessage("ItemStatus", IgnoredMessage);
  e.hookUserMessage("ForceCam", IgnoredMessage);
  e.hookUserMessage("Spectator", IgnoredMessage);
  e.hookUserMessage("Fog", HudMessage<&CHud::MsgFunc_Fog>);
  e.hookUserMessage("Rain", Weather_MsgRain);
  e.hookUserMessage("Snow", Weather_MsgSnow);
  e.hookUserMessage("WeatherPos", Weather_MsgWeatherPos);
  e.hookUserMessage("ReceiveW", Weather_MsgReceiveW);

  for (const HudCvar& cvar : kHudCvars) {
    CvarRecord* record = e.registerCvar(cvar.name, cvar.defaultText, cvar.flags);
    // Writes the record through the pointer to member, so a new variable needs only a table row
    // and a field.
    if (cvar.kept) this->*cvar.kept = record;
  }
  // Otherwise the fog members are left as they were, so code using them has to allow for that.
  if (e.cvarFloat("developer") > 0.0f) {
    for (const HudCvar& cvar : kFogCvars) this->*cvar.kept = e.registerCvar(cvar.name, cvar.defaultText, cvar.flags);
  }
  // These two are only looked up, not registered here, and Redraw checks both for null.
  m_pCvarCharset = e.findCvar("cl_charset");
  m_pCvarConCharset = e.findCvar("con_charset");

  m_logoOn = 0;
  m_fov = 0;
  FreeSpriteTable();
  m_spriteList = nullptr;
  m_spriteListCount = 0;
  m_spriteListHeld = false;
  // Must stay ahead of the element Init calls, which add to this list. Freeing it later would lose
  // them, and not freeing it would list them twice after a second Init.
  FreeElementList();
  m_time = 1.0f;
  m_motdBits = 0;
  m_serverName[0] = '\0';

  Localize_Init();

  // For elements that register in their Init, this sequence is the drawing order, later ones on
  // top.
  m_sniperScope.Init();
  m_nvg.Init();
  m_ammo.Init();
  m_health.Init();
  m_radio.Init();
  m_timer.Init();
  m_money.Init();
  m_ammoSecondary.Init();
  m_train.Init();
  m_battery.Init();
  m_statusIcons.Init();
  m_radar.Init();
  m_scenario.Init();
  m_sayText.Init();
  m_spectator.Init();
  m_geiger.Init();
  m_flashlight.Init();
  m_message.Init();
  m_statusBar.Init();
  m_deathNotice.Init();
  m_textMessage.Init();
  m_progressBar.Init();
  m_menu.Init();
  if (m_expansionMode != 2) m_spectatorGui.Init();
  m_scoreboard.Init();
  m_motd.Init();

  g_voiceStatus.Init(&g_voiceHelper);

  ClientExt_Init(BuildNumberText());

  // Called directly with no message data, so the handler has to cope with a null pointer and size
  // 0.
  MsgFunc_ResetHUD(nullptr, 0, nullptr);
}

// Reads the screen size, loads the sprite table and measures the digits before the elements get
// their own VidInit, since these look up sprites by name in that table.
void CHud::VidInit() {
  EngineFuncTable& e = Engine();
  m_screenInfo.size = sizeof(ScreenInfo);
  e.getScreenInfo(&m_screenInfo);
  // Console values may be any number: "nan" or "1e30" must not become a wrapped screen size.
  m_vidWidth = ExtFiniteToInt(e.cvarFloat("vid_width"), 0);
  m_vidHeight = ExtFiniteToInt(e.cvarFloat("vid_height"), 0);
  // Makes DrawLogo load its sprite again after a video restart.
  m_logoSprite = 0;
  m_resolution = kHudResolution;
  // A screen width the engine does not give would make the scale meaningless.
  m_hudScale = m_screenInfo.width > 0 ? static_cast<float>(m_vidWidth) / static_cast<float>(m_screenInfo.width) : 1.0f;

  LoadSpriteTable();

  m_numberSprite = GetSpriteIndex("number_0");
  // The error box and the white texture need the render bridge. When it is there and the digit
  // sprite is missing, the function returns early and no element gets its VidInit.
  bool warnable = g_bridge.buildNumber != 0 && RenderHeld();
  if (m_numberSprite < 0) {
    if (warnable) {
      ShowErrorBox("Failed to get number_0 sprite index. Check your game data!");
      return;
    }
  } else if (warnable) {
    m_whiteTexture = g_bridge.render.loadTexture("*white", nullptr, 0, 0);
  }

  HudSpriteRect number = GetSpriteBounds(m_numberSprite);
  m_numberWidth = number.right - number.left;
  m_numberHeight = number.bottom - number.top;
  m_gasPuffSprite = e.loadSprite("sprites/gas_puff_01.spr");

  for (HudElementNode* node = m_elementList; node; node = node->next) node->element->VidInit();
}

// Moves the HUD clock on, then draws. The scoreboard, the listed elements, the menus and the logo
// each have their own condition, so hud_draw 0 still leaves the last two running.
void CHud::Redraw(float time, int intermission) {
  m_oldTime = m_time;
  m_time = time;
  m_frameTime = static_cast<double>(time) - static_cast<double>(m_oldTime);
  // Time can step back, and a negative frame time would make fading values grow: the health flash,
  // for one, loses 20 times this value per frame.
  if (m_frameTime < 0.0) m_frameTime = 0.0;

  HudExt_Frame();

  m_intermission = intermission;
  // Parsed again each frame, so a change to hud_color shows on the next one.
  m_hudColor = ParseHudColor(m_pCvarColor ? m_pCvarColor->text : nullptr);

  if (m_pCvarDraw && m_pCvarDraw->value != 0.0f) {
    // Outside intermission, this hidden bit replaces the whole element list with the scoreboard
    // alone.
    if (!intermission && (m_hiddenParts & 4)) {
      m_scoreboard.Draw(time);
    } else {
      for (HudElementNode* node = m_elementList; node; node = node->next) {
        int32_t flags = node->element->m_iFlags;
        if (!(flags & kHudDraw)) continue;
        // In intermission an element needs both flags.
        if (intermission && !(flags & kHudIntermission)) continue;
        node->element->Draw(time);
      }
    }
  }

  HudExt_DrawMenusWhenHidden(time, intermission);

  if (m_logoOn) DrawLogo(time);

  const char* con = m_pCvarConCharset ? m_pCvarConCharset->text : nullptr;
  // The UTF-8 names share code page 1251 with cp1251. An unknown or missing value gives 0.
  if (EqualsNoCase(con, "cp1251") || EqualsNoCase(con, "utf-8") || EqualsNoCase(con, "utf8")) {
    m_codePage = 1251;
  } else if (EqualsNoCase(con, "cp1252")) {
    m_codePage = 1252;
  } else {
    m_codePage = 0;
  }
  m_utf8Input = EqualsNoCase(m_pCvarCharset ? m_pCvarCharset->text : nullptr, "utf-8");
}

// Loads the sprite on first use and plays a loop of 56 entries at 20 a second, 2.8 seconds in all.
// At time 1.5 the index is 30, the entry there is 20, and frame 19 is drawn because sprite frames
// count from 0.
void CHud::DrawLogo(float time) {
  EngineFuncTable& e = Engine();
  if (!m_logoSprite) {
    char path[64];
    std::snprintf(path, sizeof path, "sprites/%d_logo.spr", kHudResolution);
    m_logoSprite = e.loadSprite(path);
  }
  e.setSprite(m_logoSprite, 250, 250, 250);
  int w = e.spriteWidth(m_logoSprite, 0);
  int h = e.spriteHeight(m_logoSprite, 0);
  int i = static_cast<int>(time * 20.0f) % 56;
  if (i < 0) i += 56;  // a negative time must not index before the table
  e.drawSpriteAdditive(kLogoFrames[i] - 1, m_screenInfo.width - w, h / 2, nullptr);
}

// Copies the engine's values in before Think and writes the results back after it, so the elements
// think with this frame's data. The origin and angles kept here also serve the health element when
// it works out where a hit came from.
void CHud::UpdateClientData(ClientDataRecord* data, float time) {
  for (int i = 0; i < 3; ++i) {
    m_origin[i] = data->origin[i];
    m_viewAngles[i] = data->viewAngles[i];
  }
  m_keyBits = Input_ButtonBits(0);
  m_weaponBits = data->weaponBits;

  Think();

  data->fov = static_cast<float>(m_fov);
  View_SetIdleScale(static_cast<float>(m_concussion));
  // The buttons are passed back after Think, so whatever m_keyBits holds by then is what the input
  // code receives.
  Input_SyncButtonBits(m_keyBits);
}

// Lets the flagged elements think first, then settles the field of view and the mouse sensitivity
// that goes with it. A demo value of 0 means none is given, and default_fov is used.
void CHud::Think() {
  for (HudElementNode* node = m_elementList; node; node = node->next) {
    if (node->element->m_iFlags & kHudThink) node->element->Think();
  }

  float defaultFov = m_pCvarDefaultFov ? m_pCvarDefaultFov->value : 90.0f;
  // A demo's record may hold any float: what is no number takes the default field of view.
  int f = ExtFiniteToInt(GetDemoFov(), 0);
  if (f == 0) {
    m_fov = ExtFiniteToInt(defaultFov, 90);
    m_zoomNumerator = 0.0f;
  } else {
    m_fov = f;
    m_zoomNumerator = static_cast<float>(f);
  }
  // 0 stands for no zoom scaling. The second test also keeps a default_fov of 0 out of the
  // division below.
  if (m_fov == ExtFiniteToInt(defaultFov, 90) || defaultFov == 0.0f) {
    zoomSensitivity = 0.0f;
  } else {
    float ratio = m_pCvarZoomRatio ? m_pCvarZoomRatio->value : 1.2f;
    // With a field of view of 40, a default of 90, sensitivity 3 and ratio 1.2 this gives 40 / 90
    // * 3 * 1.2 = 1.6.
    zoomSensitivity = m_zoomNumerator / defaultFov * Engine().cvarFloat("sensitivity") * ratio;
  }
  // Reached with 0 when default_fov is 0 and no demo value is set; the view then gets 90, as a
  // zero angle could not be drawn.
  if (m_fov == 0) m_fov = ExtFiniteToInt(defaultFov > 90.0f ? defaultFov : 90.0f, 90);
}

// Goes to all the listed elements, including those whose draw flag is off.
void CHud::ResetElements() {
  for (HudElementNode* node = m_elementList; node; node = node->next) node->element->Reset();
}

// Leaves the list in place; the nodes are freed by the destructor or the next Init.
void CHud::ShutdownElements() {
  for (HudElementNode* node = m_elementList; node; node = node->next) node->element->Shutdown();
}
