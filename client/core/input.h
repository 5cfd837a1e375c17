// Input: the buttons, look and move events and keys that become the movement command.
#pragma once

#include <cstdint>

#include "core/engine/engine.h"

// Bits of KeyButton::state.
constexpr int32_t kKeyHeld = 1;      // a key holds the button
constexpr int32_t kKeyPressed = 2;   // went down since the state was last read
constexpr int32_t kKeyReleased = 4;  // went up since the state was last read

// One input button. The engine reaches the state word through KB_Find.
struct KeyButton {
  int32_t keys[2];  // key numbers holding it: 0 = slot free, -1 = typed without a key number
  int32_t state;    // kKeyHeld | kKeyPressed | kKeyReleased
};

// Bits of MoveCommand::buttons.
constexpr int kButtonAttack = 1;
constexpr int kButtonJump = 2;
constexpr int kButtonDuck = 4;
constexpr int kButtonForward = 8;
constexpr int kButtonBack = 16;
constexpr int kButtonUse = 32;
constexpr int kButtonLeft = 128;
constexpr int kButtonRight = 256;
constexpr int kButtonMoveLeft = 512;
constexpr int kButtonMoveRight = 1024;
constexpr int kButtonAttack2 = 2048;
constexpr int kButtonReload = 8192;
constexpr int kButtonAlt1 = 16384;
constexpr int kButtonScore = 32768;

// Key-down and key-up of a button; both take the key number from the running
// command's first argument. The camera's buttons use them too.
void KeyButton_Press(KeyButton* button);
void KeyButton_Release(KeyButton* button);
// 0 .. 1 for the part of the frame the button was down; afterwards only the held bit stays.
float KeyButton_Weight(KeyButton* button);

// The integer value of a command argument: leading blanks, a sign and digits,
// 0 for anything else, saturated to the 32-bit range.
int32_t ParseCommandInteger(const char* text);

// Start-up and shutdown, from HUD_Init and HUD_Shutdown.
void Input_Init();
void Input_Shutdown();

// The button bits of the command; with reset the pressed bits are consumed.
int Input_ButtonBits(int reset);
// Bits handed back by the HUD: an attack bit they gained or lost presses or drops the attack button.
void Input_SyncButtonBits(int bits);

// The view angles the input last applied, also while dead (the camera and the view read them).
const float* Input_LastViewAngles();
// The weapon the weapon selection chose; the next command carries it once.
void Input_SetWeaponSelection(int weaponId);

// Copies the text into a new allocation of at most 4095 characters (the caller
// frees it with free), writing "[key]" for every "+word" that has a key bound.
// 1 on success; 0 when result is null or no memory is left.
int ReplaceBindingsInText(const char* text, char** result);

// Whether the scoreboard is shown, as the button bits ask it. Tests may put a
// scripted answer in place of the scoreboard's; null restores it.
using ScoreboardShownFn = bool (*)();
void Input_SetScoreboardQuery(ScoreboardShownFn query);
