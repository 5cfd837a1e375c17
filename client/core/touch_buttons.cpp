// The default touch buttons offered to the mobile interface.
#include "core/touch_buttons.h"

#include "core/bridge.h"

// Holds the default touch layout as a constant table and registers it row by row with the mobile
// interface. Each row pairs a name and texture with the command text for the button and a
// rectangle given by two opposite corners, so "attack", from 0.76 to 0.91 across, takes 15% of the
// screen width. Rectangles may overlap, as "attack" and "jump" do between 0.88 and 0.91. The
// number of rows has to match kDefaultTouchButtons: a missing row would leave a zeroed entry with
// null strings that the loop still registers, and an extra one would not compile.
const TouchButtonRow kTouchButtons[kDefaultTouchButtons] = {
    {"move", "", "_move", 0, 0.444444f, 0.46f, 0.995556f, 0, 0.673353f, 0},
    {"look", "", "_look", 0.47f, 0.248889f, 1, 0.604444f, 0, 0.377044f, 0},
    {"joy", "touch/gfx/joy", "_joy", 0.29f, 0.187234f, 0.41f, 0.400745f, 0, 1, 1},
    {"dpad", "touch/gfx/dpad", "_dpad", 0.17f, 0.187234f, 0.29f, 0.400745f, 0, 1, 1},
    {"invprev", "touch/gfx/left", "invprev", 0, 0.323404f, 0.08f, 0.465745f, 2, 1, 1},
    {"invnext", "touch/gfx/right", "invnext", 0.08f, 0.323404f, 0.16f, 0.465745f, 2, 1, 1},
    {"reload", "touch/gfx/reload", "+reload", 0.68f, 0.680851f, 0.76f, 0.823192f, 2, 1, 0},
    {"use", "touch/gfx/use", "+use", 0.7f, 0.544681f, 0.78f, 0.687022f, 2, 1, 0},
    {"spraypaint", "touch/gfx/spraypaint", "impulse 201", 0.7f, 0.817021f, 0.78f, 0.959362f, 2, 1, 0},
    {"drop", "touch/gfx/drop", "drop", 0.78f, 0.868085f, 0.86f, 1.010426f, 2, 1, 0},
    {"jump", "touch/gfx/jump", "+jump", 0.88f, 0.8f, 0.98f, 0.977926f, 2, 1, 0},
    {"attack", "touch/gfx/attack", "+attack", 0.76f, 0.612766f, 0.91f, 0.879655f, 2, 1, 0},
    {"attack2", "touch/gfx/attack2", "+attack2", 0.9f, 0.578723f, 1, 0.756649f, 2, 1, 0},
    {"w5", "touch/gfx/w_c4", "slot5", 0.76f, 0.102128f, 0.84f, 0.244469f, 2, 1, 0},
    {"w1", "touch/gfx/w_rifle", "slot1", 0.78f, 0.238298f, 0.86f, 0.380639f, 2, 1, 0},
    {"w2", "touch/gfx/w_pistol", "slot2", 0.84f, 0.13617f, 0.92f, 0.278511f, 2, 1, 0},
    {"w4", "touch/gfx/w_grenade", "slot4", 0.88f, 0.017021f, 0.96f, 0.159362f, 2, 1, 0},
    {"w3", "touch/gfx/w_knife", "slot3", 0.92f, 0.13617f, 1, 0.278511f, 2, 1, 0},
    {"flight", "touch/gfx/flaghtlight", "impulse 100", 0.28f, 0.851064f, 0.36f, 0.993405f, 2, 1, 1},
    {"light", "touch/gfx/light", "toggle_light", 0.36f, 0.851064f, 0.44f, 0.993405f, 2, 1, 0},
    {"buy", "touch/gfx/buy", "buy", 0.44f, 0.851064f, 0.52f, 0.993405f, 2, 1, 0},
    {"score", "touch/gfx/score", "scoreboard", 0.52f, 0.851064f, 0.6f, 0.993405f, 2, 1, 0},
    {"nightvision", "touch/gfx/nightvision", "nightvision;toggle_plusminus", 0.36f, 0.714894f, 0.44f, 0.857235f, 2, 1,
     1},
    {"minus_nvg", "touch/gfx/minus", "nvgadjustdown", 0.34f, 0.629787f, 0.4f, 0.736543f, 2, 1, 1},
    {"plus_nvg", "touch/gfx/plus", "nvgadjustup", 0.4f, 0.629787f, 0.46f, 0.736543f, 2, 1, 1},
    {"numbers", "touch_default/show_weapons", "exec touch_default/numbers.cfg", 0.44f, 0.714894f, 0.52f, 0.857235f, 2,
     1, 1},
    {"duck", "touch/gfx/duck", "+duck", 0, 0.817021f, 0.1f, 0.994947f, 2, 1, 512},
    {"duck_sw", "touch/gfx/duck", "crouchtoggle", 0.1f, 0.817021f, 0.2f, 0.994947f, 2, 1, 1},
    {"change_team", "touch/gfx/change_team", "chooseteam", 0.54f, 0, 0.62f, 0.142341f, 2, 1, 0},
    {"exit", "touch/gfx/exit", "cancelselect", 0.46f, 0, 0.54f, 0.142341f, 2, 1, 0},
    {"touch_edit", "touch/gfx/settings", "touch_enableedit", 0.38f, 0, 0.46f, 0.142341f, 2, 1, 0},
    {"cmd", "touch/gfx/cmdmenu", "exec touch/cmd/cmd", 0.1f, 0.248889f, 0.2f, 0.426815f, 2, 1, 1},
    {"radio", "touch/gfx/radio", "showkguimenu 38", 0, 0.248889f, 0.1f, 0.426815f, 2, 1, 0},
    {"walk", "touch/gfx/walk", "+speed", 0, 0.64f, 0.1f, 0.817926f, 2, 1, 0},
};

// The interface in g_bridge has to be filled in before this runs, since addDefaultButton is called
// without a check. Nothing here remembers earlier calls, so calling it again registers every row
// again.
void AddDefaultTouchButtons() {
  // One colour is shared by all buttons; being static, it stays valid after the function returns.
  static const uint8_t kColor[4] = {255, 255, 255, 150};
  for (const TouchButtonRow& b : kTouchButtons) {
    // The strings are literals from the table, so their pointers stay valid for the life of the
    // loaded program.
    g_bridge.mobile.addDefaultButton(b.name, b.texture, b.command, b.x1, b.y1, b.x2, b.y2, kColor, b.mode, b.ratio,
                                     b.flags);
  }
}
