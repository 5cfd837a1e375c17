// The TextMsg element: keys turned into texts and sent to the notify area, console, chat, centre or radio line.
#include "hud/text_message.h"

#include <cstdlib>
#include <cstring>

#include "core/bridge.h"
#include "core/localize.h"
#include "core/msg_reader.h"
#include "hud/hud.h"
#include "hud/hud_hooks.h"
#include "hud/hud_text.h"

namespace {

// OnTextMsg reads a destination, a text and four arguments, resolves keys through the engine's
// records and the dictionary, and formats the result into one output buffer for the chosen
// destination. The work buffers are shared between calls, so the handler must not be entered again
// while it runs. ExpandTextKeysInto stands apart from that path: it replaces keys inside a longer
// text for other elements such as the status bar.
constexpr int kTextSize = 512;
enum Destination { kNotify = 1, kConsole = 2, kChat = 3, kCentre = 4, kRadio = 5 };

// File-scope work buffers: the message text, its four arguments and the output.
struct TextMsgBuffers {
  char text[kTextSize];
  char args[4][kTextSize];
  char out[kTextSize];
};
TextMsgBuffers g_msg;

char g_expanded[1024];

int HudTextMessage(const char* name, int size, void* data) { return g_hud.m_textMessage.OnTextMsg(name, size, data); }

// A key's engine record text, through the dictionary when that text is itself a key; null without a record.
const char* RecordText(const char* key, const HudTitleMessage** record) {
  const HudTitleMessage* r = Engine().textMessageGet(key);
  if (record) *record = r;
  if (!r || !r->text) return nullptr;
  return r->text[0] == '#' ? Localize_Lookup(r->text + 1) : r->text;
}

void NewlinesForReturns(char* text) {
  for (char* p = text; *p; ++p) {
    if (*p == '\r') *p = '\n';
  }
}

bool TextMode() { return g_client.cvars.textMode && g_client.cvars.textMode->value != 0.0f; }

}  // namespace

int CHudTextMessage::Init() {
  Engine().hookUserMessage("TextMsg", HudTextMessage);
  g_hud.RegisterElement(this);
  m_iFlags = 0;
  return 1;
}

int CHudTextMessage::OnTextMsg(const char*, int size, void* data) {
  EngineFuncTable& e = Engine();
  CMessageReader msg(data, size);
  int destination = msg.ReadByte();
  std::string raw = msg.ReadString();
  const char* t = raw.c_str();

  // Both tests need the key as sent, so they run before t is replaced by the resolved text.
  bool hide = g_hudExt.serverText.hideConnectMessage(t);
  bool join = g_hudExt.serverText.isJoinKey(t);
  bool starts = t[0] == '#';
  if (starts) {
    const HudTitleMessage* record = nullptr;
    if (const char* text = RecordText(t + 1, &record)) {
      t = text;
      // A negative effect in the record overrides the server's destination: -4 sends the text to
      // the centre.
      if (record->effect < 0) destination = -record->effect;
    }
  }
  if (hide && destination == kNotify) destination = kConsole;
  StrCopyBounded(g_msg.text, t, sizeof g_msg.text);

  const char* args[4];
  for (int i = 0; i < 4; ++i) {
    std::string read = msg.ReadString();
    const char* a = read.c_str();
    // The second argument is used as sent, with no key or dictionary lookup.
    if (i != 1) {
      if (a[0] == '#') {
        if (const char* text = RecordText(a + 1, nullptr)) a = text;
      }
      a = Localize_Lookup(a);
    }
    // Copied now because a may point into read, which is destroyed at the end of this pass.
    StrCopyBounded(g_msg.args[i], a, sizeof g_msg.args[i]);
    StripTrailingNewline(g_msg.args[i]);
    args[i] = ConsoleColors_StripIfPlain(g_msg.args[i]);
  }
  if (join && IsBlankText(args[0])) return 1;

  char* out = g_msg.out;
  switch (destination) {
    case kNotify:
    case kConsole: {
      char* text = out;
      size_t room = sizeof g_msg.out;
      if (destination == kNotify) {
        // The leading byte 1 is written for notify but not for console, and the formatter gets one
        // byte less room for it.
        out[0] = 1;
        ++text;
        --room;
      }
      Localize_FormatString(text, room, g_msg.text, args, 4);
      g_hudExt.streamer.replaceNames(out, sizeof g_msg.out);
      g_hudExt.conEndLine();
      EnsureTrailingNewline(out, sizeof g_msg.out);
      NewlinesForReturns(out);
      e.consolePrint(out);
      break;
    }
    case kChat:
      out[0] = 2;
      Localize_FormatString(out + 1, sizeof g_msg.out - 1, g_msg.text, args, 4);
      NewlinesForReturns(out);
      g_hud.m_sayText.PrintLine(out, 128, -1);
      break;
    case kCentre: {
      Localize_FormatString(out, sizeof g_msg.out, g_msg.text, args, 4);
      g_hudExt.streamer.replaceNames(out, sizeof g_msg.out);
      NewlinesForReturns(out);
      // A true result means the extension has handled the text, and neither the drawing nor
      // centerPrint below runs.
      if (g_hudExt.serverText.centerMessage(starts, out)) break;
      int width = 0;
      int height = 0;
      if (TextMode()) width = HudTextWidth(out, 1.0f);
      else e.consoleStringSize(out, &width, &height);
      int x = (g_client.screenInfo.width - width) / 2;
      int y = g_client.screenInfo.height / 3;
      if (!TextMode()) {
        e.drawConsoleString(x, y, ConsoleColors_StripIfPlain(out));
      } else {
        HudDrawText(x, y, 9999, out, static_cast<int>(pendingTextColor[0] * 255.0f),
                    static_cast<int>(pendingTextColor[1] * 255.0f), static_cast<int>(pendingTextColor[2] * 255.0f),
                    0.0f);
        // Back to white, so this colour does not carry over to the next text.
        pendingTextColor[0] = pendingTextColor[1] = pendingTextColor[2] = 1.0f;
      }
      e.centerPrint(out);
      break;
    }
    case kRadio: {
      // Here the text is a player number, the first argument is the format and the other three
      // fill it; the streamer's name, if any, replaces the first of those.
      int player = std::atoi(g_msg.text);
      // A number outside 1..64 names no player.
      if (player < 1 || player > 64) player = -1;
      if (const char* name = g_hudExt.streamer.nameFor(player)) args[1] = name;
      out[0] = 2;
      Localize_FormatString(out + 1, sizeof g_msg.out - 1, args[0], args + 1, 3);
      NewlinesForReturns(out);
      g_hud.m_sayText.PrintLine(out, 128, player);
      break;
    }
    default: break;
  }
  return 1;
}

char* ExpandTextKeysInto(const char* text, char* buffer, size_t size) {
  if (!buffer || size == 0) return buffer;
  // n stays below size, which leaves a byte for the terminator; longer text is cut.
  size_t n = 0;
  auto append = [&](const char* s) {
    while (s && *s && n + 1 < size) buffer[n++] = *s++;
  };
  for (const char* p = text; p && *p && n + 1 < size;) {
    if (*p != '#') {
      buffer[n++] = *p++;
      continue;
    }
    char key[256];
    size_t k = 0;
    // The range from 'A' to 'z' also takes in the underscore, so "#Spec_Duck!" reads the key
    // Spec_Duck and stops at "!".
    const char* q = p + 1;
    while (k < sizeof key - 1 && ((*q >= 'A' && *q <= 'z') || (*q >= '0' && *q <= '9'))) key[k++] = *q++;
    key[k] = '\0';
    const HudTitleMessage* record = Engine().textMessageGet(key);
    if (record && record->text && record->text[0] != '#') {
      append(record->text);
      // Scanning goes on after the key, so further keys are expanded too, but the inserted text
      // itself is not scanned again.
      p = q;
      continue;
    }
    // Through the dictionary the rest of the text is dropped.
    append(record && record->text ? Localize_Lookup(record->text + 1) : Localize_Lookup(key));
    break;
  }
  buffer[n] = '\0';
  buffer[size - 1] = '\0';
  return buffer;
}

const char* ExpandTextKeys(const char* text) { return ExpandTextKeysInto(text, g_expanded, sizeof g_expanded); }
