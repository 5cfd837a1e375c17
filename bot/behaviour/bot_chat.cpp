// The bot's chat: dead chat, keyword replies, placeholders, typing imitation and sending.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "behaviour/bot.h"
#include "behaviour/roster.h"
#include "console/config.h"
#include "engine/client_table.h"
#include "engine/convar.h"
#include "engine/game.h"
#include "engine/game_flags.h"
#include "engine/message_ids.h"
#include "engine/message_writer.h"
#include "engine/round_state.h"
#include "graph/graph.h"
#include "support/utf8.h"

namespace bot {

namespace {

// These two codes carry no text. The callers fill chatText first and then push one of them, which
// tells whether everybody or only the team is to get the line.
constexpr int32_t kSayAll = 10000;
constexpr int32_t kSayTeam = 10001;
// Counted in bytes, not characters, so a line of multi-byte letters holds fewer than 190 of them.
constexpr size_t kApiLineCap = 190;
constexpr size_t kApiQueueCap = 8;
constexpr size_t kLegacyLineCap = 190;
constexpr int32_t kMaxPlaceholders = 6;

const tstd::StringRef kBlanks("\r\n\t ");

bool IsAsciiAlnum(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool LanguageIsEnglish() {
  const char* language = cv("language").AsText();
  return language != nullptr && std::strcmp(language, "en") == 0;
}

// The built-in clan-tag pairs, used when the configuration has none.
const tstd::Array<ClanTagPair>& BuiltInClanTags() {
  // Built on the first call and shared afterwards. The order matters, because StripClanTags tries
  // the pairs from first to last: on "[[ab]]x" the pair "[[" "]]" leaves "x", while a leading "["
  // "]" would match first and leave "]x".
  static const tstd::Array<ClanTagPair> pairs = [] {
    static const char* const kPairs[][2] = {
        {"[[", "]]"}, {"-=", "=-"}, {"-[", "]-"}, {"-]", "[-"}, {"-}", "{-"}, {"-{", "}-"}, {"<[", "]>"}, {"<]", "[>"},
        {"[-", "-]"}, {"]-", "-["}, {"{-", "-}"}, {"}-", "-{"}, {"[", "]"},   {"{", "}"},   {"<", "["},   {">", "<"},
        {")", "("},   {"-", "-"},   {"|", "|"},   {"=", "="},   {"+", "+"},   {"(", ")"}};
    tstd::Array<ClanTagPair> out;
    for (const auto& p : kPairs) out.push(ClanTagPair{String(p[0]), String(p[1])});
    return out;
  }();
  return pairs;
}

// Where a byte cut at most at `limit` keeps whole UTF-8 sequences.
size_t Utf8Boundary(const char* text, size_t length, size_t limit) {
  // When the byte at the cut is a continuation byte, the cut moves back to the lead byte of that
  // character. For a one-byte letter followed by a two-byte one and a limit of 2, byte 2 is a
  // continuation, so the result is 1 and the second letter is dropped whole.
  if (length <= limit) return length;
  size_t cut = limit;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0u) == 0x80u) --cut;
  return cut;
}

// A client's own player, or null.
Edict* ClientPlayer(int32_t slot) {
  // Slots count from 0 while the client table counts from 1, so slot + 1 is what must stay below
  // kSlots.
  if (slot < 0 || slot + 1 >= ClientTable::kSlots) return nullptr;
  return ClientTable::instance().entry(slot + 1).entity;
}

// A null player and a null name both give an empty string, so the result can go straight into a %s
// format.
const char* PlayerName(const Edict* player) {
  if (player == nullptr) return "";
  const char* name = game().NetName(player);
  return name != nullptr ? name : "";
}

}  // namespace

String StripClanTags(tstd::StringRef name) {
  String out(name);
  // Configured pairs replace the built-in ones entirely; the two lists are not merged.
  const tstd::Array<ClanTagPair>& pairs = config().clanTags.empty() ? BuiltInClanTags() : config().clanTags;
  for (const ClanTagPair& pair : pairs) {
    if (pair.open.empty() || pair.close.empty()) continue;
    size_t a = out.find(pair.open.view());
    if (a == tstd::npos) continue;
    // The search for the closing mark starts after the opening one, so a pair with equal halves,
    // such as "|" and "|", needs two marks in the name.
    size_t b = out.find(pair.close.view(), a + pair.open.length());
    // The distance runs from the start of one mark to the start of the other. In "[]Bob" it is 1
    // and nothing happens; in "[abc]Bob" it is 4, so 5 bytes go and "Bob" remains. Each pair is
    // removed at most once.
    if (b == tstd::npos || b - a < 2 || b - a > 31) continue;
    out.erase(a, b + pair.close.length() - a);
  }
  return out;
}

String HumanizeName(tstd::StringRef name) {
  tstd::Random& r = tstd::RandomInstance();
  String out;
  // Draws of 80 to 99 keep the tag, so about one name in five is written in full.
  if (r.get_int(0, 99) > 79) {
    out.assign(name);
    out.trim(kBlanks);
  } else {
    out = StripClanTags(name);
  }
  if (r.get_int(0, 99) < 8 && LanguageIsEnglish()) out.lowercase();
  return out;
}

String GetHumanizedPlayerName(int32_t slot) {
  Edict* player = ClientPlayer(slot);
  if (!game().IsValidPlayer(player)) return String("unknown");
  return HumanizeName(tstd::StringRef(PlayerName(player)));
}

void Bot::HumanizeChatText(String& text) {
  tstd::Random& r = tstd::RandomInstance();
  if (r.get_int(0, 99) < 8 && LanguageIsEnglish()) text.lowercase();
  size_t n = text.length();
  if (n < 16) return;
  // The chance of a typing slip grows with the length. A line of 40 bytes gives c = 20 and d = 5:
  // a letter is dropped in 20 of 100 cases, from bytes 5 to 35, and two letters are swapped in 10
  // of 100. Lines under 16 bytes get no slips.
  int32_t c = static_cast<int32_t>(n / 2);
  size_t d = n / 8;
  // Only ASCII letters and digits are touched, in every language, so a multi-byte sequence is never split.
  if (r.get_int(0, 99) < c) {
    // Six tries to hit a letter or digit; if every try lands on a blank, a sign or a multi-byte
    // character, the text keeps its length.
    for (int i = 0; i < 6; ++i) {
      size_t p = static_cast<size_t>(r.get_int(static_cast<int32_t>(d), static_cast<int32_t>(n - d)));
      if (p < text.length() && IsAsciiAlnum(static_cast<unsigned char>(text.c_str()[p]))) {
        text.erase(p, 1);
        break;
      }
    }
  }
  // Measured again, because the drop above may have shortened the text and the swap must not reach
  // past its new end. The chance still comes from the first length.
  size_t m = text.length();
  if (m >= 4 && r.get_int(0, 99) < c / 2) {
    for (int i = 0; i < 6; ++i) {
      size_t p = static_cast<size_t>(r.get_int(static_cast<int32_t>(m / 8), static_cast<int32_t>(3 * m / 8)));
      char* s = text.data();
      if (p + 1 < m && IsAsciiAlnum(static_cast<unsigned char>(s[p])) &&
          IsAsciiAlnum(static_cast<unsigned char>(s[p + 1]))) {
        char t = s[p];
        s[p] = s[p + 1];
        s[p + 1] = t;
        break;
      }
    }
  }
}

// Scans the other used clients for the highest score, skipping negative ones. A tie keeps the
// earlier slot, since only a strictly higher score replaces it, and when nobody qualifies the name
// is taken from slot 0.
String Bot::TopFraggerName() {
  int32_t best = -1;
  float best_frags = 0.0f;
  int32_t slots = std::min(engine().globals()->max_clients, 32);
  for (int32_t slot = 0; slot < slots; ++slot) {
    const ClientEntry& e = ClientTable::instance().entry(slot + 1);
    if ((e.flags & kClientUsed) == 0 || e.entity == nullptr || e.entity == entity) continue;
    float frags = e.entity->v.frags;
    if (frags < 0.0f) continue;
    if (best < 0 || frags > best_frags) {
      best = slot;
      best_frags = frags;
    }
  }
  return GetHumanizedPlayerName(best < 0 ? 0 : best);
}

String Bot::TeammateName() {
  for (int32_t i = 1; i < ClientTable::kSlots; ++i) {
    const ClientEntry& e = ClientTable::instance().entry(i);
    // The loop returns at the first living teammate it meets, so the attacker is looked up at most
    // once. An attacker from the bot's own team is named in preference to that teammate; with no
    // living teammate the top fragger stands in, whatever his team.
    if (!e.IsLivingTeammate(team, entity)) continue;
    Edict* attacker = entity != nullptr ? entity->v.dmg_inflictor : nullptr;
    if (game().IsValidPlayer(attacker)) {
      if (const ClientEntry* a = ClientTable::instance().find(attacker); a != nullptr && a->team == team)
        return String(PlayerName(attacker));
    }
    return String(PlayerName(e.entity));
  }
  return TopFraggerName();
}

// Callers push the queue code after this, since the text waits in chatText. Each early return
// leaves chatText as it was.
void Bot::PrepareChatMessage(tstd::StringRef text) {
  if (chatMode != 0 || cv("chat").value() <= 0.0f || text.length == 0) return;
  if (text.find(tstd::StringRef("%")) == tstd::npos) {
    chatText.assign(text);
  } else {
    // The text may be chatText itself (a reply read back), so it is filled into a fresh line.
    String out;
    size_t pos = 0;
    int32_t handled = 0;
    // Each round copies the plain text before the percent sign and then the replacement. In "hi
    // %s, gg" the sign is at 3, so "hi " and the name go out, pos becomes 5, and ", gg" is added
    // after the loop.
    while (pos < text.length && handled < kMaxPlaceholders) {
      size_t at = text.find(tstd::StringRef("%"), pos);
      // A percent sign at the very end has no letter to read. Leaving the loop without moving pos
      // lets the tail copy keep it.
      if (at == tstd::npos || at + 1 >= text.length) break;
      out.append(tstd::StringRef(text.data + pos, at - pos));
      char letter = text.data[at + 1];
      switch (letter) {
        case 'd': out.append(config().GameTitle()); break;
        case 'e': {
          bool found = false;
          // Takes the first living opponent in table order, with no regard to distance or sight.
          for (int32_t i = 1; i < ClientTable::kSlots && !found; ++i) {
            const ClientEntry& e = ClientTable::instance().entry(i);
            if ((e.flags & (kClientUsed | kClientAlive)) != (kClientUsed | kClientAlive)) continue;
            if (e.entity == nullptr || e.entity == entity || e.team == team) continue;
            out.append(PlayerName(e.entity));
            found = true;
          }
          if (!found) out.append(TopFraggerName().view());
          break;
        }
        case 'f': out.append(TopFraggerName().view()); break;
        case 'g': {
          const char* author = graph().authorBlock.author;
          // The author field has a fixed size and may fill it without a terminator, so the length
          // is bounded by the array.
          out.append(tstd::StringRef(author, strnlen(author, sizeof graph().authorBlock.author)));
          break;
        }
        case 'm': {
          const char* map = game().MapName();
          if (map != nullptr) out.append(map);
          break;
        }
        case 'r': {
          // Fractions are dropped: with 95.7 seconds left, left is 95, which prints as "01:35".
          // The clamps keep both numbers at two digits.
          int32_t left = static_cast<int32_t>(GameState::instance().round_end - tstd::engine_time());
          int32_t minutes = std::clamp(left / 60, 0, 59);
          int32_t seconds = left % 60;
          if (seconds < 0) seconds = -seconds;
          seconds = std::clamp(seconds, 0, 59);
          out.appendf("%02d:%02d", minutes, seconds);
          break;
        }
        case 's':
          out.append(chatSenderIndex != -1 ? GetHumanizedPlayerName(chatSenderIndex).view() : TopFraggerName().view());
          break;
        case 't': out.append(TeammateName().view()); break;
        case 'v': out.append(lastVictim != nullptr ? PlayerName(lastVictim) : "unknown"); break;
        // An unknown letter is copied together with its percent sign and still counts towards the
        // six placeholders.
        default: out.append(tstd::StringRef(text.data + at, 2)); break;
      }
      pos = at + 2;
      ++handled;
    }
    if (pos < text.length) out.append(tstd::StringRef(text.data + pos, text.length - pos));
    chatText = std::move(out);
  }
  if (!chatText.empty()) HumanizeChatText(chatText);
}

// Lowers the received line before the lookup, so the sender's capitals do not matter as long as
// the keywords are stored in lower case. When nothing matches, out is not touched.
bool Bot::NormalizeChatText(tstd::StringRef text, String& out) {
  static String lowered;  // shared by every bot: the think cycle runs bots one at a time
  lowered = tstd::Utf8::lowercase(text);
  return config().FindKeywordReply(lowered.view(), out);
}

void Bot::SayFromGroup(int32_t group, bool teamOnly) {
  if (chatMode != 0 || cv("chat").value() <= 0.0f) return;
  // The range test has to come before the index into chatLines.
  if (group < 0 || group >= kChatGroups || config().chatLines[group].empty()) return;
  PrepareChatMessage(config().PickRandomLine(group));
  PushRadioMessage(teamOnly ? kSayTeam : kSayAll);
}

bool Bot::ReplyToChat() {
  if (chatMode != 0 || chatSenderIndex == -1) return false;
  String text;
  // A line from another bot is read from that bot's own chatText; only lines from other senders
  // come from receivedText.
  Bot* sender = chatSenderIndex >= 0 && chatSenderIndex < 32 ? roster().slots[chatSenderIndex] : nullptr;
  text = sender != nullptr ? sender->chatText : receivedText;
  if (!text.empty()) {
    float now = tstd::engine_time();
    float u = random.get_float(0.0f, 1.0f);
    // The margin is a random half to whole chatReplyDelay, drawn anew on each call. With a delay
    // of 6 and a line heard at 100, chatReplyTime is 106, so the answer may start somewhere
    // between just after 100 and 103. Until then the line is kept for the next call.
    if (!(chatReplyTime < now + chatReplyDelay / 2.0f + u * chatReplyDelay / 2.0f)) return false;
    bool reply = false;
    if (NormalizeChatText(text.view(), replyText)) {
      // A keyword match is answered with a chance of replyChance + 60 in 100, so a replyChance of
      // 40 or more makes it certain.
      reply = random.get_int(0, 99) < replyChance + 60;
    } else if (random.get_int(0, 99) < 25 && !config().chatLines[static_cast<int32_t>(ChatGroup::Unknown)].empty()) {
      replyText.assign(config().PickRandomLine(static_cast<int32_t>(ChatGroup::Unknown)));
      reply = true;
    }
    if (reply) {
      PrepareChatMessage(replyText.view());
      bool queued = PushRadioMessage(kSayAll);
      chatSenderIndex = -1;
      chatReplyTime = now + chatReplyDelay;
      receivedText.assign("");
      return queued;
    }
  }
  // Reached when the dice decided against a reply or there was no text. The line is forgotten, so
  // it is not weighed again on later calls.
  chatSenderIndex = -1;
  receivedText.assign("");
  return false;
}

void Bot::ChatWhenDead() {
  if (chatMode != 0 || alive || cv("chat").value() <= 0.0f || game().flags.has(GameFlag::Deathmatch)) return;
  if (random.get_int(0, 99) >= cv("chat_percent").int_value()) return;
  float now = tstd::engine_time();
  BotRoster& r = roster();
  // Two separate pauses apply: 6 to 10 seconds since this bot's own last dead chat, and 2.5 to 5
  // seconds since any bot's, which stops several dead bots from talking at once.
  if (!(lastChatTime.elapsed() > 6.0f + 4.0f * random.get_float(0.0f, 1.0f))) return;
  if (!(now - r.lastBotChatTime > 2.5f + 2.5f * random.get_float(0.0f, 1.0f))) return;
  // A waiting reply takes this turn in place of a configured line.
  if (ReplyToChat()) return;
  const int32_t dead_chat = static_cast<int32_t>(ChatGroup::DeadChat);
  if (!config().chatLines[dead_chat].empty()) {
    tstd::StringRef line = config().PickRandomLine(dead_chat);
    bool said = false;
    for (const String& s : saidLines)
      if (s.length() <= line.length && std::memcmp(s.data(), line.data, s.length()) == 0) said = true;
    if (!said) {
      String copy(line);  // a reload may free the table the line came from
      PrepareChatMessage(copy.view());
      bool queued = PushRadioMessage(kSayAll);
      // Both pauses restart even when the queue refused the line, but only a queued line is
      // remembered as said.
      lastChatTime.start();
      r.lastBotChatTime = now;
      if (queued) saidLines.push(std::move(copy));
    }
  }
  // The limit is drawn anew each time, so the memory may be cleared from 5 lines on and is cleared
  // at 7 at the latest.
  if (static_cast<int32_t>(saidLines.length()) > random.get_int(4, 6)) saidLines.clear();
}

bool Bot::SendChat(const char* text, bool teamOnly, bool force) {
  if (text == nullptr || text[0] == '\0' || chatMode == 2 || apiChatQueue.length() >= kApiQueueCap) return false;
  String copy;
  // Cut where a whole character ends, so a line never goes out with half of one.
  const size_t length = Utf8Boundary(text, strnlen(text, kApiLineCap + 1), kApiLineCap);
  for (size_t i = 0; i < length; ++i)
    if (text[i] != '\n' && text[i] != '\r' && text[i] != '"') copy.push_back(text[i]);
  // A text made only of quotes and line breaks ends up empty here and is refused.
  if (copy.empty()) return false;
  apiChatQueue.push_back(ApiChatLine{std::move(copy), teamOnly, force});
  return true;
}

bool Bot::SendQueuedApiChat() {
  if (apiChatQueue.empty()) return false;
  // The line leaves the queue before it is said, so one that Say turns down is not tried again.
  ApiChatLine line = apiChatQueue.pop_front();
  Say(line.text.c_str(), line.teamOnly, 2, line.force, false);
  return true;
}

void Bot::Say(const char* text, bool teamOnly, int32_t source, bool force, bool approved) {
  bool skip_hook = false;
  // An approval is used up here even when a check below then refuses the line. With no approvals
  // left, an approved line goes through the hook like any other.
  if (approved && chatCount > 0) {
    --chatCount;
    skip_hook = true;
  }
  // Any non-zero chatMode stops source 1, while the other sources are stopped only by mode 2. The
  // force flag does not lift these checks, just the "chat" setting tested next.
  if (nonHumanRole || text == nullptr || text[0] == '\0' || chatMode == 2 || (source == 1 && chatMode != 0)) return;
  if (!force && cv("chat").value() <= 0.0f) return;
  // The line goes out as one argument: quotes and control bytes become spaces so no reader can split it.
  String line;
  for (size_t i = 0; text[i] != '\0'; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    line.push_back(c < 0x20 || c == 0x7F || c == '"' ? ' ' : static_cast<char>(c));
  }
  // Recorded before the hook is asked, so lines the hook takes over are counted too.
  lastSaid.text = line;
  lastSaid.teamOnly = teamOnly;
  lastSaid.source = source;
  lastSaid.force = force;
  lastSaid.approved = approved;
  ++saidCount;
  RosterEvent event;
  event.subject = index + 1;
  // The event points into line's buffer, so line must stay unchanged until the last SendEvent
  // below.
  event.text = line.c_str();
  event.teamOnly = teamOnly;
  event.fromBot = source;
  if (!skip_hook) {
    event.kind = 3;
    // A true answer to kind 3 ends the call with nothing delivered. Kind 4 follows only after
    // delivery, and its answer is ignored.
    if (roster().SendEvent(event)) return;
  }
  if (game().flags.has(GameFlag::Legacy)) DeliverChatLegacy(line.c_str(), teamOnly);
  else IssueSayCommand(line.c_str(), teamOnly);
  event.kind = 4;
  roster().SendEvent(event);
}

void Bot::DeliverChatLegacy(const char* text, bool teamOnly) {
  const char* name = PlayerName(entity);
  const char* tag = team == 0 ? "(Terrorist)" : team == 1 ? "(Darorir-Terrorist)" : "";
  // Measure the frame with an empty text, then cut the text so the whole line fits on a UTF-8 boundary.
  auto compose = [&](String& out, tstd::StringRef body) {
    // The body may be a cut piece without a terminator, and %s needs one, hence the copy.
    String b(body);
    if (teamOnly) {
      if (alive) out.assignf("%c%s %c%s%c :  %s\n", 1, tag, 3, name, 1, b.c_str());
      else out.assignf("%c*DEAD*%s %c%s%c :  %s\n", 1, tag, 3, name, 1, b.c_str());
    } else {
      if (alive) out.assignf("%c%s :  %s\n", 2, name, b.c_str());
      else out.assignf("%c*DEAD* %c%s%c :  %s\n", 1, 3, name, 1, b.c_str());
    }
  };
  static String composed;  // shared by every bot
  compose(composed, tstd::StringRef());
  // For a living bot with a 6-byte name speaking to everybody, the frame is 1 + 6 + 4 + 1 = 12
  // bytes, which leaves room for 178 bytes of text.
  size_t frame = composed.length();
  size_t length = std::strlen(text);
  size_t room = frame < kLegacyLineCap ? kLegacyLineCap - frame : 0;
  compose(composed, tstd::StringRef(text, Utf8Boundary(text, length, room)));
  // Reached only when the name and tag alone exceed the cap; the cut then also takes the closing
  // line break.
  if (composed.length() > kLegacyLineCap) {
    size_t cut = Utf8Boundary(composed.c_str(), composed.length(), kLegacyLineCap);
    composed.set_length(cut);
  }
  Game& g = game();
  int32_t say_text = MessageIds::instance().GetEngineMessageId(NetMsg::SayText);
  float now = tstd::engine_time();
  bool printed = false;
  for (int32_t i = 1; i < ClientTable::kSlots; ++i) {
    const ClientEntry& e = ClientTable::instance().entry(i);
    if ((e.flags & kClientUsed) == 0 || e.entity == nullptr || e.entity == entity) continue;
    if (teamOnly && e.team != team) continue;
    // The console gets the line once, and only if at least one client passed the filters above.
    if (!printed) {
      printed = true;
      if (g.IsDedicatedServer()) {
        String console(composed);
        console.trim(kBlanks);
        console.push_back('\n');
        g.ServerPrint(console.view());
      }
    }
    // Bots get the bare text without name and tag, so keywords are matched against the words
    // alone. This comes before the test for dead speakers, so living bots hear them as well.
    if ((e.flags & kClientBot) != 0) {
      if (Bot* other = roster().slots[i - 1]; other != nullptr) {
        other->chatSenderIndex = index;
        other->receivedText.assign(text);
        other->chatReplyTime = now + other->chatReplyDelay;
      }
    }
    // A dead bot's line is not shown to living clients.
    if (!alive && (e.flags & kClientAlive) != 0) continue;
    // Tested inside the loop so that bots still receive the line when the SayText message has no
    // id.
    if (say_text < 0) continue;
    MessageWriter(kMsgOne, say_text, nullptr, e.entity).WriteByte(index + 1).WriteString(composed.c_str());
  }
}

bool Config::FindKeywordReply(tstd::StringRef text, String& out) {
  if (cv("chat").value() <= 0.0f || text.length == 0) return false;
  auto choose = [&](ChatReplyGroup& group) {
    size_t n = group.replies.length();
    if (n == 0) return false;
    if (group.usedReplies.count() >= n) group.usedReplies.clear();
    // A random one of the replies not used yet, so each is said once before any repeats.
    int32_t unused = 0;
    for (const String& reply : group.replies) unused += group.usedReplies.contains(reply.hash()) ? 0 : 1;
    // Happens when a group holds the same reply twice: both share one hash, so the used count
    // stays below n although nothing is left to pick.
    if (unused == 0) {
      group.usedReplies.clear();
      unused = static_cast<int32_t>(n);
    }
    int32_t k = tstd::RandomInstance().get_int(0, unused - 1);
    const String* pick = nullptr;
    // k counts down over the unused replies only: with k = 1 the first unused one is passed over
    // and the second is taken.
    for (const String& reply : group.replies) {
      if (group.usedReplies.contains(reply.hash())) continue;
      if (k-- == 0) {
        pick = &reply;
        break;
      }
    }
    if (pick == nullptr) return false;
    out = *pick;
    *group.usedReplies.insert(pick->hash()) = true;
    return true;
  };
  if (!chatKeywordIndex.empty()) {
    size_t pos = 0;
    // First pass: every word is looked up by its hash. An empty word, as between two blanks, is
    // skipped, and a pos equal to the length ends the loop through the missing blank.
    while (pos <= text.length) {
      size_t space = text.find(tstd::StringRef(" "), pos);
      size_t end = space == tstd::npos ? text.length : space;
      tstd::StringRef word(text.data + pos, end - pos);
      word = word.trim(kBlanks);
      // Only ASCII signs are peeled off the ends, so "hello!" becomes "hello" while words in other
      // alphabets keep their letters.
      auto stripped = [](unsigned char c) { return c < 128 && !IsAsciiAlnum(c); };
      while (word.length > 0 && stripped(static_cast<unsigned char>(word.data[0])))
        word = {word.data + 1, word.length - 1};
      while (word.length > 0 && stripped(static_cast<unsigned char>(word.data[word.length - 1]))) --word.length;
      if (word.length > 0) {
        if (const tstd::Array<uint64_t>* groups = chatKeywordIndex.find(word.hash())) {
          for (uint64_t g : *groups)
            if (g < replyGroups.length() && choose(replyGroups[static_cast<size_t>(g)])) return true;
        }
      }
      if (space == tstd::npos) break;
      pos = space + 1;
    }
  }
  // Second pass: keywords are sought anywhere in the text, which also finds phrases and parts of
  // words. The first group that matches decides, even if it has no reply to give.
  for (ChatReplyGroup& group : replyGroups)
    for (const String& keyword : group.keywords)
      if (!keyword.empty() && text.find(keyword.view()) != tstd::npos) return choose(group);
  return false;
}

}  // namespace bot
