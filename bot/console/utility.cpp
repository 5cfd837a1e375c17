// Game utilities: the host's greeting, the speakable sentences, chatter lengths and the weapon restriction's help.
#include "console/utility.h"

#include <cstring>

#include "console/config.h"
#include "console/seams.h"
#include "engine/convar.h"
#include "engine/engine.h"
#include "engine/game.h"
#include "engine/message_ids.h"
#include "engine/message_writer.h"
#include "engine/os.h"
#include "support/file.h"
#include "support/random.h"
#include "support/timers.h"

namespace bot {

namespace {

constexpr const char* kCredit = "the Trevin developers";
constexpr const char* kWebAddress = "https://trevin.dunmark.example";
constexpr const char* kClassicWelcome =
    "\nWelcome to the Oxbow bot v2.5\n\nThe bots are ready and waiting for you.\nHave fun and good hunting!";

// These strings reach the list without passing through CleanSentence, so a new one must hold no
// double quote, semicolon or control byte, because Greet puts it inside a quoted speak command.
constexpr const char* kBuiltinSentences[] = {
    "hello user,communication is acquired",
    "your presence is acknowledged",
    "high man, your in command now",
    "blast your hostile for good",
    "high man, kill some idiot here",
    "is there a doctor in the area",
    "warning, experimental materials detected",
    "high amigo, shoot some but",
    "time for some bad ass explosion",
    "bad ass son of a breach device activated",
    "high, do not question this great service",
    "engine is operative, hello and goodbye",
    "high amigo, your administration has been great last day",
    "attention, expect experimental armed hostile presence",
    "warning, medical attention required",
    "high man, at your command",
    "check check, test, mike check, talk device is activated",
    "hello pal, at your service",
    "good, day mister, your administration is now acknowledged",
    "attention, anomalous agent activity, detected",
    "mister, you are going down",
    "all command access granted, over and out",
    "buzwarn hostile presence detected nearest to your sector. over and out. doop",
    "hostile resistance detected",
};

// Little-endian reads with the bounds checked first.
bool Read32(const uint8_t* data, size_t size, size_t at, uint32_t& out) {
  // The offset is compared with the size before the subtraction, so size - at cannot wrap. With
  // size 46 and at 44 only 2 bytes remain and the read is refused; testing at + 4 > size could
  // overflow for a huge offset.
  if (at > size || size - at < 4) return false;
  // Each byte is widened to 32 unsigned bits before its shift, since a byte of 0x80 or more
  // shifted by 24 would not fit a signed int. The bytes 44 AC 00 00 give 0x0000AC44, which is
  // 44100.
  out = static_cast<uint32_t>(data[at]) | static_cast<uint32_t>(data[at + 1]) << 8 |
        static_cast<uint32_t>(data[at + 2]) << 16 | static_cast<uint32_t>(data[at + 3]) << 24;
  return true;
}
bool Read16(const uint8_t* data, size_t size, size_t at, uint16_t& out) {
  if (at > size || size - at < 2) return false;
  out = static_cast<uint16_t>(data[at] | data[at + 1] << 8);
  return true;
}
bool Tag(const uint8_t* data, size_t size, size_t at, const char* tag) {
  // Exactly four bytes are compared, so a tag must be four characters long, which is why the
  // format tag is written with a trailing space.
  return at <= size && size - at >= 4 && std::memcmp(data + at, tag, 4) == 0;
}

}  // namespace

tstd::Array<String>& Utility::sentences() {
  // The list is built on the first call and then lives for the rest of the run. Callers get a
  // reference to this one object, so a change made through it is seen by the next greeting.
  static tstd::Array<String> list = [] {
    tstd::Array<String> built;
    for (const char* s : kBuiltinSentences) built.push(String(s));
    return built;
  }();
  return list;
}

void Utility::ResetSentences() {
  tstd::Array<String>& list = sentences();
  list.clear();
  for (const char* s : kBuiltinSentences) list.push(String(s));
}

String Utility::CleanSentence(tstd::StringRef text) {
  String out;
  for (size_t i = 0; i < text.length; ++i) {
    // Without the unsigned cast, bytes from 0x80 up would be negative where char is signed, would
    // pass the test for control bytes and be dropped, which would strip UTF-8 letters.
    unsigned char c = static_cast<unsigned char>(text.data[i]);
    // A double quote would close the argument of speak "%s" early and a semicolon would start
    // another command. The text hi";quit comes out as hiquit.
    if (c < 0x20 || c == 0x7F || c == '"' || c == ';') continue;
    out.append(text.data + i, 1);
  }
  return out;
}

void Utility::LoadSentences(const tstd::Array<tstd::ConfNode*>* entries) {
  if (entries == nullptr) return;
  // Entries are gathered aside and swapped in at the end, so the configured sentences replace the
  // whole list rather than add to it, and the old list stays intact until at least one usable
  // sentence is found.
  tstd::Array<String> collected;
  for (const tstd::ConfNode* entry : *entries) {
    if (entry == nullptr || entry->block) continue;
    String clean = CleanSentence(entry->value);
    if (!clean.empty()) collected.push(std::move(clean));
  }
  if (collected.empty()) return;
  sentences() = std::move(collected);
}

String Utility::FormatGreeting(const char* graph_text) {
  String text;
  text.assignf("\nHello! You are playing with %s v%s\nDevised by %s\n\n%s", kProductName, kProductVersion, kCredit,
               graph_text);
  return text;
}

String Utility::FormatBanner() {
  String text;
  // __DATE__ is the day this source file was compiled, so the banner's date moves only when this
  // file is rebuilt.
  text.assignf("----- %s v%s {%s}, by %s (%s)-----", kProductName, kProductVersion, __DATE__, kCredit, kWebAddress);
  return text;
}

String Utility::GraphCredit() {
  return console_seams.graph_credit != nullptr ? console_seams.graph_credit() : String();
}

// Works in two steps over repeated calls: the first call that finds the host alive sets
// greeting_time, and a later call past that time sends everything and clears the state. Nothing
// happens until other code sets greeting_pending.
void Utility::Greet() {
  Game& g = game();
  if (g.IsDedicatedServer()) return;
  // Returning here leaves greeting_pending set, so switching the variable on later still brings
  // the greeting.
  if (cv("display_welcome_text").value() <= 0.0f || !greeting_pending) return;
  float now = tstd::engine_time();
  // The comparison with -1 lets the time be set once; without it each call would push the greeting
  // further away. The host's death after this point does not cancel it.
  if (g.IsAlive(g.host) && greeting_time == -1.0f) {
    EngineVariableRecord* freeze = g.FindEngineVariable("mp_freezetime");
    // With a freeze time of 6 and an engine time of 10, the delay is 8 and the greeting falls due
    // at 18. Without the engine variable the delay is 2.
    greeting_delay = (freeze != nullptr ? freeze->value : 0.0f) + 2.0f;
    greeting_time = now + greeting_delay;
  }
  if (greeting_time == -1.0f || greeting_time >= now) return;

  tstd::Array<String>& list = sentences();
  if (!list.empty()) g.ServerCommand("speak \"%s\"", list.random()->c_str());
  String greeting = FormatGreeting(GraphCredit().c_str());
  String banner = FormatBanner();
  tstd::Random& random = tstd::RandomInstance();
  int32_t r = random.get_int(0, 99);
  // If the draw is even over 0 to 99, the classic text comes up in 25 of 100 greetings with the
  // Legacy flag and in 2 of 100 without it.
  bool classic = r < (g.flags.has(GameFlag::Legacy) ? 25 : 2);

  if (g.IsValidEntity(g.host)) {
    int32_t text_msg = MessageIds::instance().GetEngineMessageId(NetMsg::TextMsg);
    // A negative id means the message cannot be addressed, so only the banner is left out and the
    // HUD text still follows.
    if (text_msg >= 0) MessageWriter(kMsgOne, text_msg, nullptr, g.host).WriteByte(3).WriteString(banner.c_str());
  }
  HudTextParams p;
  p.channel = 1;
  p.x = -1.0f;
  p.y = classic ? 0.0f : -1.0f;
  p.effect = random.get_int(1, 2);
  p.fade_in = 0.0078125f;
  p.fade_out = 2.0f;
  p.hold = 6.0f;
  p.effect_time = 0.25f;
  if (classic) {
    const uint8_t c1[4] = {255, 0, 0, 0}, c2[4] = {255, 255, 255, 200};
    std::memcpy(p.color1, c1, 4);
    std::memcpy(p.color2, c2, 4);
    g.ShowHudText(g.host, p, kClassicWelcome);
  } else {
    // Each channel of the first colour starts at 33, so the text never comes out black, and the
    // second colour stays near white with channels from 230.
    for (int i = 0; i < 3; ++i) p.color1[i] = static_cast<uint8_t>(random.get_int(33, 255));
    p.color1[3] = 0;
    for (int i = 0; i < 3; ++i) p.color2[i] = static_cast<uint8_t>(random.get_int(230, 255));
    p.color2[3] = 200;
    g.ShowHudText(g.host, p, greeting);
  }
  // Both fields are reset together: the -1 lets a later greeting be scheduled afresh, and the
  // cleared flag stops this one from repeating.
  greeting_time = -1.0f;
  greeting_pending = false;
}

float Utility::WaveLength(const uint8_t* data, size_t size) {
  if (data == nullptr || size < 1) return 0.0f;
  if (!Tag(data, size, 0, "RIFF") || !Tag(data, size, 8, "WAVE")) return 0.0f;
  bool format_found = false;
  uint16_t channels = 0, bits = 0;
  uint32_t rate = 0, data_size = 0;
  size_t at = 12;
  // Each pass moves forward by at least the 8 header bytes or leaves the loop, so the walk ends on
  // any input, even one full of empty chunks.
  for (;;) {
    uint32_t chunk = 0;
    if (at > size || size - at < 8 || !Read32(data, size, at + 4, chunk)) break;  // no room for a header
    size_t body = at + 8;
    if (Tag(data, size, at, "fmt ")) {
      // The fields read below fill the first 16 bytes of the body, and the check also keeps chunk
      // - 16 from wrapping.
      if (chunk < 16) return 0.0f;
      if (!Read16(data, size, body + 2, channels) || !Read32(data, size, body + 4, rate) ||
          !Read16(data, size, body + 14, bits))
        return 0.0f;
      format_found = true;
      size_t rest = chunk - 16;
      // The read of bits at body + 14 has already proved that body + 16 lies within the data, so
      // this subtraction cannot wrap.
      if (size - (body + 16) < rest) return 0.0f;
      at = body + 16 + rest;
      continue;
    }
    if (Tag(data, size, at, "data")) {
      // The walk stops at the first data chunk, so the format must come before it; otherwise
      // format_found is still false and the result is 0.
      data_size = chunk;
      break;
    }
    // Any other chunk is skipped, padded to an even size.
    uint64_t skip = static_cast<uint64_t>(chunk) + (chunk & 1u);
    // The skip is held in 64 bits because a chunk size of 0xFFFFFFFF plus its padding byte would
    // wrap to 0 in 32. A chunk of 5 bytes skips 6.
    if (skip > size - body) break;
    at = body + static_cast<size_t>(skip);
  }
  if (!format_found || data_size == 0) return 0.0f;
  float bytes_per_sample = static_cast<float>(bits) * 0.125f;
  // A zero in any of these three would make the divisor below zero and the result infinite.
  if (!(bytes_per_sample > 0.0f) || channels == 0 || rate == 0) return 0.0f;
  // For example 88200 data bytes, one channel, 16 bits (2 bytes) and a rate of 44100 give 88200 /
  // 88200, or 1 second.
  return static_cast<float>(data_size) / (static_cast<float>(channels) * bytes_per_sample * static_cast<float>(rate));
}

float Utility::GetWaveLength(const char* name) {
  String path(cv("chatter_path").text());
  path.append(os::kSeparator);
  path.append(name != nullptr ? name : "");
  path.append(".wav");
  tstd::MemFile file;
  if (!file.open(path)) return 0.0f;  // closing hands the bytes back either way
  return WaveLength(file.data(), file.size());
}

tstd::Lambda<EntitySearchResult(Edict*)> Utility::SpawnPointModel(const char* model) {
  // The callable keeps its own copy of the model name, so it can run after the caller's string is
  // gone; a null name becomes an empty one.
  return [name = String(model != nullptr ? model : "")](Edict* entity) -> EntitySearchResult {
    // Both engine functions must be present before either is called. When one is missing or the
    // entity is null, the entity is left alone and the search still continues.
    if (entity != nullptr && engine().has<EngineSlot::AllocString>() && engine().has<EngineSlot::SetModel>())
      engine().call<EngineSlot::SetModel>(entity,
                                          engine().string_at(engine().call<EngineSlot::AllocString>(name.c_str())));
    return EntitySearchResult::Continue;  // the walk goes on
  };
}

String Utility::RestrictedWeaponsHelp() {
  String help(
      "Specifies a semicolon separated list of weapons that are not allowed to be bought/picked up.\n"
      "The list of weapons for Dunmark 1.6:\n");
  const auto& weapons = config().weapons;
  // Weapon aliases and names are printed by length, since a string view need not end in a zero. A
  // row lacking either text is left out rather than shown half empty.
  for (size_t i = 0; i < weapons.length(); ++i)
    if (!weapons[i].alias.empty() && !weapons[i].display_name.empty())
      help.appendf("%.*s - %.*s\n", static_cast<int>(weapons[i].alias.length), weapons[i].alias.data,
                   static_cast<int>(weapons[i].display_name.length), weapons[i].display_name.data);
  for (const EquipmentInfo& e : kEquipment) help.appendf("%s - %s\n", e.alias, e.display_name);
  return help;
}

void Utility::SetRestrictedWeaponsHelp() {
  ConVarRecord* record = ConVarRegistry::instance().FindRecord("tn_restricted_weapons");
  if (record == nullptr) return;
  // The text is a snapshot of the weapon table at this moment, so this has to be called again
  // after the table changes.
  record->help = RestrictedWeaponsHelp();
}

}  // namespace bot
