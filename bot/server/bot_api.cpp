// The interface for other server modules: thin wrappers over the roster, its bots, the graph and the quota.
#include "server/bot_api.h"

#include <cmath>

#include "console/config.h"
#include "engine/convar.h"
#include "engine/game.h"
#include "graph/graph.h"

// Gives other modules one shared object, handed out by an exported C function after a version
// check. Calls name bots by player index and nodes by number, and small helpers look these up
// afresh each time, so an unknown one ends in a neutral answer such as -1, 0, false or null
// instead of an error. Several getters return pointers into live bot, graph or engine data, which
// callers should read at once rather than keep. Most setters write straight into the bot, while
// adding a bot only queues a request.
#define BOT_EXPORT extern "C" __attribute__((visibility("default")))

namespace bot {

namespace {

// Null when the index does not belong to a bot, which the callers below turn into their neutral
// answer.
Bot* BotOf(int32_t player) { return roster().FindBotByIndex(player); }
// The pointer refers to the graph's own node, so it must not be kept across changes to the graph.
const Node* NodeOf(int32_t node) { return graph().in_range(node) ? &graph().node(node) : nullptr; }
const Link* LinkOf(int32_t node, int32_t slot) {
  const Node* n = NodeOf(node);
  return n != nullptr && slot >= 0 && slot < kMaxNodeLinks ? &n->links[slot] : nullptr;
}
// Index 0 stands for no entity; a remembered entity that is no longer valid gives 0 as well.
int32_t IndexOf(const Edict* e) { return e != nullptr && game().IsValidEntity(e) ? game().EntityIndex(e) : 0; }
const tstd::Vec3D* AsPoint(const float* v) { return reinterpret_cast<const tstd::Vec3D*>(v); }
// AsPoint reads three engine floats as a vector, which needs a vector with no padding or extra
// fields.
static_assert(sizeof(tstd::Vec3D) == 3 * sizeof(float));

}  // namespace

Module& Module::instance() {
  static Module module;
  return module;
}

// The object is static: it is never freed, whatever the flag says.
void Module::Destroy(bool) {}

const char* Module::GetVersionText() { return kProductVersion; }
bool Module::HasBots() { return roster().count() > 0; }
bool Module::IsBot(int32_t player) { return BotOf(player) != nullptr; }

// Checks every node without a radius limit, unlike FindNearestNode. Equal distances keep the lower
// number, and an empty graph gives -1.
int32_t Module::GetNearestNode(const tstd::Vec3D& point) {
  const Graph& g = graph();
  int32_t best = -1;
  float best_distance = 0.0f;
  for (int32_t i = 0; i < g.node_count(); ++i) {
    tstd::Vec3D d = g.node(i).origin - point;
    float squared = d.x * d.x + d.y * d.y + d.z * d.z;
    if (best == -1 || squared < best_distance) {
      best = i;
      best_distance = squared;
    }
  }
  return best;
}

bool Module::IsValidNode(int32_t node) { return graph().in_range(node); }

const tstd::Vec3D* Module::GetNodeOrigin(int32_t node) {
  const Node* n = NodeOf(node);
  return n != nullptr ? &n->origin : nullptr;
}

int32_t Module::GetBotCurrentNode(int32_t player) {
  Bot* b = BotOf(player);
  return b != nullptr ? b->currentNode : -1;
}

void Module::SetBotGoalNode(int32_t player, int32_t node) {
  Bot* b = BotOf(player);
  const Node* n = NodeOf(node);
  // The bot receives the node's position, not its number, so this works exactly like
  // SetBotGoalOrigin with that point.
  if (b != nullptr && n != nullptr) b->SetGoalOrigin(n->origin);
}

int32_t Module::GetBotGoalNode(int32_t player) {
  Bot* b = BotOf(player);
  if (b == nullptr) return -1;
  // Without a goal node of its own, the bot reports the data of its current task, which may itself
  // be -1.
  return b->goalNode != -1 ? b->goalNode : b->GetCurrentTask().data;
}

void Module::SetBotGoalOrigin(int32_t player, const tstd::Vec3D& point) {
  if (Bot* b = BotOf(player)) b->SetGoalOrigin(point);
}

bool Module::IsGraphLoaded() { return graph().node_count() > 0; }

int32_t Module::GetNodeFlags(int32_t node) {
  const Node* n = NodeOf(node);
  return n != nullptr ? n->flags : 0;
}

const tstd::Vec3D* Module::GetBotOrigin(int32_t player) {
  Bot* b = BotOf(player);
  // Points at the engine's own origin for the entity, so the values change as the bot moves.
  return b != nullptr && b->entity != nullptr ? AsPoint(b->entity->v.origin) : nullptr;
}

int32_t Module::GetBotPing(int32_t player) {
  Bot* b = BotOf(player);
  if (b == nullptr) return 0;
  // Written by the latency update with an exchange; read the same way.
  int32_t value = 0;
  // This is an atomic read. If the latency is 57, the comparison with 0 fails and 57 is copied
  // into value; if it is 0, 0 is replaced by 0. The stored latency is unchanged either way.
  b->latency.compare_exchange_strong(value, 0);
  return value;
}

int32_t Module::GetBotWeapon(int32_t player) {
  Bot* b = BotOf(player);
  return b != nullptr ? b->currentWeapon : 0;
}

int32_t Module::GetBotAmmo(int32_t player, int32_t weapon) {
  Bot* b = BotOf(player);
  if (b == nullptr || weapon < 0 || weapon > 31) return 0;
  int32_t index = config().weapon_properties[weapon].ammo_index;
  // The weapon is first mapped to its ammo type. A weapon with no valid ammo type gives -1, which
  // sets it apart from 0 for an empty reserve, an unknown bot or a bad weapon number.
  if (index < 0 || index > 31) return -1;
  return b->reserveAmmo[index];
}

int32_t Module::GetBotClip(int32_t player) {
  Bot* b = BotOf(player);
  // The current weapon is used as an array index, so it is held to 0 to 31 first.
  if (b == nullptr || b->currentWeapon < 0 || b->currentWeapon > 31) return 0;
  return b->clipAmmo[b->currentWeapon];
}

int32_t Module::GetBotDifficulty(int32_t player) {
  Bot* b = BotOf(player);
  return b != nullptr ? b->difficulty : -1;
}

bool Module::SetBotDifficulty(int32_t player, int32_t level) {
  Bot* b = BotOf(player);
  // Levels outside 0 to 4 are refused, not clamped, and the bot keeps its old level.
  if (b == nullptr || level < 0 || level > 4) return false;
  b->SetDifficulty(level);
  return true;
}

int32_t Module::GetBotPersonality(int32_t player) {
  Bot* b = BotOf(player);
  return b != nullptr ? b->personality : -1;
}

int32_t Module::GetBotTask(int32_t player) {
  Bot* b = BotOf(player);
  // No bot is reported as kTaskKindCount here, not as -1 as in most other getters.
  return b != nullptr ? b->GetCurrentTask().kind : kTaskKindCount;
}

int32_t Module::GetBotTaskData(int32_t player) {
  Bot* b = BotOf(player);
  return b != nullptr ? b->GetCurrentTask().data : -1;
}

int32_t Module::GetBotCount() { return static_cast<int32_t>(roster().count()); }

int32_t Module::GetBotEnemy(int32_t player) {
  Bot* b = BotOf(player);
  // 0 can mean no such bot, no enemy or an enemy entity that is no longer valid.
  return b != nullptr ? IndexOf(b->enemy) : 0;
}

int32_t Module::GetBotLastEnemy(int32_t player) {
  Bot* b = BotOf(player);
  return b != nullptr ? IndexOf(b->lastEnemy) : 0;
}

int32_t Module::GetBotLastKillEntity(int32_t player) {
  Bot* b = BotOf(player);
  return b != nullptr ? IndexOf(b->lastVictim) : 0;
}

bool Module::IsBotEnemyReachable(int32_t player) {
  Bot* b = BotOf(player);
  return b != nullptr && b->enemyReachable;
}

const tstd::Vec3D* Module::GetBotLastEnemyOrigin(int32_t player) {
  Bot* b = BotOf(player);
  return b != nullptr ? &b->lastEnemyOrigin : nullptr;
}

bool Module::IsBotWaiting(int32_t player) {
  Bot* b = BotOf(player);
  // The bot counts as waiting until its pause deadline has passed.
  return b != nullptr && !b->pauseDeadline.passed();
}

float Module::GetBotTaskTime(int32_t player) {
  Bot* b = BotOf(player);
  return b != nullptr ? b->GetCurrentTask().time : 0.0f;
}

const tstd::Vec3D* Module::GetBotLookAt(int32_t player) {
  Bot* b = BotOf(player);
  return b != nullptr ? &b->lookAt : nullptr;
}

int32_t Module::GetBotPathLength(int32_t player) {
  Bot* b = BotOf(player);
  return b != nullptr ? b->path.remaining() : 0;
}

bool Module::IsBotCamping(int32_t player) {
  Bot* b = BotOf(player);
  return b != nullptr && b->GetCurrentTask().kind == kTaskCamp;
}

int32_t Module::FindNearestNode(const tstd::Vec3D& point, float radius) {
  return graph().node_count() > 0 ? graph().FindNearestNode(point, radius, -1) : -1;
}

int32_t Module::FindFarthestNode(const tstd::Vec3D& point, float radius) {
  return graph().node_count() > 0 ? graph().FindFarthestNode(point, radius) : -1;
}

int32_t Module::FindNodeInRadius(const tstd::Vec3D& point, float radius) {
  if (graph().node_count() == 0) return -1;
  NodeList found = graph().CollectNodesInRadius(point, radius);
  // Returns the first node collected, which need not be the nearest.
  return found.empty() ? -1 : found[0];
}

bool Module::IsNodeReachable(int32_t a, int32_t b) {
  const Node* from = NodeOf(a);
  const Node* to = NodeOf(b);
  // Tests the straight walk from a to b and ignores stored links, so the answer can differ from b
  // to a. The step limit is 45, and a total rise of 45 or more is refused as well.
  return from != nullptr && to != nullptr && graph().IsNodeReachable(from->origin, to->origin, 45.0f);
}

float Module::GetNodeDistance(int32_t a, int32_t b) {
  const Node* from = NodeOf(a);
  const Node* to = NodeOf(b);
  if (from == nullptr || to == nullptr) return -1.0f;
  // A stored link's distance takes precedence over the straight line. Only links from a are
  // searched, so swapping the nodes can change the result.
  for (const Link& link : from->links)
    if (link.index == b) return static_cast<float>(link.distance);
  return from->origin.distance(to->origin);
}

int32_t Module::GetNodeCount() { return graph().node_count(); }

float Module::GetNodeRadius(int32_t node) {
  const Node* n = NodeOf(node);
  return n != nullptr ? n->radius : 0.0f;
}

float Module::GetNodeLight(int32_t node) {
  const Node* n = NodeOf(node);
  return n != nullptr ? n->light : 0.0f;
}

int32_t Module::GetNodeLinkCount(int32_t node) {
  const Node* n = NodeOf(node);
  if (n == nullptr) return 0;
  int32_t count = 0;
  // Unused slots hold -1 and may lie between used ones, so all slots are checked.
  for (const Link& link : n->links) count += link.index != -1;
  return count;
}

int32_t Module::GetNodeLink(int32_t node, int32_t slot) {
  const Link* link = LinkOf(node, slot);
  return link != nullptr ? link->index : -1;
}

int32_t Module::GetNodeLinkFlags(int32_t node, int32_t slot) {
  const Link* link = LinkOf(node, slot);
  return link != nullptr ? link->flags : 0;
}

int32_t Module::GetRandomNodeOfKind(int32_t kind) {
  Graph& g = graph();
  if (g.node_count() == 0 || kind < 0 || kind > 5) return -1;
  // The order of this list defines the kind numbers: 0 terrorist, 1 counter-terrorist, 2 goal, 3
  // camp, 4 sniper, 5 rescue. The range check above must change with it.
  NodeList* lists[] = {&g.terroristPoints, &g.ctPoints, &g.goalPoints, &g.campPoints, &g.sniperPoints, &g.rescuePoints};
  return lists[kind]->empty() ? -1 : *lists[kind]->random();
}

// The text belongs to the graph, so callers should copy it before another graph is loaded.
const char* Module::GetGraphAuthor() { return graph().author.c_str(); }
const char* Module::GetGraphModifiedBy() { return graph().modifiedBy.c_str(); }

// Returns true once the request is queued, which does not mean that the bot exists yet or will
// join.
bool Module::AddBot(const char* name, int32_t difficulty, int32_t personality, int32_t team) {
  BotRequest request;
  request.manual = true;
  request.name.assign(name != nullptr ? name : "");
  request.difficulty = difficulty;
  // An out-of-range difficulty is passed on but marked as not given.
  request.difficultyGiven = difficulty >= 0 && difficulty <= 4;
  request.personality = personality;
  request.model = 0;
  // Callers number teams from 1 while the request counts from 0: 1 becomes 0 and 2 becomes 1. Any
  // other number becomes 3.
  request.team = team == 1 ? 0 : team == 2 ? 1 : 3;
  roster().QueueBotCreation(std::move(request));
  return true;
}

void Module::SetBotAuxFlag(int32_t player, uint8_t value) {
  if (Bot* b = BotOf(player)) b->auxFlag = value;
}

uint8_t Module::GetBotAuxFlag(int32_t player) {
  Bot* b = BotOf(player);
  return b != nullptr ? b->auxFlag : 0;
}

int32_t Module::GetBotPathNode(int32_t player, int32_t position) {
  Bot* b = BotOf(player);
  return b != nullptr ? b->path.ahead(position) : -1;
}

void Module::SetBotApiOrigin(int32_t player, const tstd::Vec3D& point) {
  if (Bot* b = BotOf(player)) b->apiOrigin = point;
}

int32_t Module::GetApiVersion() { return kBotApiVersion; }

bool Module::SetBotActive(int32_t player, bool active) {
  Bot* b = BotOf(player);
  if (b == nullptr) return false;
  // The caller's choice is kept apart from the active field, and IsBotActive reports this one.
  // Both are set even if the bot has no entity.
  b->apiActive = active;
  b->active = active;
  if (b->entity != nullptr) {
    if (active) {
      b->entity->v.flags &= ~kFlagFrozen;
    } else {
      // Only the frozen bit changes and other entity flags stay. Combat memory and input are
      // cleared so that the bot does not carry old targets or held buttons through the pause.
      b->entity->v.flags |= kFlagFrozen;
      b->ClearCombatMemory();
      b->ResetInput();
    }
  }
  return true;
}

bool Module::IsBotActive(int32_t player) {
  Bot* b = BotOf(player);
  return b != nullptr && b->apiActive;
}

bool Module::IsBotAlive(int32_t player) {
  Bot* b = BotOf(player);
  return b != nullptr && b->alive;
}

bool Module::IsBotKickPending(int32_t player) {
  Bot* b = BotOf(player);
  return b != nullptr && b->beingKicked;
}

bool Module::KickBot(int32_t player, bool reason, bool lower_quota) {
  Bot* b = BotOf(player);
  if (b == nullptr) return false;
  b->KickBot(reason);
  if (lower_quota) {
    int32_t quota = cv("quota").int_value() - 1;
    // The quota drops by one but not below 0, so kicking a bot at quota 0 leaves it at 0.
    cv("quota").set(static_cast<float>(quota < 0 ? 0 : quota));
  }
  return true;
}

bool Module::SetBotPersonality(int32_t player, int32_t personality) {
  Bot* b = BotOf(player);
  // Only the three personalities exist; a negative value would be none of them.
  if (b == nullptr || personality < 0 || personality > 2) return false;
  b->personality = personality;
  return true;
}

const char* Module::GetBotWeaponName(int32_t player) {
  Bot* b = BotOf(player);
  if (b == nullptr) return "";
  // Finds the weapon by id, not by position in the list; an id that is not listed gives an empty
  // text, not null.
  for (const WeaponInfo& w : config().weapons)
    if (w.id == b->currentWeapon) return w.name.data;  // built-in or kept texts, terminated
  return "";
}

int32_t Module::GetQuota() { return cv("quota").int_value(); }

bool Module::SetQuota(int32_t count) {
  // Out-of-range counts are clamped, not refused: -3 becomes 0 and 40 becomes 32. The result is
  // therefore true for any count.
  cv("quota").set(static_cast<float>(count < 0 ? 0 : count > 32 ? 32 : count));
  return true;
}

// There is one callback slot, so a new callback replaces the previous one.
void Module::SetEventCallback(BotEventCallback callback) { roster().chatEventCallback = callback; }

// The same object also serves as the chat interface, so callers have nothing extra to release.
IBotChatAPI* Module::GetChatApi() { return this; }

bool Module::SendChat(int32_t player, const char* text, bool team_only, bool force) {
  Bot* b = BotOf(player);
  return b != nullptr && b->SendChat(text, team_only, force);
}

bool Module::SetChatMode(int32_t player, int32_t mode) {
  Bot* b = BotOf(player);
  // Mode -1 is refused because GetChatMode uses it to say that there is no such bot.
  if (b == nullptr || mode == -1) return false;
  b->chatMode = mode;
  // Switching to mode 2 drops chat that is still queued through this interface.
  if (mode == 2) b->apiChatQueue.clear();
  return true;
}

int32_t Module::GetChatMode(int32_t player) {
  Bot* b = BotOf(player);
  return b != nullptr ? b->chatMode : -1;
}

Module* BotApiFor(int32_t version) {
  // Every accepted version gets the same object, so raising the oldest version shuts out modules
  // built for earlier ones.
  if (version < kBotApiOldestVersion || version > kBotApiVersion) return nullptr;
  return &Module::instance();
}

}  // namespace bot

// C linkage keeps the exported name unmangled so that it can be looked up by name. Callers must
// check for null, the answer to an unsupported version.
BOT_EXPORT bot::IBotModule* GetBotAPI(int32_t version) { return bot::BotApiFor(version); }
