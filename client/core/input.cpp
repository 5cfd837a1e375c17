// Input start-up: the button commands, the variables, the named button list, and the button bits.
#include <strings.h>

#include <cstring>
#include <iterator>
#include <new>

#include "core/bridge.h"
#include "core/core_hooks.h"
#include "core/entry_points.h"
#include "core/input_state.h"
#include "core/pending.h"

// Turns key commands into button states, and those states into the button mask of a movement
// command. Input_Init gives the engine a press and a release handler per button; the handlers
// change the KeyButton records in g_buttons, and Input_ButtonBits later folds the held and pressed
// bits of fourteen of them into one mask. A few of the records can also be reached by name,
// through a list that Input_Init fills, KB_Find searches and Input_Shutdown frees. The variable
// records are null until registration, so code that reads them directly has to run after it.
InputButtons g_buttons{};
InputCvars g_inputCvars{};
InputState g_input;

namespace {

// Spectator bits told on press and on release (0: not told).
#define DM_BUTTON_COMMANDS(name, field, pressBit, releaseBit)       \
  void name##Down() {                                               \
    KeyButton_Press(&g_buttons.field);                              \
    if (pressBit) g_coreHud.spectatorButtonsPressed(pressBit);      \
  }                                                                 \
  void name##Up() {                                                 \
    KeyButton_Release(&g_buttons.field);                            \
    if (releaseBit) g_coreHud.spectatorButtonsReleased(releaseBit); \
  }

// Each use defines two handlers, here MoveUpDown and MoveUpUp. The walking directions tell the HUD
// of both edges; attack, attack2, use, jump and duck tell it of the press only; the rest tell it
// nothing.
DM_BUTTON_COMMANDS(MoveUp, moveUp, 0, 0)
DM_BUTTON_COMMANDS(MoveDown, moveDown, 0, 0)
DM_BUTTON_COMMANDS(Left, left, 0, 0)
DM_BUTTON_COMMANDS(Right, right, 0, 0)
DM_BUTTON_COMMANDS(Forward, forward, kButtonForward, kButtonForward)
DM_BUTTON_COMMANDS(Back, back, kButtonBack, kButtonBack)
DM_BUTTON_COMMANDS(LookUp, lookUp, 0, 0)
DM_BUTTON_COMMANDS(LookDown, lookDown, 0, 0)
DM_BUTTON_COMMANDS(Strafe, strafe, 0, 0)
DM_BUTTON_COMMANDS(MoveLeft, moveLeft, kButtonMoveLeft, kButtonMoveLeft)
DM_BUTTON_COMMANDS(MoveRight, moveRight, kButtonMoveRight, kButtonMoveRight)
DM_BUTTON_COMMANDS(Speed, speed, 0, 0)
DM_BUTTON_COMMANDS(Attack, attack, kButtonAttack, 0)
DM_BUTTON_COMMANDS(Attack2, attack2, kButtonAttack2, 0)
DM_BUTTON_COMMANDS(Use, use, kButtonUse, 0)
DM_BUTTON_COMMANDS(Jump, jump, kButtonJump, 0)
DM_BUTTON_COMMANDS(KLook, klook, 0, 0)
DM_BUTTON_COMMANDS(MLook, mlook, 0, 0)
DM_BUTTON_COMMANDS(JLook, jlook, 0, 0)
DM_BUTTON_COMMANDS(Duck, duck, kButtonDuck, 0)
DM_BUTTON_COMMANDS(Reload, reload, 0, 0)
DM_BUTTON_COMMANDS(Alt1, alt1, 0, 0)
DM_BUTTON_COMMANDS(Score, score, 0, 0)
DM_BUTTON_COMMANDS(Graph, graph, 0, 0)
DM_BUTTON_COMMANDS(Break, breakKey, 0, 0)
#undef DM_BUTTON_COMMANDS

void Impulse() { g_input.impulse = ParseCommandInteger(Engine().cmdArgv(1)); }

struct CommandEntry {
  const char* name;
  CommandHandlerFn handler;
};

constexpr CommandEntry kCommands[] = {
    {"+moveup", MoveUpDown},     {"-moveup", MoveUpUp},     {"+movedown", MoveDownDown},
    {"-movedown", MoveDownUp},   {"+left", LeftDown},       {"-left", LeftUp},
    {"+right", RightDown},       {"-right", RightUp},       {"+forward", ForwardDown},
    {"-forward", ForwardUp},     {"+back", BackDown},       {"-back", BackUp},
    {"+lookup", LookUpDown},     {"-lookup", LookUpUp},     {"+lookdown", LookDownDown},
    {"-lookdown", LookDownUp},   {"+strafe", StrafeDown},   {"-strafe", StrafeUp},
    {"+moveleft", MoveLeftDown}, {"-moveleft", MoveLeftUp}, {"+moveright", MoveRightDown},
    {"-moveright", MoveRightUp}, {"+speed", SpeedDown},     {"-speed", SpeedUp},
    {"+attack", AttackDown},     {"-attack", AttackUp},     {"+attack2", Attack2Down},
    {"-attack2", Attack2Up},     {"+use", UseDown},         {"-use", UseUp},
    {"+jump", JumpDown},         {"-jump", JumpUp},         {"impulse", Impulse},
    {"+klook", KLookDown},       {"-klook", KLookUp},       {"+mlook", MLookDown},
    {"-mlook", MLookUp},         {"+jlook", JLookDown},     {"-jlook", JLookUp},
    {"+duck", DuckDown},         {"-duck", DuckUp},         {"+reload", ReloadDown},
    {"-reload", ReloadUp},       {"+alt1", Alt1Down},       {"-alt1", Alt1Up},
    {"+score", ScoreDown},       {"-score", ScoreUp},       {"+graph", GraphDown},
    {"-graph", GraphUp},         {"+break", BreakDown},     {"-break", BreakUp},
};
// 25 buttons with a press and a release command each, plus impulse, make 51. A row added or lost
// stops the build.
static_assert(std::size(kCommands) == 51);

// The buttons the engine may look up by name; newest first.
constexpr int kNamedButtonChars = 31;
struct NamedButton {
  // Room for 31 characters and the closing zero.
  char name[kNamedButtonChars + 1];
  // Points into the static g_buttons, so the node does not own it, and a pointer given out by
  // KB_Find outlives the list.
  int32_t* state;
  NamedButton* next;
};
NamedButton* g_namedButtons = nullptr;

void AddNamedButton(const char* name, KeyButton* button) {
  for (NamedButton* entry = g_namedButtons; entry; entry = entry->next) {
    // A repeated Input_Init finds its names here and adds no second node.
    if (entry->state && std::strcmp(entry->name, name) == 0) return;
  }
  auto* entry = new (std::nothrow) NamedButton{};
  if (!entry) return;  // the engine then just cannot find it
  // strncpy writes no zero after a name of 31 characters or more; the node was zeroed when made,
  // so its last byte already ends the string.
  std::strncpy(entry->name, name, kNamedButtonChars);
  entry->state = &button->state;
  entry->next = g_namedButtons;
  g_namedButtons = entry;
}

struct BitEntry {
  KeyButton* button;
  int bit;
};

// Buttons without a row, such as speed, strafe or mlook, do not show in the mask. The order of the
// rows is free, since the bits are joined with or.
const BitEntry kButtonBits[] = {
    {&g_buttons.attack, kButtonAttack},     {&g_buttons.jump, kButtonJump},
    {&g_buttons.duck, kButtonDuck},         {&g_buttons.forward, kButtonForward},
    {&g_buttons.back, kButtonBack},         {&g_buttons.use, kButtonUse},
    {&g_buttons.left, kButtonLeft},         {&g_buttons.right, kButtonRight},
    {&g_buttons.moveLeft, kButtonMoveLeft}, {&g_buttons.moveRight, kButtonMoveRight},
    {&g_buttons.attack2, kButtonAttack2},   {&g_buttons.reload, kButtonReload},
    {&g_buttons.alt1, kButtonAlt1},         {&g_buttons.score, kButtonScore},
};
static_assert(std::size(kButtonBits) == 14);

// The engine may unload the library without HUD_Shutdown; the list goes with it.
struct NamedListOwner {
  // After an earlier Input_Shutdown the list is already empty and this does nothing.
  ~NamedListOwner() { Input_Shutdown(); }
} g_namedListOwner;

// Tests may ask their own question instead of the HUD's.
ScoreboardShownFn g_scoreboardShown = nullptr;

}  // namespace

void Input_RegisterLookVars() {
  EngineFuncTable& e = Engine();
  g_inputCvars.sensitivity = e.registerCvar("sensitivity", "3", 1);
  g_inputCvars.joystick = e.registerCvar("joystick", "0", 1);
  g_inputCvars.ladderMode = e.registerCvar("cl_laddermode", "2", 1);
  // Look and move amounts gathered before registration are dropped, so the first command does not
  // turn or move by them.
  g_input.yawDelta = g_input.pitchDelta = 0.0f;
  g_input.forwardTotal = g_input.sideTotal = 0.0f;
}

// May run more than once without growing the named list; the commands and variables are then
// handed to the engine again and the record pointers replaced.
void Input_Init() {
  EngineFuncTable& e = Engine();
  for (const CommandEntry& command : kCommands) e.addCommand(command.name, command.handler);

  InputCvars& v = g_inputCvars;
  v.lookstrafe = e.registerCvar("lookstrafe", "0", 1);
  v.lookspring = e.registerCvar("lookspring", "0", 1);
  v.angleSpeedKey = e.registerCvar("cl_anglespeedkey", "0.67", 0);
  v.yawSpeed = e.registerCvar("cl_yawspeed", "210", 0);
  v.pitchSpeed = e.registerCvar("cl_pitchspeed", "225", 0);
  v.upSpeed = e.registerCvar("cl_upspeed", "320", 0);
  v.forwardSpeed = e.registerCvar("cl_forwardspeed", "400", 1);
  v.backSpeed = e.registerCvar("cl_backspeed", "400", 1);
  v.sideSpeed = e.registerCvar("cl_sidespeed", "400", 0);
  v.moveSpeedKey = e.registerCvar("cl_movespeedkey", "0.52", 0);
  v.pitchUp = e.registerCvar("cl_pitchup", "89", 0);
  v.pitchDown = e.registerCvar("cl_pitchdown", "89", 0);
  v.vSmoothing = e.registerCvar("cl_vsmoothing", "0.05", 1);
  v.mPitch = e.registerCvar("m_pitch", "0.022", 1);
  v.mYaw = e.registerCvar("m_yaw", "0.022", 1);
  v.mForward = e.registerCvar("m_forward", "1", 1);
  v.mSide = e.registerCvar("m_side", "0.8", 1);

  CAM_RegisterCommands();
  Input_RegisterLookVars();

  // Only these three buttons can be found by name; for the others KB_Find gives null.
  AddNamedButton("in_graph", &g_buttons.graph);
  AddNamedButton("in_mlook", &g_buttons.mlook);
  AddNamedButton("in_jlook", &g_buttons.jlook);

  View_Init();
}

void Input_Shutdown() {
  // The head moves on before its node is freed, so the list is valid after each round and ends
  // null, ready for another Input_Init.
  while (NamedButton* entry = g_namedButtons) {
    g_namedButtons = entry->next;
    delete entry;
  }
}

// The engine reads the held bit of the state word; the export hands out that word, not the button.
DM_EXPORT int32_t* KB_Find(const char* name) {
  if (!name) return nullptr;
  for (NamedButton* entry = g_namedButtons; entry; entry = entry->next) {
    // Case is ignored, so "IN_MLOOK" finds "in_mlook", while AddNamedButton compares exactly.
    if (strcasecmp(entry->name, name) == 0) return entry->state;
  }
  return nullptr;
}

// A button counts while it is held or if it was pressed since the last reset, so a tap that ends
// between two commands is not lost. Such a tap leaves the state at 2 | 4 = 6, which gives the bit
// once; the reset makes it 4, which gives none. A button kept down goes from 3 to 1 and goes on
// giving its bit.
int Input_ButtonBits(int reset) {
  bool attackAllowed = g_coreExt.motdAllowsAttack();
  int bits = 0;
  for (const BitEntry& entry : kButtonBits) {
    if (!(entry.button->state & (kKeyHeld | kKeyPressed))) continue;
    // Only the bit is withheld. The state stays as it is, so an attack key still held counts as
    // soon as the message of the day allows it.
    if (entry.bit == kButtonAttack && !attackAllowed) continue;
    bits |= entry.bit;
  }
  // A shown scoreboard sets the bit even when the score button is up.
  if (g_scoreboardShown ? g_scoreboardShown() : g_coreHud.scoreboardShown()) bits |= kButtonScore;
  if (reset) {
    // Covers the whole table, so an attack tap withheld above is used up too and does not fire
    // later. Held and released bits are left alone.
    for (const BitEntry& entry : kButtonBits) entry.button->state &= ~kKeyPressed;
  }
  return bits;
}

// Reads the current mask without a reset, so the pressed bits are still there for the next
// command. Differences in bits other than attack are ignored.
void Input_SyncButtonBits(int bits) {
  if (((bits ^ Input_ButtonBits(0)) & kButtonAttack) == 0) return;
  if (bits & kButtonAttack) {
    KeyButton_Press(&g_buttons.attack);
  } else {
    // The key slots stay filled. When the holding key comes up, KeyButton_Release finds and
    // empties its slot and, with the held bit gone, marks no release.
    g_buttons.attack.state &= ~(kKeyHeld | kKeyPressed | kKeyReleased);
  }
}

int Input_NamedButtonCount() {
  int count = 0;
  for (NamedButton* entry = g_namedButtons; entry; entry = entry->next) ++count;
  return count;
}

// Hands out the live array of three angles, not a copy.
const float* Input_LastViewAngles() { return g_input.inputAngles; }

void Input_SetWeaponSelection(int weaponId) { g_input.weaponSelection = weaponId; }

void Input_SetScoreboardQuery(ScoreboardShownFn query) { g_scoreboardShown = query; }
