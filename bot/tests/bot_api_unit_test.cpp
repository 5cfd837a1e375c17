// The interface for other server modules, driven through a separately built module that calls slots by number.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/convar.h"
#include "engine/game.h"
#include "graph/graph.h"
#include "server/bot_api.h"
#include "tests/apiclient/api_client.h"
#include "tests/bot_world_fixture.h"

namespace bot::test {
namespace {

// Collect is passed as a bare function pointer with no user data, so the events it receives have
// to land in a variable at namespace scope. SetUp empties it, which keeps one test from seeing the
// events of another.
std::vector<api_client::Event> g_events;
// Copies the event instead of keeping the pointer, so a test can inspect it after the sender's
// call has returned.
int32_t Collect(const api_client::Event* e) {
  g_events.push_back(*e);
  return 0;
}

// Fixture that reaches the interface the way a foreign module does: every call goes through the
// table c_, whose code lives in the loaded library, and takes api_ or chat_ as the object. The
// graph it builds has known numbers that the expectations below rely on, so changing a node or
// link here changes results in several tests.
class BotApi : public BotWorldTest {
 protected:
  void SetUp() override {
    BotWorldTest::SetUp();
    // RTLD_NOW resolves all symbols at load, so an unresolved one fails here with a dlerror text
    // and not in the middle of a test. RTLD_LOCAL keeps the module's symbols from resolving
    // references in libraries loaded later.
    module_ = dlopen(TREVIN_API_CLIENT, RTLD_NOW | RTLD_LOCAL);
    // A failed ASSERT leaves SetUp at once and skips the test body, but TearDown still runs. That
    // is why TearDown checks api_ and module_ before using them.
    ASSERT_NE(module_, nullptr) << dlerror();
    auto get = reinterpret_cast<api_client::ClientFn>(dlsym(module_, api_client::kClientExport));
    ASSERT_NE(get, nullptr);
    c_ = get();
    api_ = c_->Get(reinterpret_cast<api_client::GetBotApiFn>(&GetBotAPI), 0x30006);
    ASSERT_NE(api_, nullptr);
    chat_ = c_->GetChatApi(api_);
    g_events.clear();
    // Four nodes on a line, 100 units apart; 0 links to 1 with a stored distance unlike the straight one.
    Graph& g = graph();
    g.nodes.clear();
    for (int i = 0; i < 4; ++i) {
      Node n{};
      n.number = i;
      n.origin = tstd::Vec3D(100.0f * static_cast<float>(i), 0, 0);
      // Radius and light differ from node to node, so a getter reading the wrong node shows up:
      // node 2 must answer 20 and 52.
      n.radius = 10.0f * static_cast<float>(i);
      n.light = 50.0f + static_cast<float>(i);
      // An index of -1 marks a link slot as empty. With every slot emptied first, node 0 ends up
      // with exactly the two links set below.
      for (Link& l : n.links) l.index = -1;
      g.nodes.push(n);
    }
    // The last two values are the link's flags and its target node. Slots 0 and 3 are filled with
    // a gap between them, so queries must address a slot by its position: slot 3 leads to node 2
    // with flags 1, while slot 1 stays empty and answers -1.
    g.nodes[0].links[0] = Link{tstd::Vec3D(), 500, 0, 1};
    g.nodes[0].links[3] = Link{tstd::Vec3D(), 250, 1, 2};
    g.nodes[2].flags = Goal;
    g.nodes[3].flags = Goal | Sniper;  // the first matching kind lists it: goal
    g.nodes[1].flags = Camp;
    // Has to follow the flag assignments, because the lists of nodes by kind are built from those
    // flags. The random node queries draw from these lists.
    g.InitNodeLists();
    g.FillBuckets();
  }
  void TearDown() override {
    // The interface object is static and outlives the test, so a callback left in place would keep
    // filling g_events later on. It is removed through c_, which has to happen before dlclose
    // unmaps the code behind that table.
    if (api_ != nullptr) c_->SetEventCallback(api_, nullptr);
    if (module_ != nullptr) dlclose(module_);
    // The lists and buckets are rebuilt after clearing, otherwise they would still describe the
    // four nodes that are gone.
    graph().nodes.clear();
    graph().InitNodeLists();
    graph().FillBuckets();
    BotWorldTest::TearDown();
  }
  int Index(const Edict* e) { return game().EntityIndex(e); }
  // Writes the variable directly, without passing through the interface's own SetQuota, so a test
  // can choose the starting quota independently of the call it examines.
  void SetQuotaText(const char* text) { E().cvars.SetText(E().cvars.Find("tn_quota"), text); }

  void* module_ = nullptr;
  const api_client::Client* c_ = nullptr;
  void* api_ = nullptr;
  void* chat_ = nullptr;
};

TEST_F(BotApi, VersionsGiveTheOneObjectOrNull) {
  // Accepted versions run from 0x30000 to 0x30006, both ends included. 0x2FFFF and 0x30007 are the
  // nearest values outside and must give null, and each accepted version returns the same pointer
  // as the one obtained in SetUp.
  struct Row {
    int32_t version;
    bool object;
  } rows[] = {{0x30000, true},  {0x30003, true}, {0x30006, true}, {0x30007, false},
              {0x2FFFF, false}, {0, false},      {-1, false}};
  for (const Row& r : rows) {
    void* got = c_->Get(reinterpret_cast<api_client::GetBotApiFn>(&GetBotAPI), r.version);
    EXPECT_EQ(got, r.object ? api_ : nullptr) << std::hex << r.version;
  }
  EXPECT_EQ(c_->GetApiVersion(api_), 0x30006);
  EXPECT_STREQ(c_->GetVersionText(api_), "4.8.1");
  EXPECT_NE(chat_, nullptr);
  EXPECT_NE(chat_, api_) << "the chat interface is the second base of the same object";
  // Slot 0 never frees the static object: everything still answers afterwards.
  c_->Destroy(api_, true);
  c_->ChatDestroy(chat_, true);
  EXPECT_EQ(c_->GetApiVersion(api_), 0x30006);
  EXPECT_EQ(c_->GetChatMode(chat_, 1), -1);
}

TEST_F(BotApi, EveryPlayerSlotAnswersItsDefaultWithoutABot) {
  Edict* human = E().ConnectHuman("Human", "10.0.0.1");
  const float point[3] = {1, 2, 3};
  // The first index belongs to a connected player who is not a bot; the others name no bot either.
  // Both cases must give the same defaults.
  for (int32_t p : {Index(human), 0, -3, 33, 1000}) {
    SCOPED_TRACE(p);
    EXPECT_FALSE(c_->IsBot(api_, p));
    EXPECT_EQ(c_->GetBotCurrentNode(api_, p), -1);
    // This setter returns nothing, so the getter after it is the way to see that the call was
    // ignored.
    c_->SetBotGoalNode(api_, p, 1);
    EXPECT_EQ(c_->GetBotGoalNode(api_, p), -1);
    c_->SetBotGoalOrigin(api_, p, point);
    EXPECT_EQ(c_->GetBotOrigin(api_, p), nullptr);
    EXPECT_EQ(c_->GetBotPing(api_, p), 0);
    EXPECT_EQ(c_->GetBotWeapon(api_, p), 0);
    EXPECT_EQ(c_->GetBotAmmo(api_, p, 5), 0);
    EXPECT_EQ(c_->GetBotClip(api_, p), 0);
    EXPECT_EQ(c_->GetBotDifficulty(api_, p), -1);
    EXPECT_FALSE(c_->SetBotDifficulty(api_, p, 2));
    EXPECT_EQ(c_->GetBotPersonality(api_, p), -1);
    // Without a bot the task is 20, whereas a bot with an empty task stack answers 0. A caller can
    // therefore tell the two apart.
    EXPECT_EQ(c_->GetBotTask(api_, p), 20);
    EXPECT_EQ(c_->GetBotTaskData(api_, p), -1);
    EXPECT_EQ(c_->GetBotEnemy(api_, p), 0);
    EXPECT_EQ(c_->GetBotLastEnemy(api_, p), 0);
    EXPECT_EQ(c_->GetBotLastKillEntity(api_, p), 0);
    EXPECT_FALSE(c_->IsBotEnemyReachable(api_, p));
    EXPECT_EQ(c_->GetBotLastEnemyOrigin(api_, p), nullptr);
    EXPECT_FALSE(c_->IsBotWaiting(api_, p));
    EXPECT_EQ(c_->GetBotTaskTime(api_, p), 0.0f);
    EXPECT_EQ(c_->GetBotLookAt(api_, p), nullptr);
    EXPECT_EQ(c_->GetBotPathLength(api_, p), 0);
    EXPECT_FALSE(c_->IsBotCamping(api_, p));
    c_->SetBotAuxFlag(api_, p, 7);
    EXPECT_EQ(c_->GetBotAuxFlag(api_, p), 0);
    EXPECT_EQ(c_->GetBotPathNode(api_, p, 0), -1);
    c_->SetBotApiOrigin(api_, p, point);
    EXPECT_FALSE(c_->SetBotActive(api_, p, false));
    EXPECT_FALSE(c_->IsBotActive(api_, p));
    EXPECT_FALSE(c_->IsBotAlive(api_, p));
    EXPECT_FALSE(c_->IsBotKickPending(api_, p));
    EXPECT_FALSE(c_->KickBot(api_, p, false, true));
    EXPECT_FALSE(c_->SetBotPersonality(api_, p, 1));
    EXPECT_STREQ(c_->GetBotWeaponName(api_, p), "");
    EXPECT_FALSE(c_->SendChat(chat_, p, "hi", false, false));
    EXPECT_FALSE(c_->SetChatMode(chat_, p, 1));
    EXPECT_EQ(c_->GetChatMode(chat_, p), -1);
  }
  EXPECT_FALSE(c_->HasBots(api_));
  EXPECT_EQ(c_->GetBotCount(api_), 0);
  // KickBot was also called with the human's index; a real player must not be disconnected by it.
  EXPECT_EQ(E().log.Count("DropClient"), 0);
}

TEST_F(BotApi, GraphQueriesAndTheirDefaults) {
  // Lies about 11.2 units from node 1 (10 along x, 5 along y), 90 from node 0 and 110 from node 2.
  // A limit of 50 therefore finds only node 1, and a limit of 5 finds nothing.
  const float near1[3] = {90, 5, 0};
  EXPECT_TRUE(c_->IsGraphLoaded(api_));
  EXPECT_EQ(c_->GetNodeCount(api_), 4);
  EXPECT_EQ(c_->GetNearestNode(api_, near1), 1);
  EXPECT_EQ(c_->FindNearestNode(api_, near1, 50.0f), 1);
  EXPECT_EQ(c_->FindNearestNode(api_, near1, 5.0f), -1);
  // Node 3 is about 210 units away and still the answer, so the 50 does not act as an upper limit
  // here as it does for FindNearestNode.
  EXPECT_EQ(c_->FindFarthestNode(api_, near1, 50.0f), 3);
  EXPECT_EQ(c_->FindNodeInRadius(api_, near1, 50.0f), 1);
  EXPECT_EQ(c_->FindNodeInRadius(api_, near1, 5.0f), -1);
  const float* origin = c_->GetNodeOrigin(api_, 2);
  ASSERT_NE(origin, nullptr);
  EXPECT_EQ(std::vector<float>(origin, origin + 3), (std::vector<float>{200, 0, 0}));
  EXPECT_FLOAT_EQ(c_->GetNodeDistance(api_, 0, 1), 500.0f) << "the stored distance, not the straight 100";
  EXPECT_FLOAT_EQ(c_->GetNodeDistance(api_, 1, 0), 100.0f) << "no link: the straight distance";
  EXPECT_FLOAT_EQ(c_->GetNodeDistance(api_, 0, 4), -1.0f);
  EXPECT_FLOAT_EQ(c_->GetNodeDistance(api_, -1, 0), -1.0f);
  EXPECT_EQ(c_->GetNodeLinkCount(api_, 0), 2);
  EXPECT_EQ(c_->GetNodeLink(api_, 0, 3), 2);
  EXPECT_EQ(c_->GetNodeLink(api_, 0, 1), -1);
  EXPECT_EQ(c_->GetNodeLinkFlags(api_, 0, 3), 1);
  EXPECT_EQ(c_->GetNodeFlags(api_, 3), Goal | Sniper);
  EXPECT_FLOAT_EQ(c_->GetNodeRadius(api_, 2), 20.0f);
  EXPECT_FLOAT_EQ(c_->GetNodeLight(api_, 2), 52.0f);
  EXPECT_TRUE(c_->IsNodeReachable(api_, 0, 1));
  // The choice is random, so each draw may be either goal node. The loop makes a wrong node likely
  // to show, but does not require both to appear.
  for (int i = 0; i < 20; ++i) {
    int32_t goal = c_->GetRandomNodeOfKind(api_, 2);
    EXPECT_TRUE(goal == 2 || goal == 3) << goal;
  }
  // Node 1 is the sole camp node, which makes this random choice predictable.
  EXPECT_EQ(c_->GetRandomNodeOfKind(api_, 3), 1);
  EXPECT_EQ(c_->GetRandomNodeOfKind(api_, 0), -1) << "an empty list";
  EXPECT_EQ(c_->GetRandomNodeOfKind(api_, 6), -1);
  EXPECT_EQ(c_->GetRandomNodeOfKind(api_, -1), -1);
  // Invalid nodes and slots.
  for (int32_t n : {-1, 4, 100000}) {
    EXPECT_FALSE(c_->IsValidNode(api_, n));
    EXPECT_EQ(c_->GetNodeOrigin(api_, n), nullptr);
    EXPECT_EQ(c_->GetNodeFlags(api_, n), 0);
    EXPECT_EQ(c_->GetNodeRadius(api_, n), 0.0f);
    EXPECT_EQ(c_->GetNodeLight(api_, n), 0.0f);
    EXPECT_EQ(c_->GetNodeLinkCount(api_, n), 0);
    EXPECT_EQ(c_->GetNodeLink(api_, n, 0), -1);
    EXPECT_EQ(c_->GetNodeLinkFlags(api_, n, 0), 0);
    EXPECT_FALSE(c_->IsNodeReachable(api_, 0, n));
  }
  for (int32_t slot : {-1, 8, 99}) {
    EXPECT_EQ(c_->GetNodeLink(api_, 0, slot), -1);
    EXPECT_EQ(c_->GetNodeLinkFlags(api_, 0, slot), 0);
  }
  graph().author.assign("Bob");
  graph().modifiedBy.assign("Ann");
  EXPECT_STREQ(c_->GetGraphAuthor(api_), "Bob");
  EXPECT_STREQ(c_->GetGraphModifiedBy(api_), "Ann");
  graph().nodes.clear();
  graph().InitNodeLists();
  graph().FillBuckets();
  // The next searches use a radius of 1e6, large enough for any of the former nodes, so -1 can
  // only come from the graph being empty.
  EXPECT_FALSE(c_->IsGraphLoaded(api_));
  EXPECT_EQ(c_->GetNearestNode(api_, near1), -1);
  EXPECT_EQ(c_->FindNearestNode(api_, near1, 1e6f), -1);
  EXPECT_EQ(c_->FindFarthestNode(api_, near1, 0.0f), -1);
  EXPECT_EQ(c_->FindNodeInRadius(api_, near1, 1e6f), -1);
  EXPECT_EQ(c_->GetRandomNodeOfKind(api_, 2), -1);
}

TEST_F(BotApi, ABotIsReadAndSteered) {
  Bot* b = AddBot("Steered", 0, 2, 1);
  ASSERT_NE(b, nullptr);
  int p = Index(b->entity);
  EXPECT_TRUE(c_->HasBots(api_));
  EXPECT_TRUE(c_->IsBot(api_, p));
  EXPECT_EQ(c_->GetBotCount(api_), 1);
  EXPECT_TRUE(c_->IsBotAlive(api_, p));
  EXPECT_EQ(c_->GetBotDifficulty(api_, p), 2);
  EXPECT_TRUE(c_->SetBotDifficulty(api_, p, 4));
  EXPECT_EQ(c_->GetBotDifficulty(api_, p), 4);
  // Difficulties 0 to 4 are the valid range at its edges: 5 and -1 are refused, and the refusal
  // leaves the earlier 4 in place.
  EXPECT_FALSE(c_->SetBotDifficulty(api_, p, 5));
  EXPECT_FALSE(c_->SetBotDifficulty(api_, p, -1));
  EXPECT_EQ(c_->GetBotDifficulty(api_, p), 4);
  EXPECT_TRUE(c_->SetBotPersonality(api_, p, 2));
  EXPECT_FALSE(c_->SetBotPersonality(api_, p, 3));
  EXPECT_FALSE(c_->SetBotPersonality(api_, p, -1));
  EXPECT_EQ(c_->GetBotPersonality(api_, p), 2);

  b->entity->v.origin[0] = 7.0f;
  // Compares addresses, not coordinates: the caller gets a pointer to the entity's own origin and
  // so sees later movement without asking again.
  EXPECT_EQ(c_->GetBotOrigin(api_, p), b->entity->v.origin);
  b->latency.store(57);
  EXPECT_EQ(c_->GetBotPing(api_, p), 57);
  b->currentWeapon = 28;
  b->clipAmmo[28] = 17;
  b->reserveAmmo[2] = 60;
  // Reserve ammo is found in two steps: weapon 28 has ammo index 2, and reserveAmmo[2] holds 60.
  // Weapon 29 has index -1, meaning no reserve, and answers -1; weapon number 32 answers 0.
  config().weapon_properties[28].ammo_index = 2;
  config().weapon_properties[29].ammo_index = -1;
  EXPECT_EQ(c_->GetBotWeapon(api_, p), 28);
  EXPECT_EQ(c_->GetBotClip(api_, p), 17);
  EXPECT_EQ(c_->GetBotAmmo(api_, p, 28), 60);
  EXPECT_EQ(c_->GetBotAmmo(api_, p, 29), -1);
  EXPECT_EQ(c_->GetBotAmmo(api_, p, 32), 0);
  EXPECT_STREQ(c_->GetBotWeaponName(api_, p), "weapon_ak47");
  b->currentWeapon = 99;
  EXPECT_STREQ(c_->GetBotWeaponName(api_, p), "");
  EXPECT_EQ(c_->GetBotClip(api_, p), 0);

  b->tasks.clear();
  EXPECT_EQ(c_->GetBotTask(api_, p), 0);
  EXPECT_FALSE(c_->IsBotCamping(api_, p));
  b->StartTask(kTaskCamp, 60.0f, 3, 150.0f, false);
  EXPECT_EQ(c_->GetBotTask(api_, p), kTaskCamp);
  EXPECT_EQ(c_->GetBotTaskData(api_, p), 3);
  EXPECT_EQ(c_->GetBotTaskTime(api_, p), 150.0f);
  EXPECT_TRUE(c_->IsBotCamping(api_, p));
  EXPECT_EQ(c_->GetBotGoalNode(api_, p), 3) << "no chosen goal: the task's node";
  b->goalNode = 1;
  EXPECT_EQ(c_->GetBotGoalNode(api_, p), 1);
  // Stores the node's position as the goal, here x = 200 for node 2.
  c_->SetBotGoalNode(api_, p, 2);
  EXPECT_EQ(b->goalPosition.x, 200.0f);
  c_->SetBotGoalNode(api_, p, 9);  // an invalid node changes nothing
  EXPECT_EQ(b->goalPosition.x, 200.0f);
  const float there[3] = {5, 6, 7};
  c_->SetBotGoalOrigin(api_, p, there);
  EXPECT_EQ(b->goalPosition.z, 7.0f);
  c_->SetBotApiOrigin(api_, p, there);
  EXPECT_EQ(b->apiOrigin.y, 6.0f);

  b->SetCurrentNode(2);
  EXPECT_EQ(c_->GetBotCurrentNode(api_, p), 2);
  b->path.clear();
  for (int32_t n : {0, 1, 2}) b->path.push(n);
  // Path queries count from the cursor, not from the start. With nodes 0, 1, 2 and the cursor at
  // 1, two nodes remain, position 0 is node 1, and position 2 is already past the end.
  b->path.cursor = 1;
  EXPECT_EQ(c_->GetBotPathLength(api_, p), 2);
  EXPECT_EQ(c_->GetBotPathNode(api_, p, 0), 1);
  EXPECT_EQ(c_->GetBotPathNode(api_, p, 1), 2);
  EXPECT_EQ(c_->GetBotPathNode(api_, p, 2), -1);
  EXPECT_EQ(c_->GetBotPathNode(api_, p, -1), -1);

  Edict* human = E().ConnectHuman("Enemy", "10.0.0.1");
  b->enemy = human;
  b->lastVictim = human;
  b->enemyReachable = true;
  b->lastEnemyOrigin = tstd::Vec3D(1, 2, 3);
  EXPECT_EQ(c_->GetBotEnemy(api_, p), Index(human));
  // Still 0, because only the current enemy and the last victim were set; neither stands in for
  // the last enemy.
  EXPECT_EQ(c_->GetBotLastEnemy(api_, p), 0);
  EXPECT_EQ(c_->GetBotLastKillEntity(api_, p), Index(human));
  EXPECT_TRUE(c_->IsBotEnemyReachable(api_, p));
  EXPECT_EQ(c_->GetBotLastEnemyOrigin(api_, p)[2], 3.0f);
  EXPECT_EQ(c_->GetBotLookAt(api_, p), reinterpret_cast<const float*>(&b->lookAt));
  b->pauseDeadline.set(2.0f);
  EXPECT_TRUE(c_->IsBotWaiting(api_, p));
  b->pauseDeadline.clear();
  EXPECT_FALSE(c_->IsBotWaiting(api_, p));

  c_->SetBotAuxFlag(api_, p, 200);
  EXPECT_EQ(c_->GetBotAuxFlag(api_, p), 200);
  EXPECT_TRUE(c_->IsBotActive(api_, p));
  // Deactivating sets the frozen flag on the entity and drops the enemy assigned above; activating
  // clears the flag again.
  EXPECT_TRUE(c_->SetBotActive(api_, p, false));
  EXPECT_FALSE(c_->IsBotActive(api_, p));
  EXPECT_NE(b->entity->v.flags & kFlagFrozen, 0);
  EXPECT_EQ(b->enemy, nullptr) << "an inactive bot forgets its fight";
  EXPECT_TRUE(c_->SetBotActive(api_, p, true));
  EXPECT_EQ(b->entity->v.flags & kFlagFrozen, 0);

  EXPECT_TRUE(c_->SendChat(chat_, p, "hello all", false, false));
  EXPECT_TRUE(c_->SendChat(chat_, p, "team only", true, true));
  EXPECT_FALSE(c_->SendChat(chat_, p, "", false, false));
  EXPECT_FALSE(c_->SendChat(chat_, p, nullptr, false, false));
  // Only two of the four messages were accepted, as empty and null texts are refused and never
  // queued.
  ASSERT_EQ(b->apiChatQueue.length(), 2u);
  EXPECT_STREQ(b->apiChatQueue[1].text.c_str(), "team only");
  EXPECT_TRUE(b->apiChatQueue[1].teamOnly);
  EXPECT_TRUE(b->apiChatQueue[1].force);
  // Mode 1 leaves waiting messages alone, while mode 2 discards them. A negative mode is refused
  // and the current one stays.
  EXPECT_TRUE(c_->SetChatMode(chat_, p, 1));
  EXPECT_EQ(b->apiChatQueue.length(), 2u);
  EXPECT_TRUE(c_->SetChatMode(chat_, p, 2));
  EXPECT_EQ(b->apiChatQueue.length(), 0u);
  EXPECT_EQ(c_->GetChatMode(chat_, p), 2);
  EXPECT_FALSE(c_->SetChatMode(chat_, p, -1));
  EXPECT_EQ(c_->GetChatMode(chat_, p), 2);
}

TEST_F(BotApi, AddBotQueuesARequestWithTheTeamMapped) {
  // Callers count teams from 1 and the queue from 0, so 1 becomes 0 and 2 becomes 1. Any other
  // number tried here becomes 3.
  struct Row {
    int32_t team;
    int32_t queued;
  } rows[] = {{1, 0}, {2, 1}, {0, 3}, {3, 3}, {-1, 3}};
  for (const Row& r : rows) {
    // Emptied for each row so that front() is the request just made, and once more at the end so
    // that no request is left waiting.
    roster().creationQueue.clear();
    EXPECT_TRUE(c_->AddBot(api_, "Queued", 3, 1, r.team));
    ASSERT_EQ(roster().creationQueue.length(), 1u);
    const BotRequest& q = roster().creationQueue.front();
    EXPECT_EQ(q.team, r.queued) << r.team;
    EXPECT_STREQ(q.name.c_str(), "Queued");
    EXPECT_EQ(q.difficulty, 3);
    EXPECT_EQ(q.personality, 1);
    EXPECT_EQ(q.model, 0);
  }
  roster().creationQueue.clear();
}

TEST_F(BotApi, QuotaIsClampedAndKickingMayLowerIt) {
  // Requests are held within 0 to 32: 40 becomes 32 and -3 becomes 0. The call reports success
  // even when it had to adjust the number.
  struct Row {
    int32_t asked;
    int32_t set;
  } rows[] = {{40, 32}, {-3, 0}, {7, 7}, {32, 32}, {0, 0}};
  for (const Row& r : rows) {
    EXPECT_TRUE(c_->SetQuota(api_, r.asked));
    EXPECT_EQ(c_->GetQuota(api_), r.set) << r.asked;
  }
  Bot* a = AddBot("KickA");
  Bot* b = AddBot("KickB");
  Bot* keep = AddBot("Keep");
  SetQuotaText("0");
  EXPECT_TRUE(c_->KickBot(api_, Index(a->entity), false, true));
  EXPECT_EQ(c_->GetQuota(api_), 0) << "a quota of 0 stays 0";
  EXPECT_TRUE(c_->IsBotKickPending(api_, Index(a->entity)));
  SetQuotaText("5");
  EXPECT_TRUE(c_->KickBot(api_, Index(b->entity), true, true));
  EXPECT_EQ(c_->GetQuota(api_), 4);
  // The last argument decides whether the quota drops along with the bot. With true it went from 5
  // to 4 above; with false it remains 4.
  EXPECT_TRUE(c_->KickBot(api_, Index(keep->entity), false, false));
  EXPECT_EQ(c_->GetQuota(api_), 4);
}

TEST_F(BotApi, TheEventCallbackReceivesTheRostersEvents) {
  // Set before the bots are added, so their creation may report events too. The test therefore
  // asks for at least three and looks them up by kind instead of by position.
  c_->SetEventCallback(api_, &Collect);
  Bot* victim = AddBot("Victim", 0);
  Bot* killer = AddBot("Killer", 1);
  victim->HandleResetHUD();
  roster().OnKill(killer->entity, victim->entity);
  killer->KickBot(true);
  ASSERT_GE(g_events.size(), 3u);
  // Returns the first event of a kind. If there is none, the substitute has player 0, which
  // matches no bot's index, so the comparisons below fail instead of passing by accident.
  auto find = [](int32_t kind) {
    for (const api_client::Event& e : g_events)
      if (e.kind == kind) return e;
    return api_client::Event{-1, 0, 0, 0, nullptr, 0, 0};
  };
  EXPECT_EQ(find(0).player, Index(victim->entity));
  api_client::Event kill = find(1);
  EXPECT_EQ(kill.player, Index(victim->entity));
  EXPECT_EQ(kill.a, Index(killer->entity));
  EXPECT_EQ(find(2).player, Index(killer->entity));
  c_->SetEventCallback(api_, nullptr);
  size_t count = g_events.size();
  // The same call produced an event of kind 0 earlier; with the callback removed the count must
  // not move.
  victim->HandleResetHUD();
  EXPECT_EQ(g_events.size(), count);
}

}  // namespace
}  // namespace bot::test
