// What each key of the 23 menus does: bot adding and removal flows, features, bot commands and the graph editor.
#include <cmath>

#include "behaviour/roster.h"
#include "console/control.h"
#include "console/utility.h"
#include "engine/convar.h"
#include "engine/engine.h"
#include "engine/game.h"
#include "graph/graph.h"
#include "server/console_commands.h"
#include "server/server.h"

namespace bot {

namespace {

// The 0 key reaches the handlers as 10, so in the menus' key masks it is bit 9 (0x200), after bits
// 0 to 8 for keys 1 to 9.
constexpr int32_t kKeyZero = 10;
constexpr float kEditorRadius = 50.0f;
constexpr float kCommandRadius = 600.0f;
// How far a node's origin goes down when it becomes a crouch node and up again when the flag is
// cleared.
constexpr float kCrouchDrop = 18.0f;

// An engine that lacks this slot leaves the variable as it was, without a message.
void SetGameVariable(const char* name, float value) {
  if (engine().has<EngineSlot::EngineSetVariableValue>())
    engine().call<EngineSlot::EngineSetVariableValue>(name, value);
}

// Sets the bit instead of flipping it, so an editing key can call it whether or not the editor is
// already on; key 1 of the first graph page is the one that flips it.
void EditorOn() { graph().editFlags |= kEditFlagEditor; }

// A menu request to create one bot.
void QueueMenuBot(int32_t appearance, int32_t team, int32_t personality, int32_t difficulty) {
  BotRequest request;
  request.manual = true;
  // Only 0 to 4 counts as a chosen difficulty. Any other value, such as -1, is still copied below
  // but marked as not given.
  request.difficultyGiven = difficulty >= 0 && difficulty <= 4;
  request.model = appearance;
  request.team = team;
  request.personality = personality;
  request.difficulty = difficulty;
  roster().QueueBotCreation(std::move(request));
}

// A direct flag toggle of the menu: one sound each.
void Toggle(Node& n, int32_t flag) {
  // XOR lets the same menu key set the flag and clear it. Callers that test the flag afterwards
  // see the new state.
  n.flags ^= flag;
  graph().BumpGeneration();
  graph().PlayEditorSound(0);
}

}  // namespace

// Opens the submenus and sets menuFillMode, which decides how the shared team and personality
// menus behave later. Keys 5 to 9 have no entry in the text; if one arrives, the menu is shown
// again.
int32_t ConsoleCommands::MainMenuKey(int32_t key) {
  CloseMenu();
  switch (key) {
    case 1:
      // Must be cleared here, or a fill begun earlier would make TeamMenuKey and
      // PersonalityMenuKey fill the server instead of adding one bot.
      menuFillMode = false;
      ShowMenu(ControlMenu);
      break;
    case 2: ShowMenu(FeaturesMenu); break;
    case 3:
      menuFillMode = true;
      ShowMenu(TeamMenu);
      break;
    case 4:
      // The round is ended by a server command only with ReGameLib and while bots_kill_on_endround
      // is not above 0. In the other cases the bots are killed through the roster.
      if (game().flags.has(GameFlag::ReGameLib) && !(cv("bots_kill_on_endround").value() > 0.0f)) {
        if (engine().has<EngineSlot::EngineServerCommand>())
          engine().call<EngineSlot::EngineServerCommand>("endround\n");
      } else {
        roster().KillAll(-1, false);
      }
      break;
    case 5:
    case 6:
    case 7:
    case 8:
    case 9: ShowMenu(MainMenu); break;
    default: break;
  }
  return 0;
}

int32_t ConsoleCommands::FeaturesMenuKey(int32_t key) {
  CloseMenu();
  Graph& g = graph();
  switch (key) {
    case 1: ShowMenu(WeaponModeMenu); break;
    case 2:
      // The first client to come here while no editor is set becomes the editor. Another client
      // then gets the features menu back, because the graph has one editor at a time.
      if (g.editor == nullptr) g.editor = commandingClient;
      ShowMenu(g.editor == commandingClient ? GraphPage1Menu : FeaturesMenu);
      break;
    case 3: ShowMenu(PersonalityMenu); break;
    case 4:
      // XOR with 1 flips the lowest bit: 0 becomes 1 and 1 becomes 0.
      cv("debug").set(static_cast<float>(cv("debug").int_value() ^ 1));
      ShowMenu(FeaturesMenu);
      break;
    case 5:
      if (game().IsAlive(commandingClient)) {
        ShowMenu(CommandMenu);
      } else {
        CloseMenu();
        PrintReply("You're dead, and have no access to this menu");
      }
      break;
    case 6: ShowMenu(FunModeMenu); break;
    default: break;
  }
  return 0;
}

// Keys 1 and 3 show the menu again so that bots can be added or removed one after another. Key 2
// starts the chain difficulty, personality, team, appearance, whose choices wait in the menu
// fields until the bot is queued.
int32_t ConsoleCommands::ControlMenuKey(int32_t key) {
  CloseMenu();
  switch (key) {
    case 1:
      roster().QueueRequest(true);
      ShowMenu(ControlMenu);
      break;
    case 2: ShowMenu(DifficultyMenu); break;
    case 3:
      roster().KickRandom(true, 3);
      ShowMenu(ControlMenu);
      break;
    case 4: roster().RemoveAll(false, true, false); break;
    case 5: ShowKickMenu(1); break;
    default: break;
  }
  return 0;
}

int32_t ConsoleCommands::WeaponModeMenuKey(int32_t key) {
  CloseMenu();
  if (key >= 1 && key <= 7) {
    // The weapon mode is the key itself, 1 to 7, unlike the fun modes, which count from 0.
    roster().SetWeaponMode(key);
    ShowMenu(WeaponModeMenu);
  }
  return 0;
}

int32_t ConsoleCommands::FunModeMenuKey(int32_t key) {
  CloseMenu();
  if (key >= 1 && key <= 7) {
    Server& s = server();
    // Key 1 is mode 0 and key 7 is mode 6; the same number must pick the announcement below.
    s.SetFunMode(key - 1);
    PrintReply(s.FunModeMessage(key - 1).data);
    ShowMenu(FunModeMenu);
  } else if (key != kKeyZero) {
    ShowMenu(FeaturesMenu);
  }
  return 0;
}

// Comes before the personality menu in both flows. A key from 6 to 9 leaves the earlier difficulty
// in place and still moves on; 0 ends the flow.
int32_t ConsoleCommands::DifficultyMenuKey(int32_t key) {
  CloseMenu();
  if (key == kKeyZero) return 0;
  if (key >= 1 && key <= 5) menuDifficulty = key - 1;
  ShowMenu(PersonalityMenu);
  return 0;
}

int32_t ConsoleCommands::PersonalityMenuKey(int32_t key) {
  CloseMenu();
  if (key < 1 || key > 4) return 0;
  // Key 1 (Random) gives -1, and keys 2 to 4 give 0 to 2 for Normal, Aggressive and Careful.
  const int32_t personality = key - 2;
  // Here the two flows part. A fill already has its team and difficulty and can run now, while a
  // single bot still needs the team and appearance menus.
  if (menuFillMode) {
    roster().FillServer(menuFillTeam, personality, menuDifficulty, -1);
  } else {
    menuPersonality = personality;
    ShowMenu(TeamMenu);
  }
  return 0;
}

// Serves two flows. When filling, the team comes first and is kept as the raw key (1, 2 or 5)
// before the difficulty menu opens; when adding one bot, it comes after the personality and leads
// to the appearance menu. Keys 3 and 4 are not in the text and end the flow.
int32_t ConsoleCommands::TeamMenuKey(int32_t key) {
  CloseMenu();
  if (menuFillMode) {
    // Filling one chosen side makes the teams uneven, which these two game variables would
    // otherwise limit or correct. Auto-select (5) leaves them alone.
    if (key == 1 || key == 2) {
      SetGameVariable("mp_limitteams", 0.0f);
      SetGameVariable("mp_autoteambalance", 0.0f);
    }
    if (key == 1 || key == 2 || key == 5) {
      menuFillTeam = key;
      ShowMenu(DifficultyMenu);
    }
    return 0;
  }
  if (key != 1 && key != 2 && key != 5) return 0;
  menuTeam = key;
  // The Halvorn menus list a fifth appearance, which moves auto-select from key 5 to key 6.
  const bool halvorn = game().flags.has(GameFlag::Halvorn);
  if (key == 1) {
    ShowMenu(halvorn ? TerroristAppearanceHalvornMenu : TerroristAppearanceMenu);
  } else if (key == 2) {
    ShowMenu(halvorn ? CTAppearanceHalvornMenu : CTAppearanceMenu);
  } else {
    // With the team left open there is no list of appearances to show, so the bot is queued at
    // once with appearance 5 and team -1.
    menuAppearance = 5;
    QueueMenuBot(5, -1, menuPersonality, menuDifficulty);
  }
  return 0;
}

// Last step of adding one bot, shared by the four appearance menus. The range goes up to 6 for the
// Halvorn menus; the other two offer keys 1 to 5.
int32_t ConsoleCommands::AppearanceMenuKey(int32_t key) {
  CloseMenu();
  if (key < 1 || key > 6) return 0;
  menuAppearance = key;
  // Turns the team key into a team number: 1 becomes 0 (Terrorists), 2 becomes 1 (CT), anything
  // else -1. ShowKickMenu reads team 1 as CT in the same way.
  QueueMenuBot(key, menuTeam == 1 ? 0 : menuTeam == 2 ? 1 : -1, menuPersonality, menuDifficulty);
  return 0;
}

// Acts on the nearest living teammate within kCommandRadius, provided the roster knows it as a
// bot. If nobody is found or it is not a bot, the menu just opens again.
int32_t ConsoleCommands::CommandMenuKey(int32_t key) {
  CloseMenu();
  if (key < 1 || key > 4) return 0;
  NearestClientQuery query;
  query.entity = commandingClient;
  query.radius = kCommandRadius;
  query.same_team = true;
  query.alive_only = true;
  query.skip_undrawn = true;
  query.skip_weapon_bits = key == 3;
  Edict* nearest = game().FindNearestClient(query);
  Bot* b = nearest != nullptr ? roster().FindBot(nearest) : nullptr;
  if (b != nullptr) {
    switch (key) {
      case 1:
        selectedBot = b;
        // A bomb carrier or VIP is remembered as selected but not asked to help with the jump.
        if (!b->hasBomb && !b->isVip) b->AcceptHelpRequest(commandingClient);
        break;
      case 2:
        selectedBot = b;
        if (!b->hasBomb && !b->isVip) {
          // Ends the help: the bot's navigation is reset and the selection dropped. A bomb carrier
          // or VIP skips both and stays selected.
          b->ResetNavigation();
          selectedBot = nullptr;
        }
        break;
      // Keys 3 and 4 share this call; the flag is true for the bomb and false for the weapon.
      default: b->DropWeapon(commandingClient, key == 3); break;
    }
  }
  ShowMenu(CommandMenu);
  return 0;
}

int32_t ConsoleCommands::GraphPage1MenuKey(int32_t key) {
  CloseMenu();
  Graph& g = graph();
  switch (key) {
    case 1:
      g.editFlags ^= kEditFlagEditor;
      // Tested after the flip, so a clear bit means the editor has just been switched off. The
      // drawn models and the message must follow this new state.
      if ((g.editFlags & kEditFlagEditor) == 0) {
        EnableDrawModels(false);
        PrintReply("Graph editor has been disabled.");
      } else {
        EnableDrawModels(true);
        PrintReply("Graph editor has been enabled.");
      }
      ShowMenu(GraphPage1Menu);
      break;
    case 2:
      EditorOn();
      g.CacheNode(-1);
      ShowMenu(GraphPage1Menu);
      break;
    case 3:
      EditorOn();
      ShowMenu(CreatePathMenu);
      break;
    case 4:
      EditorOn();
      g.DeletePath();
      ShowMenu(GraphPage1Menu);
      break;
    case 5:
      EditorOn();
      ShowMenu(NodeTypeMenu);
      break;
    case 6:
      EditorOn();
      g.EraseNode(-1);
      ShowMenu(GraphPage1Menu);
      break;
    case 7:
      EditorOn();
      ShowMenu(AutoPathMenu);
      break;
    case 8:
      EditorOn();
      ShowMenu(NodeRadiusMenu);
      break;
    case 9: ShowMenu(GraphPage2Menu); break;
    default: break;
  }
  return 0;
}

int32_t ConsoleCommands::GraphPage2MenuKey(int32_t key) {
  CloseMenu();
  Graph& g = graph();
  switch (key) {
    case 1:
      EditorOn();
      ShowMenu(DebugGoalMenu);
      break;
    case 2:
      EditorOn();
      g.editFlags ^= kEditFlagAutoPlace;
      PrintReply((g.editFlags & kEditFlagAutoPlace) != 0 ? "Enabled auto nodes placement."
                                                         : "Disabled auto nodes placement.");
      ShowMenu(GraphPage2Menu);
      break;
    case 3:
      EditorOn();
      ShowMenu(NodeFlagsMenu);
      break;
    case 4:
      // The graph is written only if the check passes, so a graph with errors does not replace the
      // saved one through this key.
      if (g.CheckIntegrity(true, false)) {
        g.SaveGraphData();
        PrintReply("Graph successfully saved.");
      } else {
        PrintReply("Graph not saved. There are errors, see console...");
      }
      ShowMenu(GraphPage2Menu);
      break;
    case 5:
      // Saves without CheckIntegrity, which lets unfinished work be kept; the message follows the
      // result of the save itself.
      PrintReply(g.SaveGraphData() ? "Graph successfully saved." : "Could not save Graph. See console...");
      ShowMenu(GraphPage2Menu);
      break;
    case 6:
      PrintReply(g.LoadGraphData() ? "Graph successfully loaded." : "Could not load Graph. See console...");
      ShowMenu(GraphPage2Menu);
      break;
    case 7:
      PrintReply(g.CheckIntegrity(true, false) ? "Nodes works fine" : "There are errors, see console");
      ShowMenu(GraphPage2Menu);
      break;
    case 8: {
      EditorOn();
      // The message is chosen before the flip, so a clear bit here means noclip is about to go on.
      // The movetype below is set after the flip and reads the bit the other way round.
      PrintReply((g.editFlags & kEditFlagNoclip) == 0 ? "Noclip mode enabled." : "Noclip mode disabled.");
      g.editFlags ^= kEditFlagNoclip;
      ShowMenu(GraphPage2Menu);
      Edict* client = commandingClient;
      if (game().IsValidEntity(client))
        client->v.movetype = (g.editFlags & kEditFlagNoclip) != 0 ? kMoveNoClip : kMoveWalk;
      break;
    }
    case 9: ShowMenu(GraphPage1Menu); break;
    default: break;
  }
  return 0;
}

int32_t ConsoleCommands::NodeRadiusMenuKey(int32_t key) {
  CloseMenu();
  EditorOn();
  // Indexed by key - 1, so key 1 gives 0, key 5 gives 48 and key 9 gives 128. The menu text in
  // kMenus repeats these numbers and has to change with them.
  static const float kRadii[] = {0.0f, 8.0f, 16.0f, 32.0f, 48.0f, 64.0f, 80.0f, 96.0f, 128.0f};
  if (key < 1 || key > 9) return 0;
  Graph& g = graph();
  const int32_t index = g.GetEditorNearestNode(kEditorRadius);
  // With no node within kEditorRadius the index is -1; nothing is changed and the menu opens
  // again.
  if (index != -1) {
    const float radius = kRadii[key - 1];
    g.nodes[static_cast<size_t>(index)].radius = radius;
    g.BumpGeneration();
    g.PlayEditorSound(0);
    if (!g.silent) PrintReply("Node %d has been set to radius %.2f.", index, radius);
  }
  ShowMenu(NodeRadiusMenu);
  return 0;
}

int32_t ConsoleCommands::NodeTypeMenuKey(int32_t key) {
  CloseMenu();
  if (key < 1 || key > 9) return 0;
  Graph& g = graph();
  // Keys 1 to 7 add node types 0 to 6 and key 8 adds a goal. Key 9 adds nothing at once but sets
  // learnJump for the graph to act on.
  if (key <= 7) g.AddNode(key - 1);
  else if (key == 8) g.AddNode(AddGoal);
  else g.learnJump = true;
  ShowMenu(NodeTypeMenu);
  return 0;
}

int32_t ConsoleCommands::NodeFlagsMenuKey(int32_t key) {
  CloseMenu();
  if (key < 1 || key > 9) return 0;
  Graph& g = graph();
  const int32_t index = g.GetEditorNearestNode(kEditorRadius);
  if (index == -1) {
    ShowMenu(NodeFlagsMenu);
    return 0;
  }
  Node& n = g.nodes[static_cast<size_t>(index)];
  switch (key) {
    case 1: g.ToggleFlags(NoHostage); break;
    case 2:
      // The two team flags exclude each other, so the opposite one is cleared first. On a CT-only
      // node this makes two toggles and two sounds; on a Terrorist-only node the key just removes
      // the restriction.
      if ((n.flags & CTOnly) != 0) Toggle(n, CTOnly);
      Toggle(n, TerroristOnly);
      break;
    case 3:
      if ((n.flags & TerroristOnly) != 0) Toggle(n, TerroristOnly);
      Toggle(n, CTOnly);
      break;
    case 4: Toggle(n, Lift); break;
    case 5: g.ToggleFlags(Sniper); break;
    case 6: Toggle(n, Goal); break;
    case 7: Toggle(n, Rescue); break;
    case 8:
      Toggle(n, Crouch);
      // The flag is already flipped, so this tests the new state: a node at height 100 goes to 82
      // when crouch is set and back to 100 when it is cleared.
      n.origin.z += (n.flags & Crouch) != 0 ? -kCrouchDrop : kCrouchDrop;
      break;
    case 9:
      Toggle(n, Camp);
      // A new camp point needs its directions, so that menu opens; clearing the flag returns to
      // the flags. The early return keeps the common ShowMenu below from replacing it.
      ShowMenu((n.flags & Camp) != 0 ? CampDirectionsMenu : NodeFlagsMenu);
      return 0;
    default: break;
  }
  ShowMenu(NodeFlagsMenu);
  return 0;
}

int32_t ConsoleCommands::CampDirectionsMenuKey(int32_t key) {
  CloseMenu();
  if (key != 1 && key != 2) return 0;
  // The menu opens again afterwards so that the start and the end can be set one after the other.
  graph().AddNode(key == 1 ? AddCamp : AddCampEnd);
  ShowMenu(CampDirectionsMenu);
  return 0;
}

int32_t ConsoleCommands::AutoPathMenuKey(int32_t key) {
  CloseMenu();
  // Indexed by key - 1, in the order of the menu text: key 1 gives 0, key 4 gives 160 and key 7
  // gives 250.
  static const float kDistances[] = {0.0f, 100.0f, 130.0f, 160.0f, 190.0f, 220.0f, 250.0f};
  if (key == kKeyZero) return 0;
  Graph& g = graph();
  if (key >= 1 && key <= 7) {
    g.autoPathDistance = kDistances[key - 1];
    if (!g.silent) {
      // A distance of 0 means no automatic paths, hence the separate message. The small tolerance
      // avoids an exact comparison of floats.
      if (std::fabs(g.autoPathDistance) < 0.01f) PrintReply("Autopathing is now disabled.");
      else PrintReply("Autopath distance is set to %.2f.", g.autoPathDistance);
    }
  }
  ShowMenu(AutoPathMenu);
  return 0;
}

int32_t ConsoleCommands::CreatePathMenuKey(int32_t key) {
  CloseMenu();
  if (key < 1 || key > 4) return 0;
  // Path kinds count from 0: 0 outgoing, 1 incoming, 2 both ways, 3 jumping.
  graph().CreatePath(key - 1);
  ShowMenu(CreatePathMenu);
  return 0;
}

int32_t ConsoleCommands::DebugGoalMenuKey(int32_t key) {
  CloseMenu();
  Graph& g = graph();
  ConVar& goal = cv("debug_goal");
  if (key == 1 || key == 2) {
    // Key 1 takes the node nearest to the editor and key 2 the one the editor faces. If none is
    // found, -1 is stored, the same value key 3 uses to switch the debug goal off.
    const int32_t index = key == 1 ? g.GetEditorNearestNode(kEditorRadius) : g.GetFacingNode();
    goal.set(static_cast<float>(index));
    // Read back from the variable, so the message names the value it really holds.
    const int32_t now = goal.int_value();
    if (now == -1) PrintReply("Cannot find the node. Debug goal is disabled.");
    else PrintReply("Debug goal is set to node %d.", now);
    ShowMenu(DebugGoalMenu);
  } else if (key == 3) {
    goal.set(-1.0f);
    PrintReply("Debug goal is disabled.");
    ShowMenu(DebugGoalMenu);
  }
  return 0;
}

// Rebuilds the bot list and the page that ShowKickMenu displayed, then turns the key into a
// position in that list. Filter, order and page size must match ShowKickMenu, or a key would
// remove a different bot than the one beside its number.
int32_t ConsoleCommands::BotRemovalMenuKey(int32_t key) {
  CloseMenu();
  const int32_t slot = game().EntityIndex(commandingClient);
  // Entry 0 is the fallback for a commanding client outside slots 1 to 32, so the index stays
  // within the table.
  const int32_t at = slot >= 1 && slot <= 32 ? slot : 0;
  Bot* listed[32];
  int32_t count = 0;
  for (Bot* b : roster().slots)
    if (b != nullptr && b->entity != nullptr && (b->entity->v.flags & kFlagDormant) == 0) listed[count++] = b;
  // Rounds up: 7 bots make one page, 8 make two. An empty list still counts as one page.
  const int32_t pages = count > 0 ? (count + 6) / 7 : 1;
  // Bots may have left since the page was shown, so the stored page is brought back into the
  // present range.
  int32_t page = kickMenuPage[at] < 1 ? 1 : kickMenuPage[at];
  if (page > pages) page = pages;
  if (key == 8) {
    if (page < pages) ShowKickMenu(page + 1);
  } else if (key == 9) {
    if (page > 1) ShowKickMenu(page - 1);
  } else if (key == kKeyZero) {
    ShowMenu(ControlMenu);
  } else if (key >= 1 && key <= 7) {
    // On page 2, key 3 gives 7 + 3 - 1 = 9, the tenth bot of the list. A position past the end
    // removes nobody.
    const int32_t position = (page - 1) * 7 + key - 1;
    if (position < count) {
      listed[position]->KickBot(false);
      ConVar& quota = cv("quota");
      // The quota goes down together with the bot, from 5 to 4 for example, and stops at 0.
      const int32_t lowered = quota.int_value() - 1;
      quota.set(static_cast<float>(lowered < 0 ? 0 : lowered));
      const int32_t left = count - 1;
      // Counted without the bot just removed. With 8 bots, removing the one on page 2 leaves 7 and
      // one page, so the view steps back to page 1.
      const int32_t pagesLeft = left > 0 ? (left + 6) / 7 : 1;
      if (pagesLeft < page && page > 1) --page;
    }
    ShowKickMenu(page);
  }
  return 0;
}

}  // namespace bot
