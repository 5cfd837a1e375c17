// Showing and closing menus, routing a client's key to the open menu's handler, and the spawn points shown while the
// graph is edited.
#include <cstring>

#include "console/config.h"
#include "console/control.h"
#include "engine/client_table.h"
#include "engine/convar.h"
#include "engine/engine.h"
#include "engine/game.h"
#include "engine/message_ids.h"
#include "engine/message_writer.h"

namespace bot {

namespace {

constexpr size_t kMenuChunk = 140;  // bytes of text in one ShowMenu message

void SendShowMenu(Edict* client, int32_t keys, int32_t time, int32_t more, const char* text) {
  const int32_t id = MessageIds::instance().GetEngineMessageId(NetMsg::ShowMenu);
  MessageWriter(kMsgOne, id, nullptr, client).WriteShort(keys).WriteChar(time).WriteByte(more).WriteString(text);
}

}  // namespace

// Slot 0 stands for no slot: an index below 1 or beyond the client table ends up there, and the
// callers test for it before they touch the table.
int32_t Control::ClientSlot(const Edict* client) {
  const int32_t index = game().EntityIndex(client);
  return index >= 1 && index < ClientTable::kSlots ? index : 0;
}

MenuRecord* Control::FindMenu(int32_t id) {
  for (MenuRecord& m : menus)
    if (m.id == id) return &m;
  return nullptr;
}

// Rewrites the menu texts in place, once. A second pass would look up text that is already
// translated and wrap the digits inside the existing colour codes again.
void Control::PrepareMenuTexts() {
  if (menuTextsPrepared) return;
  // With this flag set, Translate returns its input, and the English text would then be fixed in
  // the menus for good.
  skipTranslation = false;
  const bool legacy = game().flags.has(GameFlag::Legacy);
  for (MenuRecord& m : menus) {
    if (m.text.empty()) continue;
    // The lookup comes before the colouring, because the letters 'r' and 'w' of the colour codes
    // count towards the translation key and would change it.
    String text(config().Translate(m.text.c_str()));
    if (!legacy) {
      for (int32_t d = 0; d <= 9; ++d) {
        char plain[16], coloured[24];
        // For d = 1 this turns "1." into "\r1.\w", which colours the key number and switches back
        // to white after it.
        std::snprintf(plain, sizeof plain, "%d.", d);
        std::snprintf(coloured, sizeof coloured, "\\r%d.\\w", d);
        text.replace(plain, coloured);
      }
    }
    m.text = std::move(text);
  }
  menuTextsPrepared = true;
}

void Control::ShowMenu(int32_t id) {
  PrepareMenuTexts();
  Game& g = game();
  Edict* client = commandingClient;
  MenuRecord* menu = FindMenu(id);
  if (!g.IsValidPlayer(client) || menu == nullptr) return;
  const bool textless =
      g.flags.has_any(static_cast<uint32_t>(GameFlag::Fornax3D) | static_cast<uint32_t>(GameFlag::Mobile)) &&
      !(cv("display_menu_text").value() > 0.0f);
  const String& text = menu->text;
  if (textless) {
    SendShowMenu(client, menu->keys, -1, 0, " ");
  } else if (text.length() <= kMenuChunk) {
    SendShowMenu(client, menu->keys, -1, 0, text.c_str());
  } else {
    // A text of 300 bytes goes out as pieces of 140, 140 and 20. The first two carry the flag 1
    // for more to come, the last carries 0. The cut is by bytes, and every piece repeats the same
    // keys.
    for (size_t at = 0; at < text.length(); at += kMenuChunk) {
      const size_t n = text.length() - at < kMenuChunk ? text.length() - at : kMenuChunk;
      char chunk[kMenuChunk + 1];
      std::memcpy(chunk, text.c_str() + at, n);
      chunk[n] = '\0';
      SendShowMenu(client, menu->keys, -1, at + n < text.length() ? 1 : 0, chunk);
    }
  }
  // HandleMenuSelection finds the handler through this id, and CloseMenuOf uses it to tell whether
  // there is anything to close.
  if (const int32_t slot = ClientSlot(client); slot != 0) ClientTable::instance().entry(slot).menu = id;
  if (engine().has<EngineSlot::EngineClientCommand>())
    engine().call<EngineSlot::EngineClientCommand>(client, "speak \"player/geiger1\"\n");
}

void Control::CloseMenuOf(Edict* client) {
  const int32_t slot = ClientSlot(client);
  if (!game().IsValidPlayer(client) || slot == 0) return;
  ClientEntry& entry = ClientTable::instance().entry(slot);
  // With no menu on record nothing is sent, so closing twice costs the client no extra message.
  if (entry.menu == 0) return;
  // No keys and an empty text replace the menu on the client's screen.
  SendShowMenu(client, 0, 0, 0, "");
  entry.menu = 0;
}

// True means that the handler ran and returned 0. Any other outcome gives false, including a
// client without a slot or without an open menu.
bool Control::HandleMenuSelection() {
  Game& g = game();
  if (!g.IsValidPlayer(commandingClient) || g.argument_count != 0) return false;
  if (!Argument(0).equals("menuselect") || Argument(1).empty()) return false;
  const int32_t slot = ClientSlot(commandingClient);
  if (slot == 0) return false;
  // An id of 0 means no menu is open, so it is not looked up among the records.
  const int32_t open = ClientTable::instance().entry(slot).menu;
  MenuRecord* menu = open != 0 ? FindMenu(open) : nullptr;
  if (menu == nullptr || menu->handler == nullptr) return false;
  // A menu runs bot commands: it answers only while its client may still give them.
  if (!HasAccess()) {
    CloseMenu();
    return false;
  }
  return menu->handler(*this, ArgumentInt(1)) == 0;
}

void Control::EnableDrawModels(bool show) {
  Game& g = game();
  if (show) g.SetPlayerStartDrawModels();
  for (const char* spawn : {"info_player_start", "info_player_deathmatch", "info_vip_start"}) {
    g.SearchEntitiesByClass(spawn, [show](Edict* e) {
      // The other effect bits of the entity stay as they are, because just the no-draw bit is
      // cleared or set.
      if (show) e->v.effects &= ~kEffectNoDraw;
      else e->v.effects |= kEffectNoDraw;
      // Continuing makes the search visit each spawn point of the class instead of stopping at the
      // first.
      return EntitySearchResult::Continue;
    });
  }
}

}  // namespace bot
