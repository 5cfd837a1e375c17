// MessageRecorder: engine messages as whole records, from MessageBegin through the writes to MessageEnd.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/edict.h"

namespace bot::test {

struct MessageField {
  enum Kind { Byte, Char, Short, Long, Angle, Coord, String, Entity } kind = Byte;
  int32_t number = 0;  // integer kinds
  float real = 0.0f;   // Angle, Coord
  std::string text;    // String
};

struct Message {
  int destination = 0;
  int type = 0;  // engine message number
  Edict* target = nullptr;
  bool has_origin = false;
  float origin[3] = {0, 0, 0};
  std::vector<MessageField> fields;
  bool ended = false;

  // Decoders for tests: the field at an index as a number or a text.
  int32_t Int(size_t i) const { return i < fields.size() ? fields[i].number : 0; }
  float Real(size_t i) const { return i < fields.size() ? fields[i].real : 0.0f; }
  std::string Text(size_t i) const { return i < fields.size() ? fields[i].text : std::string(); }
};

// The engine's text-message temporary entity (kind 29 of message 23), decoded from its fields.
struct HudTextEntity {
  int channel = 0;
  int x = 0, y = 0;  // 1/8192 of the screen
  int effect = 0;
  int color1[4] = {0, 0, 0, 0};
  int color2[4] = {0, 0, 0, 0};
  int fade_in = 0, fade_out = 0, hold = 0;  // 1/256 s
  int effect_time = -1;                     // 1/256 s; -1 when the message has none
  std::string text;
};
// False when the message is not one whole text entity (wrong kinds, counts or a field of the wrong width).
bool DecodeHudText(const Message& m, HudTextEntity& out);

// The engine's beam between two points (kind 0 of message 23), decoded from its fields.
struct BeamEntity {
  float start[3] = {0, 0, 0};
  float end[3] = {0, 0, 0};
  int sprite = 0;  // model index
  int start_frame = 0, frame_rate = 0, life = 0, width = 0, noise = 0;
  int color[3] = {0, 0, 0};
  int brightness = 0, speed = 0;
  Edict* target = nullptr;  // the one receiver
};
// False when the message is not one whole point beam.
bool DecodeBeam(const Message& m, BeamEntity& out);
// Every point beam among the messages, in order.
std::vector<BeamEntity> Beams(const std::vector<Message>& messages, size_t from = 0);
// Every HUD text entity among the messages, in order.
std::vector<HudTextEntity> HudTexts(const std::vector<Message>& messages, size_t from = 0);

// The game's chat line: a byte with the sender's client index, then the line.
struct SayTextLine {
  int sender = 0;
  std::string text;
  Edict* target = nullptr;
};
bool DecodeSayText(const Message& m, SayTextLine& out);
// A voice sample to one client: the speaking client's index, the sample's path and the pitch.
struct SendAudioClip {
  int sender = 0;
  std::string path;
  int pitch = 0;
  Edict* target = nullptr;
};
bool DecodeSendAudio(const Message& m, SendAudioClip& out);
// The speaking icon over a player: shown or hidden, and the player's client index.
struct BotVoiceIcon {
  bool shown = false;
  int player = 0;
  Edict* target = nullptr;
};
bool DecodeBotVoice(const Message& m, BotVoiceIcon& out);
// Every message of the type that decodes, in order.
template <class T, bool (*Decode)(const Message&, T&)>
std::vector<T> DecodeAll(const std::vector<Message>& messages, int type, size_t from = 0) {
  std::vector<T> out;
  for (size_t i = from; i < messages.size(); ++i) {
    T value;
    if (messages[i].type == type && Decode(messages[i], value)) out.push_back(value);
  }
  return out;
}

// The game's screen-shake message: three 16-bit values.
struct ScreenShake {
  int amplitude = 0, duration = 0, frequency = 0;
};
bool DecodeScreenShake(const Message& m, ScreenShake& out);

// One entry of the engine's ping-table message.
struct PingEntry {
  int slot = 0;
  int latency = 0;
  int loss = 0;
};
// Reads a ping-table body (longs and bytes, least significant bit first): entries until a 0 bit, then only zero
// padding. False for a body that breaks off or carries bits after its end.
bool DecodePings(const Message& message, std::vector<PingEntry>& out, size_t* bytes = nullptr);

class MessageRecorder {
 public:
  // False when a message is already open (a fault the test sees).
  bool Begin(int destination, int type, const float* origin, Edict* target);
  bool Write(const MessageField& field);
  bool End();
  const std::vector<Message>& Messages() const { return done_; }
  // Messages of one registered name.
  std::vector<Message> OfType(int type) const;
  bool open() const { return open_; }
  int faults() const { return faults_; }

  // User messages registered by name, numbered from 64.
  int Register(const char* name, int size);
  int Number(const std::string& name) const;

 private:
  Message current_;
  bool open_ = false;
  int faults_ = 0;  // writes outside a message, nested begins
  std::vector<Message> done_;
  std::vector<std::string> names_;
};

}  // namespace bot::test
