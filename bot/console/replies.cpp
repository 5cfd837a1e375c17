// Replies: one way to answer a person, routed to the commanding client, the server console or the queue.
#include <cstring>

#include "console/config.h"
#include "console/control.h"
#include "engine/game.h"

namespace bot {

namespace {

// Replies this short also show in the centre of the client's screen.
constexpr size_t kShortReply = 96;
constexpr float kReplyInterval = 0.05f;

}  // namespace

bool Control::LegacyGame() { return game().flags.has(GameFlag::Legacy); }

const char* Control::TranslateReply(const char* format) const {
  if (format == nullptr) return "";
  return skipTranslation ? format : config().Translate(format);
}

void Control::PrintToClient(int32_t mode, Edict* client, const char* text) {
  game().ClientPrint(mode == 1, client, StringRef(text));
}

void Control::RouteReply(char* text, size_t length) {
  // The rotating buffers hold 2048 bytes and a terminator, so a text below 2047 bytes has room for its newline.
  if (length < tstd::Strings::kFormatLimit - 1) {
    text[length] = '\n';
    text[length + 1] = '\0';
  }
  bool client = game().IsValidEntity(commandingClient);
  if (queueReplies) {
    QueueReply(client ? kReplyToClient : kReplyToServer, text, client ? commandingClient : nullptr);
    return;
  }
  if (!client) {
    game().ServerPrint(StringRef(text));
    return;
  }
  if (length <= kShortReply && !fromConsole) PrintToClient(0, commandingClient, text);
  PrintToClient(1, commandingClient, text);
}

void Control::QueueReply(int32_t kind, const char* text, Edict* client) {
  if (replies.capacity() == 0) replies.reserve(8);
  ReplyRecord r;
  r.kind = kind;
  r.text.assign(text != nullptr ? text : "");
  r.client = kind == kReplyToClient ? client : nullptr;
  replies.push_back(std::move(r));
}

void Control::FlushReplies() {
  if (!replyDeadline.passed() || replies.empty()) return;
  ReplyRecord r = replies.pop_front();
  if (r.kind == kReplyToClient) {
    if (game().IsValidEntity(r.client)) PrintToClient(1, r.client, r.text.c_str());
  } else {
    game().ServerPrint(r.text.view());
  }
  // A dropped reply keeps the pace too.
  replyDeadline.set(kReplyInterval);
}

}  // namespace bot
