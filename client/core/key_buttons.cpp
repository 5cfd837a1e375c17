// Key-down, key-up and the weight of one input button.
#include <climits>

#include "core/bridge.h"
#include "core/input.h"

int32_t ParseCommandInteger(const char* text) {
  if (!text) return 0;
  while (*text == ' ' || *text == '\t') ++text;
  bool negative = false;
  if (*text == '-' || *text == '+') negative = *text++ == '-';
  int64_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = value * 10 + (*text - '0');
    if (value > static_cast<int64_t>(INT32_MAX) + 1) break;  // saturates below
  }
  if (negative) value = -value;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

namespace {

// The key number of the running command; -1 when it was typed without one.
int32_t CommandKeyNumber(bool* empty) {
  const char* argument = Engine().cmdArgv(1);
  *empty = !argument || !*argument;
  return *empty ? -1 : ParseCommandInteger(argument);
}

}  // namespace

void KeyButton_Press(KeyButton* button) {
  bool empty = false;
  int32_t k = CommandKeyNumber(&empty);
  if (k == button->keys[0] || k == button->keys[1]) return;  // key repeat
  if (button->keys[0] == 0) {
    button->keys[0] = k;
  } else if (button->keys[1] == 0) {
    button->keys[1] = k;
  } else {
    // The engine prints key numbers as characters here, as players know them.
    Engine().conDevPrintf("Three keys down for a button '%c' '%c' '%c'!\n", button->keys[0], button->keys[1], k);
    return;
  }
  if (button->state & kKeyHeld) return;
  button->state |= kKeyHeld | kKeyPressed;
}

void KeyButton_Release(KeyButton* button) {
  bool empty = false;
  int32_t k = CommandKeyNumber(&empty);
  if (empty) {
    // Typed at the console: let go whatever holds it.
    button->keys[0] = button->keys[1] = 0;
    button->state = kKeyReleased;
    return;
  }
  int other;
  if (button->keys[0] == k) {
    button->keys[0] = 0;
    other = button->keys[1];
  } else if (button->keys[1] == k) {
    button->keys[1] = 0;
    other = button->keys[0];
  } else {
    return;  // never pressed by this key
  }
  if (other != 0) return;
  if (!(button->state & kKeyHeld)) return;
  button->state = (button->state & ~kKeyHeld) | kKeyReleased;
}

float KeyButton_Weight(KeyButton* button) {
  int32_t state = button->state;
  bool pressed = state & kKeyPressed;
  bool released = state & kKeyReleased;
  bool held = state & kKeyHeld;
  button->state = state & kKeyHeld;
  if (pressed && !released) return held ? 0.5f : 0.0f;
  if (pressed && released) return held ? 0.75f : 0.25f;
  if (released) return 0.0f;
  return held ? 1.0f : 0.0f;
}
