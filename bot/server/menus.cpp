// The menus: their records and texts, the pages of the bot-removal menu, and the commands that open menus.
#include <cstring>

#include "behaviour/message_dispatch.h"
#include "behaviour/roster.h"
#include "console/config.h"
#include "console/control.h"
#include "engine/client_table.h"
#include "engine/convar.h"
#include "engine/engine.h"
#include "engine/game.h"
#include "engine/message_writer.h"
#include "graph/graph.h"
#include "server/console_commands.h"

namespace bot {

namespace {

// Keys 1 to 7 pick a bot, leaving 8 and 9 for turning pages. BotRemovalMenuKey uses the same 7 as
// a plain number, so both must change together.
constexpr int32_t kBotsPerPage = 7;
constexpr int32_t kKeyZeroAndNine = 0x600;  // the exit key (0) and key 10's bit, always offered

// A menu record's handler for a menu key of the front end (the one Control object is a ConsoleCommands).
template <int32_t (ConsoleCommands::*Handler)(int32_t)>
int32_t K(Control& c, int32_t key) {
  // The member function is a template argument, so every handler gets a plain function of its own
  // that fits MenuSpec's pointer. The cast is not checked at run time.
  return (static_cast<ConsoleCommands&>(c).*Handler)(key);
}

struct MenuSpec {
  int32_t id;
  // Bit n - 1 allows key n, and bit 9 allows the 0 key: 0x20F is keys 1 to 4 and 0, 0x23F is keys
  // 1 to 6 and 0. A new entry in a text needs its bit here and its case in the handler.
  int32_t keys;
  MenuHandler handler;
  const char* text;
};

// In the order of their ids' search.
const MenuSpec kMenus[] = {
    {MainMenu, 0x20F, K<&ConsoleCommands::MainMenuKey>,
     "\\yMain Menu\\w\n\n1. Control bots\n2. Features\n\n3. Fill server\n4. End round\n\n0. Exit"},
    {FeaturesMenu, 0x23F, K<&ConsoleCommands::FeaturesMenuKey>,
     "\\yBots Features\\w\n\n1. Weapon mode menu\n2. Graph editor\n3. Select personality\n\n4. Toggle debug "
     "mode\n5. Command menu\n\n6. Fun mode menu\n\n0. Exit"},
    {ControlMenu, 0x21F, K<&ConsoleCommands::ControlMenuKey>,
     "\\yBots Control Menu\\w\n\n1. Quick add bot\n2. Add specific bot\n\n3. Remove random bot\n4. Remove all "
     "bots\n\n5. Bot removal menu\n\n0. Exit"},
    {WeaponModeMenu, 0x27F, K<&ConsoleCommands::WeaponModeMenuKey>,
     "\\yBots Weapon Mode\\w\n\n1. Knives only\n2. Pistols only\n3. Shotguns only\n4. Machine guns only\n5. Rifles "
     "only\n6. Sniper weapons only\n7. All weapons\n\n0. Exit"},
    {FunModeMenu, 0x27F, K<&ConsoleCommands::FunModeMenuKey>,
     "\\yBots Fun Mode\\w\n\n1. Im sober\n2. Tron is back\n3. It's new year\n4. Im haunted\n5. It's too dark\n6. "
     "Stoned again\n7. Im on mars\n\n0. Exit"},
    {PersonalityMenu, 0x20F, K<&ConsoleCommands::PersonalityMenuKey>,
     "\\yBots Personality\\w\n\n1. Random\n2. Normal\n3. Aggressive\n4. Careful\n\n0. Exit"},
    {DifficultyMenu, 0x21F, K<&ConsoleCommands::DifficultyMenuKey>,
     "\\yBots Difficulty Level\\w\n\n1. Newbie\n2. Average\n3. Normal\n4. Professional\n5. Godlike\n\n0. Exit"},
    {TeamMenu, 0x21F, K<&ConsoleCommands::TeamMenuKey>,
     "\\ySelect a Team\\w\n\n1. Terrorist Force\n2. Darorir-Terrorist Force\n\n5. Auto-select\n\n0. Exit"},
    {TerroristAppearanceMenu, 0x21F, K<&ConsoleCommands::AppearanceMenuKey>,
     "\\ySelect an Appearance\\w\n\n1. Phoenix Connexion\n2. L337 Krew\n3. Arctic Avengers\n4. Guerilla "
     "Warfare\n\n5. Auto-select\n\n0. Exit"},
    {CTAppearanceMenu, 0x21F, K<&ConsoleCommands::AppearanceMenuKey>,
     "\\ySelect an Appearance\\w\n\n1. Seal Team 6 (DEVGRU)\n2. German GSG-9\n3. UK SAS\n4. French GIGN\n\n5. "
     "Auto-select\n\n0. Exit"},
    {TerroristAppearanceHalvornMenu, 0x23F, K<&ConsoleCommands::AppearanceMenuKey>,
     "\\ySelect an Appearance\\w\n\n1. Phoenix Connexion\n2. L337 Krew\n3. Arctic Avengers\n4. Guerilla Warfare\n5. "
     "Midwest Militia\n\n6. Auto-select\n\n0. Exit"},
    {CTAppearanceHalvornMenu, 0x23F, K<&ConsoleCommands::AppearanceMenuKey>,
     "\\ySelect an Appearance\\w\n\n1. Seal Team 6 (DEVGRU)\n2. German GSG-9\n3. UK SAS\n4. French GIGN\n5. Russian "
     "Spetsnaz\n\n6. Auto-select\n\n0. Exit"},
    {CommandMenu, 0x20F, K<&ConsoleCommands::CommandMenuKey>,
     "\\yBot Command Menu\\w\n\n1. Make double jump\n2. Finish double jump\n\n3. Drop the C4 bomb\n4. Drop the "
     "weapon\n\n0. Exit"},
    {GraphPage1Menu, 0x3FF, K<&ConsoleCommands::GraphPage1MenuKey>,
     "\\yGraph Editor (Page 1)\\w\n\n1. Show/Hide nodes\n2. Cache node\n3. Create path\n4. Delete path\n5. Add "
     "node\n6. Delete node\n7. Set autopath distance\n8. Set radius\n\n9. Next...\n\n0. Exit"},
    {GraphPage2Menu, 0x3FF, K<&ConsoleCommands::GraphPage2MenuKey>,
     "\\yGraph Editor (Page 2)\\w\n\n1. Debug goal\n2. Auto node placement on/off\n3. Set flags\n4. Save graph\n5. "
     "Save without checking\n6. Load graph\n7. Check graph\n8. Noclip cheat on/off\n\n9. Previous...\n\n0. Exit"},
    {NodeRadiusMenu, 0x3FF, K<&ConsoleCommands::NodeRadiusMenuKey>,
     "\\yNode Radius\\w\n\n1. 0 units\n2. 8 units\n3. 16 units\n4. 32 units\n5. 48 units\n6. 64 units\n7. 80 "
     "units\n8. 96 units\n9. 128 units\n\n0. Exit"},
    {NodeTypeMenu, 0x3FF, K<&ConsoleCommands::NodeTypeMenuKey>,
     "\\yNode Type\\w\n\n1. Normal\n\\r2. Terrorist important\n3. Darorir-Terrorist important\n\\w4. Block with "
     "hostage / Ladder\n\\y5. Rescue zone\n\\w6. Camping\n7. Camp end\n\\r8. Map goal\n\\w9. Jump\n\n0. Exit"},
    {DebugGoalMenu, 0x207, K<&ConsoleCommands::DebugGoalMenuKey>,
     "\\yDebug Goal\\w\n\n1. Debug nearest node\n2. Debug facing node\n3. Stop debugging\n\n0. Exit"},
    {NodeFlagsMenu, 0x3FF, K<&ConsoleCommands::NodeFlagsMenuKey>,
     "\\yToggle Node Flags\\w\n\n1. Block with hostage\n2. Terrorists specific\n3. CTs specific\n4. Use elevator\n5. "
     "Sniper point (\\yfor camp points only!\\w)\n6. Map goal\n7. Rescue zone\n8. Crouch down\n9. Camp point\n\n0. "
     "Exit"},
    {CampDirectionsMenu, 0x203, K<&ConsoleCommands::CampDirectionsMenuKey>,
     "\\ySet Camp Point Directions\\w\n\n1. Camp start\n2. Camp end\n\n0. Exit"},
    {AutoPathMenu, 0x27F, K<&ConsoleCommands::AutoPathMenuKey>,
     "\\yAutoPath Distance\\w\n\n1. 0 units\n2. 100 units\n3. 130 units\n4. 160 units\n5. 190 units\n6. 220 "
     "units\n7. 250 units (default)\n\n0. Exit"},
    {CreatePathMenu, 0x20F, K<&ConsoleCommands::CreatePathMenuKey>,
     "\\yCreate Path (Choose Direction)\\w\n\n1. Outgoing path\n2. Incoming path\n3. Bidirectional (both ways)\n4. "
     "Jumping path\n\n0. Exit"},
    {BotRemovalMenu, 0, K<&ConsoleCommands::BotRemovalMenuKey>, ""},
};

// The playing bots in client-slot order, as the removal pages list them.
int32_t ListPlayingBots(Bot* out[32]) {
  int32_t count = 0;
  for (Bot* b : roster().slots) {
    // Empty slots, bots without an entity and dormant ones are passed over, so positions have no
    // gaps: bots in slots 2 and 5 become positions 0 and 1. BotRemovalMenuKey repeats this filter
    // to find the bot behind a key.
    if (b == nullptr || b->entity == nullptr || (b->entity->v.flags & kFlagDormant) != 0) continue;
    out[count++] = b;
  }
  return count;
}

}  // namespace

void ConsoleCommands::BuildMenus() {
  // Emptied first, so that building a second time does not leave two records with the same id. The
  // bot-removal record starts with no keys and no text; ShowKickMenu writes both each time it
  // opens the page.
  menus.clear();
  for (const MenuSpec& spec : kMenus) {
    MenuRecord record;
    record.id = spec.id;
    record.keys = spec.keys;
    record.text.assign(spec.text);
    record.handler = spec.handler;
    menus.push(std::move(record));
  }
}

// Builds one page of the bot-removal menu together with the mask of its valid keys, puts both into
// the menu's record and shows it. The page is kept per client, since BotRemovalMenuKey needs it to
// know which bots keys 1 to 7 stand for.
void ConsoleCommands::ShowKickMenu(int32_t requested) {
  // Prepared first: this page's text is built translated and must not be coloured a second time.
  PrepareMenuTexts();
  const int32_t slot = ClientSlot(commandingClient);
  Bot* listed[32];
  const int32_t bots = ListPlayingBots(listed);
  // With nobody to remove, the control menu opens instead. The stored 0 is read as page 1 by the
  // key handler.
  if (bots == 0) {
    kickMenuPage[slot] = 0;
    ShowMenu(ControlMenu);
    return;
  }
  // Rounds up: 7 bots give (7 + 6) / 7 = 1 page, 8 give 2 and 15 give 3.
  const int32_t pages = (bots + kBotsPerPage - 1) / kBotsPerPage;
  // Callers may ask for a page that no longer exists: page 3 of 2 shows page 2, and anything below
  // 1 shows page 1.
  const int32_t page = requested < 1 ? 1 : requested > pages ? pages : requested;
  kickMenuPage[slot] = page;
  String text;
  text.assignf("\\y%s (%d/%d):\\w\n\n", config().Translate("Bot Removal Menu"), page, pages);
  int32_t keys = kKeyZeroAndNine;
  // One past the last position on this page. With 10 bots, page 2 runs from position 7 up to but
  // not including 10.
  const int32_t last = page * kBotsPerPage < bots ? page * kBotsPerPage : bots;
  for (int32_t position = (page - 1) * kBotsPerPage; position < last; ++position) {
    const int32_t number = position - (page - 1) * kBotsPerPage + 1;
    Bot* b = listed[position];
    // A bot that its own roster slot does not point back to gets no line and no key. The numbers
    // come from the position, so the bots after it keep theirs and still match the key handler's
    // arithmetic.
    if (b->index < 0 || b->index >= 32 || roster().slots[b->index] != b) continue;
    const char* name = b->entity != nullptr ? game().NetName(b->entity) : "";
    text.appendf("\\r%1.1d. \\w%s%s\n", number, name, b->team == 1 ? " \\y(CT)\\w" : " \\r(T)\\w");
    // Bot number 3 sets bit 2 (0x4). A page with three bots and no neighbours ends up with 0x600 |
    // 0x7 = 0x607.
    keys |= 1 << (number - 1);
  }
  text.append("\n", 1);
  // Key 8 is offered only if a later page exists, and key 9 below only if an earlier one does.
  // Text and bit are added together, so the page shows no paging key that the mask refuses.
  if (page < pages) {
    text.appendf("\\r8. \\w%s...\n", config().Translate("More"));
    keys |= 0x80;
  }
  if (page > 1) {
    text.appendf("\\r9. \\w%s\n", config().Translate("Back"));
    keys |= 0x100;
  }
  text.appendf("\n\\r0. \\w%s", config().Translate("Exit"));
  CloseMenu();
  // All clients share this one record, so it is rewritten just before every showing. Keys and text
  // must both be in place before ShowMenu is called.
  if (MenuRecord* menu = FindMenu(BotRemovalMenu)) {
    menu->keys = keys;
    menu->text = std::move(text);
  }
  ShowMenu(BotRemovalMenu);
}

// Opens the main menu, or the command menu if the second argument is "cmd" and the client is alive
// and not flying in noclip. A dead client that asks for "cmd" gets the main menu without a
// message.
CommandResult ConsoleCommands::MenuCommand() {
  CloseMenu();
  Game& g = game();
  Edict* client = commandingClient;
  // The validity test has to come first: the && chain stops there and does not read the fields of
  // an invalid client.
  const bool living = g.IsValidEntity(client) && client->v.deadflag == 0 && client->v.health > 0.0f &&
                      client->v.movetype != kMoveNoClip;
  ShowMenu(Argument(2).equals("cmd") && living ? CommandMenu : MainMenu);
  return CommandResult::Handled;
}

CommandResult ConsoleCommands::GraphMenuCommand() {
  // An editor must already be set here, whereas key 2 of the features menu makes the commanding
  // client the editor if there is none.
  if (graph().editor == nullptr) PrintReply("Unable to open graph editor without setting the editor player.");
  else ShowMenu(GraphPage1Menu);
  return CommandResult::Handled;
}

}  // namespace bot
