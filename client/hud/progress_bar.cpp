// The centred progress bar, timed or driven by percentages with a caption, and the framed box it sits in.
#include "hud/progress_bar.h"

#include <algorithm>
#include <string>

#include "core/bridge.h"
#include "core/localize.h"
#include "core/msg_reader.h"
#include "hud/hud.h"
#include "hud/hud_text.h"

namespace {
int BarTimeMsg(const char* n, int s, void* d) { return g_hud.m_progressBar.HandleBarTimeMsg(n, s, d); }
int BarTime2Msg(const char* n, int s, void* d) { return g_hud.m_progressBar.HandleBarTime2Msg(n, s, d); }
int BotProgressMsg(const char* n, int s, void* d) { return g_hud.m_progressBar.HandleBotProgressMsg(n, s, d); }

// Bit 31 is the sign bit of an int, so both the constant and the weapon bits are handled as
// unsigned.
constexpr unsigned kSuitBit = 1u << 31;
constexpr int kOrange[3] = {255, 140, 0};
}  // namespace

// The frame lies inside the given rectangle. Each side is one pixel short at one end, so the four
// lines meet without overlapping and each corner pixel is painted once.
void DrawFramedBox(int x, int y, int w, int h, int r, int g, int b, int a, bool frame) {
  EngineFuncTable& e = Engine();
  e.fillRectBlend(x, y, w, h, r, g, b, a);
  if (!frame) return;
  const int* o = kOrange;
  e.fillRect(x + 1, y, w - 1, 1, o[0], o[1], o[2], 255);
  e.fillRect(x, y, 1, h - 1, o[0], o[1], o[2], 255);
  e.fillRect(x + w - 1, y + 1, 1, h - 1, o[0], o[1], o[2], 255);
  e.fillRect(x, y + h - 1, w - 1, 1, o[0], o[1], o[2], 255);
}

int CHudProgressBar::Init() {
  EngineFuncTable& e = Engine();
  e.hookUserMessage("BarTime", BarTimeMsg);
  e.hookUserMessage("BarTime2", BarTime2Msg);
  e.hookUserMessage("BotProgress", BotProgressMsg);
  Reset();
  g_hud.RegisterElement(this);
  return 1;
}

void CHudProgressBar::Reset() {
  m_iFlags = 0;
  m_drawnText = nullptr;
  m_caption[0] = '\0';
  m_fraction = 0.0f;
  m_start = 0.0f;
}

// Only stops the drawing. The caption and m_drawnText stay as they are, unlike in Reset.
void CHudProgressBar::Hide() {
  m_fraction = 0.0f;
  m_iFlags = 0;
}

int CHudProgressBar::HandleBarTimeMsg(const char*, int size, void* data) {
  CMessageReader msg(data, size);
  m_duration = static_cast<float>(msg.ReadShort());
  // Draw hides the bar when it finds a fraction outside 0..1, so a value left from before must not
  // remain here.
  m_fraction = 0.0f;
  m_start = g_client.time;
  m_iFlags = kHudDraw;
  return 1;
}

// The bar starts at the percentage and fills in the rest of the time, so a half-done job resumes half full.
int CHudProgressBar::HandleBarTime2Msg(const char*, int size, void* data) {
  CMessageReader msg(data, size);
  m_duration = static_cast<float>(msg.ReadShort());
  int percent = std::clamp(msg.ReadShort(), 0, 100);
  m_fraction = static_cast<float>(percent) / 100.0f;
  // The start is moved back by the part already done. With 10 seconds and 50 percent it lies 5
  // seconds ago, so the first Draw computes 0.5 and the bar is full 5 seconds later.
  m_start = g_client.time - m_duration * static_cast<float>(percent) / 100.0f;
  m_iFlags = kHudDraw;
  return 1;
}

int CHudProgressBar::HandleBotProgressMsg(const char*, int size, void* data) {
  CMessageReader msg(data, size);
  int kind = msg.ReadByte();
  // A duration of 0 marks a bar that is driven by messages and not by the clock.
  m_duration = 0.0f;
  m_iFlags = kHudDraw;
  // Kind 1 starts over at zero and keeps the caption, kind 0 brings a percentage and a caption,
  // and other kinds remove the bar.
  if (kind == 1) {
    m_fraction = 0.0f;
  } else if (kind == 0) {
    float fraction = static_cast<float>(msg.ReadByte()) / 100.0f;
    // The bar does not move backwards: after 40 percent, a message with 30 leaves it at 40 until
    // kind 1 resets it.
    m_fraction = std::max(m_fraction, fraction);
    std::string text = msg.ReadString();
    // Copied into the member because Draw uses the pointer in later frames, when the local string
    // is gone. A caption starting with '#' is a key to look up, without that sign.
    StrCopyBounded(m_caption, text.c_str(), sizeof m_caption);
    m_drawnText = m_caption[0] == '#' ? Localize_Lookup(m_caption + 1) : m_caption;
  } else {
    m_caption[0] = '\0';
    m_iFlags = 0;
    m_drawnText = nullptr;
  }
  return 1;
}

int CHudProgressBar::Draw(float time) {
  if (m_fraction < 0.0f || m_fraction > 1.0f) {
    Hide();
    return 1;
  }
  // Without the suit nothing is drawn, but the draw flag stays set, so a bar still within its time
  // appears once the suit is there.
  if (!(static_cast<unsigned>(g_hud.m_weaponBits) & kSuitBit)) return 1;
  EngineFuncTable& e = Engine();
  const int W = g_client.screenInfo.width, H = g_client.screenInfo.height;
  const int* o = kOrange;
  // With a caption the fraction comes from the messages alone; the clock is not consulted.
  if (m_drawnText) {
    int r = (g_hud.m_hudColor >> 16) & 0xFF, g = (g_hud.m_hudColor >> 8) & 0xFF, b = g_hud.m_hudColor & 0xFF;
    int top = H / 2 + g_client.screenInfo.charHeight;
    HudDrawText(W / 4, H / 2, W, m_drawnText, r, g, b, 0.0f);
    DrawFramedBox(W / 4, top, W / 2, H / 30, 0, 0, 0, 153, true);
    e.fillRect(W / 4 + 2, top + 2, static_cast<int>(static_cast<float>(W / 2 - 4) * m_fraction), H / 30 - 4, o[0], o[1],
               o[2], 255);
    return 1;
  }
  // Checked before the division below. It also ends a message-driven bar that has no text to show.
  if (m_duration == 0.0f) {
    Hide();
    return 1;
  }
  m_fraction = (time - m_start) / m_duration;
  // Past its time (or with a negative duration) the bar goes at once instead of overflowing its frame.
  if (m_fraction < 0.0f || m_fraction > 1.0f) {
    Hide();
    return 1;
  }
  DrawFramedBox(W / 4, 2 * H / 3, W / 2, 10, 0, 0, 0, 153, true);
  // The fill keeps 2 pixels clear of the box on each side. On a screen 640 wide the box is 320
  // wide and the full bar 316, so half the time gives 158.
  e.fillRect(W / 4 + 2, 2 * H / 3 + 2, static_cast<int>(static_cast<float>(W / 2 - 4) * m_fraction), 6, o[0], o[1],
             o[2], 255);
  return 1;
}
