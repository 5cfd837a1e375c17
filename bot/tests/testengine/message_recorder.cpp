// Recording of engine messages and the register of user-message numbers.
#include "tests/testengine/message_recorder.h"

#include <initializer_list>
#include <iterator>

namespace bot::test {

// A message is built up in current_ and reaches done_ only in End; open_ decides which calls are
// accepted. A Begin while one is open counts a fault and leaves the open message as it was, so its
// writes can go on.
bool MessageRecorder::Begin(int destination, int type, const float* origin, Edict* target) {
  if (open_) {
    ++faults_;
    return false;
  }
  // End copies the record but does not clear it, so without this reset the fields and origin of
  // the last message would leak into the new one.
  current_ = Message{};
  current_.destination = destination;
  current_.type = type;
  current_.target = target;
  // has_origin tells a message sent without an origin from one sent at 0 0 0.
  if (origin != nullptr) {
    current_.has_origin = true;
    for (int i = 0; i < 3; ++i) current_.origin[i] = origin[i];
  }
  open_ = true;
  return true;
}

bool MessageRecorder::Write(const MessageField& field) {
  if (!open_) {
    ++faults_;
    return false;
  }
  current_.fields.push_back(field);
  return true;
}

bool MessageRecorder::End() {
  if (!open_) {
    ++faults_;
    return false;
  }
  current_.ended = true;
  // Growing done_ may move its elements, so a reference taken from Messages() does not survive the
  // next End.
  done_.push_back(current_);
  open_ = false;
  return true;
}

std::vector<Message> MessageRecorder::OfType(int type) const {
  std::vector<Message> out;
  for (const Message& m : done_)
    if (m.type == type) out.push_back(m);
  return out;
}

// A name registered twice keeps its first number; the size is ignored.
int MessageRecorder::Register(const char* name, int) {
  int known = Number(name);
  if (known >= 0) return known;
  names_.push_back(name);
  // The new name is already counted here: the first one gives 63 + 1 = 64, which is what Number
  // answers for index 0.
  return 63 + static_cast<int>(names_.size());
}

int MessageRecorder::Number(const std::string& name) const {
  for (size_t i = 0; i < names_.size(); ++i)
    if (names_[i] == name) return 64 + static_cast<int>(i);
  return -1;
}

// The output is filled before the tail of the message is checked, so it is meaningful only when
// the answer is true.
bool DecodeHudText(const Message& m, HudTextEntity& out) {
  using K = MessageField;
  const auto& f = m.fields;
  // The bounds test comes first, so a message that is too short fails the match instead of being
  // read past its end.
  auto is = [&](size_t i, K::Kind kind) { return i < f.size() && f[i].kind == kind; };
  if (m.type != 23 || !is(0, K::Byte) || f[0].number != 29) return false;
  const K::Kind head[] = {K::Byte, K::Short, K::Short, K::Byte, K::Byte,  K::Byte,  K::Byte, K::Byte,
                          K::Byte, K::Byte,  K::Byte,  K::Byte, K::Short, K::Short, K::Short};
  // Field 0 is the kind byte, so the 15 entries of head are matched against fields 1 to 15.
  for (size_t i = 0; i < std::size(head); ++i)
    if (!is(i + 1, head[i])) return false;
  out.channel = f[1].number;
  out.x = f[2].number;
  out.y = f[3].number;
  out.effect = f[4].number;
  for (int i = 0; i < 4; ++i) {
    out.color1[i] = f[5 + i].number;
    out.color2[i] = f[9 + i].number;
  }
  out.fade_in = f[13].number;
  out.fade_out = f[14].number;
  out.hold = f[15].number;
  size_t next = 16;
  out.effect_time = -1;
  // The effect time is optional. With it the text is field 17 of 18, without it field 16 of 17;
  // either way the text has to be the last field.
  if (is(next, K::Short)) out.effect_time = f[next++].number;
  if (!is(next, K::String) || next + 1 != f.size()) return false;
  out.text = f[next].text;
  return true;
}

bool DecodeBeam(const Message& m, BeamEntity& out) {
  using K = MessageField;
  const auto& f = m.fields;
  auto is = [&](size_t i, K::Kind kind) { return i < f.size() && f[i].kind == kind; };
  // One kind byte, six coordinates, one short and ten bytes make the 18 fields; with the count
  // fixed here, the fixed indexes below stay in range.
  if (m.type != 23 || f.size() != 18 || !is(0, K::Byte) || f[0].number != 0) return false;
  for (size_t i = 1; i <= 6; ++i)
    if (!is(i, K::Coord)) return false;
  if (!is(7, K::Short)) return false;
  for (size_t i = 8; i < 18; ++i)
    if (!is(i, K::Byte)) return false;
  for (int i = 0; i < 3; ++i) {
    out.start[i] = f[1 + i].real;
    out.end[i] = f[4 + i].real;
  }
  out.sprite = f[7].number;
  out.start_frame = f[8].number;
  out.frame_rate = f[9].number;
  out.life = f[10].number;
  out.width = f[11].number;
  out.noise = f[12].number;
  for (int i = 0; i < 3; ++i) out.color[i] = f[13 + i].number;
  out.brightness = f[16].number;
  out.speed = f[17].number;
  out.target = m.target;
  return true;
}

// Passing an earlier size of the list as from gives only the beams recorded since; a from past the
// end gives an empty list.
std::vector<BeamEntity> Beams(const std::vector<Message>& messages, size_t from) {
  std::vector<BeamEntity> out;
  for (size_t i = from; i < messages.size(); ++i) {
    BeamEntity b;
    if (DecodeBeam(messages[i], b)) out.push_back(b);
  }
  return out;
}

std::vector<HudTextEntity> HudTexts(const std::vector<Message>& messages, size_t from) {
  std::vector<HudTextEntity> out;
  for (size_t i = from; i < messages.size(); ++i) {
    HudTextEntity h;
    if (DecodeHudText(messages[i], h)) out.push_back(h);
  }
  return out;
}

namespace {
// Sizes are compared first, which keeps the running index inside the fields.
bool Kinds(const Message& m, std::initializer_list<MessageField::Kind> kinds) {
  if (m.fields.size() != kinds.size()) return false;
  size_t i = 0;
  for (MessageField::Kind k : kinds)
    if (m.fields[i++].kind != k) return false;
  return true;
}
}  // namespace

// Only the field kinds are checked, not the message type, so the caller selects the type first, as
// DecodeAll does.
bool DecodeSayText(const Message& m, SayTextLine& out) {
  if (!Kinds(m, {MessageField::Byte, MessageField::String})) return false;
  out.sender = m.fields[0].number;
  out.text = m.fields[1].text;
  out.target = m.target;
  return true;
}

bool DecodeSendAudio(const Message& m, SendAudioClip& out) {
  if (!Kinds(m, {MessageField::Byte, MessageField::String, MessageField::Short})) return false;
  out.sender = m.fields[0].number;
  out.path = m.fields[1].text;
  out.pitch = m.fields[2].number;
  out.target = m.target;
  return true;
}

bool DecodeBotVoice(const Message& m, BotVoiceIcon& out) {
  // A first byte other than 0 or 1 fails the decoding rather than counting as shown.
  if (!Kinds(m, {MessageField::Byte, MessageField::Byte}) || (m.fields[0].number != 0 && m.fields[0].number != 1))
    return false;
  out.shown = m.fields[0].number == 1;
  out.player = m.fields[1].number;
  out.target = m.target;
  return true;
}

bool DecodeScreenShake(const Message& m, ScreenShake& out) {
  const auto& f = m.fields;
  if (f.size() != 3) return false;
  for (const MessageField& x : f)
    if (x.kind != MessageField::Short) return false;
  out.amplitude = f[0].number;
  out.duration = f[1].number;
  out.frequency = f[2].number;
  return true;
}

bool DecodePings(const Message& message, std::vector<PingEntry>& out, size_t* bytes) {
  out.clear();
  std::vector<uint8_t> body;
  for (const MessageField& f : message.fields) {
    if (f.kind == MessageField::Long) {
      // The low byte goes first: 0x04030201 becomes 01 02 03 04, so longs and bytes join into one
      // continuous bit stream.
      for (int i = 0; i < 4; ++i) body.push_back(static_cast<uint8_t>(static_cast<uint32_t>(f.number) >> (8 * i)));
    } else if (f.kind == MessageField::Byte) {
      body.push_back(static_cast<uint8_t>(f.number));
    } else {
      return false;
    }
  }
  // The size is reported before the bits are read, so it is set even when the entries turn out
  // broken, but not when a field of another kind was met.
  if (bytes != nullptr) *bytes = body.size();
  size_t bit = 0;
  // All reads share the cursor bit. The first bit read becomes the lowest of the value: 1, 0, 1
  // gives 5.
  auto read = [&](int n, uint32_t& value) {
    value = 0;
    for (int i = 0; i < n; ++i, ++bit) {
      if (bit / 8 >= body.size()) return false;
      value |= static_cast<uint32_t>((body[bit / 8] >> (bit % 8)) & 1u) << i;
    }
    return true;
  };
  // An entry takes 1 + 5 + 12 + 7 = 25 bits. Entries read before a failure stay in out.
  for (;;) {
    uint32_t more = 0, slot = 0, latency = 0, loss = 0;
    if (!read(1, more)) return false;
    if (more == 0) break;
    if (!read(5, slot) || !read(12, latency) || !read(7, loss)) return false;
    out.push_back({static_cast<int>(slot), static_cast<int>(latency), static_cast<int>(loss)});
  }
  // The padding of the last byte is zero, and nothing follows it.
  if ((bit + 7) / 8 != body.size()) return false;
  // After one entry and the stop bit the cursor is at 26; (26 + 7) / 8 = 4 bytes are expected, and
  // bits 26 to 31 must be zero.
  for (; bit % 8 != 0; ++bit)
    if (((body[bit / 8] >> (bit % 8)) & 1u) != 0) return false;
  return true;
}

}  // namespace bot::test
