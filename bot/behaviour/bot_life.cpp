// The bot's life cycle: construction on a fake client, the round reset, think timers, the movement command,
// joining a team, kicking and the once-only release.
#include <chrono>
#include <cmath>
#include <cstring>

#include "behaviour/bot.h"
#include "behaviour/fake_ping.h"
#include "behaviour/roster.h"
#include "console/config.h"
#include "console/control.h"
#include "engine/client_table.h"
#include "engine/convar.h"
#include "engine/engine.h"
#include "engine/game.h"
#include "engine/game_link.h"
#include "graph/graph.h"
#include "support/logger.h"

namespace bot {

namespace {

// The chatter message a bot may say when a round starts.
constexpr int32_t kChatterRoundStart = 86;

// Only differences between two readings mean anything, as this clock has no fixed starting point.
// The play time start is taken from it, while the round's deadlines run on engine time.
float WallSeconds() {
  using namespace std::chrono;
  return duration<float>(steady_clock::now().time_since_epoch()).count();
}

// Does nothing unless the engine offers both calls: the entity's info buffer has to be fetched
// first, then the key is written into it under the client's entity index.
void SetClientKey(Edict* e, const char* key, const char* value) {
  if (!engine().has<EngineSlot::GetInfoKeyBuffer>() || !engine().has<EngineSlot::SetClientKeyValue>()) return;
  char* buffer = engine().call<EngineSlot::GetInfoKeyBuffer>(e);
  engine().call<EngineSlot::SetClientKeyValue>(game().EntityIndex(e), buffer, key, value);
}

// An ordinary name is kicked by name. One that needs the user id is not kicked at all when the
// client or the id lookup is absent, so no part of such a name reaches the console.
void IssueKick(const char* name, Edict* client) {
  if (!engine().has<EngineSlot::EngineServerCommand>()) return;
  String line;
  // A quote, separator or line break in the name would end the kick and start another command: kick by id.
  bool unsafe = false;
  for (const char* c = name; *c != '\0'; ++c) unsafe = unsafe || *c == '"' || *c == ';' || *c == '\n' || *c == '\r';
  if (unsafe && client != nullptr && engine().has<EngineSlot::GetPlayerUserId>())
    line.assignf("kick #%d\n", engine().call<EngineSlot::GetPlayerUserId>(client));
  else if (unsafe) return;
  else line.assignf("kick \"%s\"\n", name);
  engine().call<EngineSlot::EngineServerCommand>(line.c_str());
}

float Clamp(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }

}  // namespace

// The order matters: user info is written before the game library sees the connection, and the
// player enters the server only once accepted. A refused bot returns early, so its emotions,
// planner, paths and first round are never set up.
Bot::Bot(Edict* e, int32_t difficulty_in, int32_t personality_in, int32_t team_in, int32_t model_in,
         bool difficulty_given)
    : entity(e), entityVars(&e->v) {
  // The button set works straight on the entity's own button field, so a change through either is
  // seen by both.
  buttons.word = &e->v.button;
  Game& g = game();
  tstd::Random& shared = tstd::RandomInstance();
  // The bot's own draws start from the shared generator, so one seed replays a whole game.
  random.seed(shared.next());
  // Entity indices of clients start at 1 and bot indices at 0: client 1 is index 0. Roster events
  // add the 1 back.
  int client = g.EntityIndex(e);
  index = client - 1;

  // 2. The game's player object.
  GameLink& link = game_link();
  bool made = false;
  if (g.flags.has(GameFlag::Metamod) && link.utilities != nullptr && link.utilities->call_game_entity != nullptr)
    made = link.utilities->call_game_entity(&link.info, "player", &e->v) != 0;
  else made = g.CallPlayerFactory(e);
  // With no player object made, another bot registered on the same entity is kicked. Construction
  // goes on either way.
  if (!made && !g.flags.has(GameFlag::Metamod))
    if (Bot* other = roster().FindBot(e); other != nullptr && other != this) other->KickBot(false);

  // 3. User info.
  SetClientKey(e, "_kgui_menus", "0");
  SetClientKey(e, "_ah", "0");
  if (!g.flags.has(GameFlag::Legacy)) {
    if (cv("show_latency").int_value() == 1) SetClientKey(e, "*bot", "1");
    tstd::Array<String>& avatars = config().avatars;
    String avatar;
    // An empty list leaves the avatar empty, and then no avatar key is written.
    if (avatars.length() == 1) avatar = avatars[0];
    else if (avatars.length() > 1) avatar = *avatars.random();
    if (cv("show_avatars").value() > 0.0f && !avatar.empty()) SetClientKey(e, "*sid", avatar.c_str());
  }

  // 4. Connection.
  const char* name = g.NetName(e);
  char address[32];
  // The last part is the client index plus 100, so each slot gets its own loopback address: client
  // 1 ends in 101, client 32 in 132.
  std::snprintf(address, sizeof address, "127.0.0.%d", client + 100);
  char reject[128] = {};
  GameLibraryTables* t = link.tables;
  EntityApiFunctions* api = t != nullptr ? t->entity_api : nullptr;
  if (api != nullptr)
    if (auto connect = api->get<EntitySlot::ClientConnect>()) connect(e, name, address, reject);
  // The game library may have filled the whole buffer, so its end is forced before the text is
  // read. The buffer began zeroed: text in it means a refusal, and the call's own result is not
  // looked at.
  reject[sizeof reject - 1] = '\0';
  if (reject[0] != '\0') {
    // 5. Refused: the object stays until the engine reports the disconnection.
    refused = true;
    tstd::logger().error("Server refused '%s' connection (%s)", name, reject);
    // The console kick is only the fallback for a slot that could not be dropped directly.
    if (!g.DropClientBySlot(client, reject)) IssueKick(name, e);
    e->v.flags |= kFlagKillMe;
    return;
  }
  // 6. Accepted.
  if (api != nullptr)
    if (auto put = api->get<EntitySlot::ClientPutInServer>()) put(e);
  e->v.flags |= kFlagClient | kFlagFakeClient;
  joinPending = true;
  menuState = MenuState::Idle;
  menuSteps = 0;
  money = 0;

  // 7.
  // A decal of the map's logo list; a map that has none of them leaves the bot without a logo (0).
  const tstd::Array<int32_t>& logos = config().logos;
  int32_t pick = shared.get_int(0, static_cast<int32_t>(logos.length()) - 1);
  logoIndex = logos.empty() ? 0 : logos[static_cast<size_t>(pick)];
  if (cv("rotate_bots").value() > 0.0f) {
    float lo = cv("rotate_stay_min").value(), hi = cv("rotate_stay_max").value();
    // Linear between the two limits: with 100 and 300, a draw of 0.25 gives a stay of 150 seconds.
    stayTime = lo + random.get_float(0.0f, 1.0f) * (hi - lo);
    stayTimer.set(stayTime);
  } else {
    stayTime = 9999999.0f;
    // Without rotation the deadline lies more than a hundred days ahead, so it does not pass in
    // practice.
    stayTimer.set(10000000.0f);
  }
  stayTimer.duration = stayTime;
  chatReplyDelay = 3.8f + 6.2f * random.get_float(0.0f, 1.0f);
  replyChance = random.get_int(50, 100);
  alive = false;
  difficultyGiven = difficulty_given;

  // 8. Difficulty.
  difficulty = difficulty_in < 0 ? 0 : difficulty_in > 4 ? 4 : difficulty_in;
  difficultyData = config().Tweaks(difficulty);
  // A difficulty the caller gave survives only while the lock is on. Otherwise the configured
  // range replaces it, unless either limit is -1; reversed limits are swapped, so 3 and 1 draw
  // from 1 to 3.
  if (!(difficultyGiven && cv("difficulty_lock").value() > 0.0f)) {
    int32_t lo = cv("difficulty_min").int_value(), hi = cv("difficulty_max").int_value();
    if (lo != -1 && hi != -1) {
      if (lo > hi) std::swap(lo, hi);
      SetDifficulty(random.get_int(lo, hi));
    }
  }

  // 9.
  pingBase = shared.get_int(cv("ping_base_min").int_value(), cv("ping_base_max").int_value());
  pingBase2 = shared.get_int(cv("ping_base_min").int_value(), cv("ping_base_max").int_value());
  latency.exchange(pingBase2);  // shown until the first update
  lastMovementTime = tstd::engine_time();

  // 10.
  deaths = 0;
  killRatio = 0.0f;
  routeHistory.reserve(64);
  chatText.ensure_capacity(256, 0);

  // 11.
  playTimeLength = (random.get_float(0.0f, 1.0f) * 210.0f + 30.0f) * 60.0f;
  // The start is set back by 20 to 80 percent of the play time, so the bot joins with part of it
  // already behind it: of 8100 seconds, a draw of 0.5 leaves 4050 to go.
  playTimeStart = WallSeconds() - (shared.get_float(0.0f, 1.0f) * 0.6f + 0.2f) * playTimeLength;
  personality = personality_in == 1   ? kPersonalityRusher
                : personality_in == 2 ? kPersonalityCareful
                                      : kPersonalityNormal;
  // The ranges decide which feeling leads at first: a rusher's aggression (0.7 to 1.0) always
  // exceeds its fear (up to 0.4), and a careful bot's fear (0.7 to 1.0) its aggression (0.2 to
  // 0.5). A normal bot draws both from 0.4 to 0.7, so either may lead. NewRound compares the two.
  float r1 = random.get_float(0.0f, 1.0f), r2 = random.get_float(0.0f, 1.0f);
  if (personality == kPersonalityRusher) {
    baseAggression = 0.7f + 0.3f * r1;
    baseFear = 0.4f * r2;
  } else if (personality == kPersonalityCareful) {
    baseAggression = 0.2f + 0.3f * r1;
    baseFear = 0.7f + 0.3f * r2;
  } else {
    baseAggression = 0.4f + 0.3f * r1;
    baseFear = 0.4f + 0.3f * r2;
  }
  aggression = baseAggression;
  fear = baseFear;
  voicePitch = random.get_int(85, 115);
  emotionTimer.set(0.5f);
  flashlightBattery = 100;
  lastChatTime.clear();
  lastHelpTime.clear();
  lastViewUpdate = yawVelocity = pitchVelocity = 0.0f;
  float a = personality == kPersonalityRusher ? -0.2f : personality == kPersonalityCareful ? 0.15f : 0.0f;
  // A normal bot of difficulty 4 gets 0.72 + 0.25 = 0.97; a careful one would reach 1.12 and is
  // cut to 1.
  cooperation = Clamp(static_cast<float>(difficulty) * 0.18f + 0.25f + a, 0.0f, 1.0f);
  lastHealth = e->v.health;

  // 12.
  planner = AStarPlanner(graph().node_count());
  // The path buffers stop at 4096 nodes, while the planner and the node values cover the whole
  // graph. All take their size from the node count at this moment, so the graph has to be loaded
  // before a bot is made.
  int32_t path_capacity = graph().node_count() < 4096 ? graph().node_count() : 4096;
  for (PathWalk* walk : {&path, &scratchPath}) {
    walk->nodes.resize(static_cast<size_t>(path_capacity));
    for (int32_t& n : walk->nodes) n = 0;
  }
  nodeValues.resize(static_cast<size_t>(graph().node_count()));
  if (cv("use_hitbox_enemy_targeting").value() > 0.0f) hitboxBlock.resize(2048);
  // This pointer leads into hitboxBlock, so it is taken after the resize. Resizing the block later
  // without taking it again could leave it dangling.
  hitboxCache = hitboxes();

  // 13.
  rotatedOut = false;
  // Team indices 0 and 1 become the menu items 1 and 2. Anything else becomes -1, which lets
  // JoinTeam choose.
  wantedTeam = team_in == 0 ? 1 : team_in == 1 ? 2 : -1;
  wantedModel = model_in;

  // Comes last because the round plan and the radio obedience use the personality, emotions and
  // cooperation set above.
  NewRound();
}

Bot::~Bot() = default;

void Bot::SetDifficulty(int32_t value) {
  // The tweaks are fetched again with each change, so the level and its data stay in step.
  difficulty = value < 0 || value > 4 ? 3 : value;
  difficultyData = config().Tweaks(difficulty);
}

// Runs at the end of construction as well as for later rounds. The behaviour reset has to stay
// ahead of the draws and of the first buy step, since it sets timers and the message queue itself.
void Bot::NewRound() {
  Game& g = game();
  float now = tstd::engine_time();
  // Per-round state of the binding.
  startDeadline.clear();
  buyDeadline.clear();
  ignoreEnemiesTimer.clear();
  collisionWaitDeadline.clear();
  pauseDeadline.clear();
  isVip = hasBomb = hasHostages = onJumpLink = false;
  target = lastVictim = nullptr;
  pendingRadio = 0;
  radioSender = nullptr;
  // The behaviour's new-round values: tasks, navigation, timers, the message queue.
  ResetBehaviour();

  // 1.
  ClientEntry* entry = g.IsValidEntity(entity) ? ClientTable::instance().find(entity) : nullptr;
  // An entity that is invalid or absent from the client table gets 3, which is neither of the two
  // playing teams.
  team = entry != nullptr ? entry->compare_team : 3;

  // 2. Round plan.
  int32_t n = random.get_int(0, 99);
  // The leading emotion shifts the odds. With n = 50, a threshold of 30 gives a rusher plan 1, a
  // careful bot 2 and a normal one 0; a threshold of 70 gives them 0, 1 and 1.
  int32_t threshold = fear > aggression ? 30 : 70;
  if (personality == kPersonalityRusher) roundPlan = n >= threshold ? 1 : 0;
  else if (personality == kPersonalityCareful) roundPlan = n >= threshold ? 2 : 1;
  else roundPlan = n < threshold ? 1 : 0;
  // A debug goal or deathmatch overrides the drawn plan.
  if (cv("debug_goal").int_value() != -1 || g.flags.has(GameFlag::Deathmatch)) roundPlan = 0;

  // 3-5. Delays.
  float freeze = cv("mp_freezetime").value();
  // One bot in four waits out the freeze time; the others get no delay.
  startDeadline.set(random.get_int(0, 99) < 25 ? freeze : 0.0f);
  float r = random.get_float(0.0f, 1.0f);
  // With a freeze time of at most a second the buying delay is 0.2 to 0.6 seconds, otherwise 0.6
  // to 2 seconds.
  buyDeadline.set(freeze <= 1.0f ? 0.2f + 0.4f * r : 0.6f + 1.4f * r);
  normalDeadline.set(30.0f + 60.0f * random.get_float(0.0f, 1.0f));
  shortDeadline.set(1.3f + 1.3f * random.get_float(0.0f, 1.0f));
  sprayDeadline.set(5.0f + 25.0f * random.get_float(0.0f, 1.0f));

  // 6. Reaction times.
  DrawReactionTime(true);

  // 7. How often the bot obeys team radio.
  int32_t cn = random.get_int(0, 99);
  // Chooses the upper or lower range for the personality: the upper one comes up in 75 percent of
  // draws when fear leads, else in 35.
  bool c = cn < (fear > aggression ? 75 : 35);
  int32_t percent;
  if (personality == kPersonalityCareful) percent = c ? random.get_int(70, 90) : random.get_int(50, 70);
  else if (personality == kPersonalityRusher) percent = c ? random.get_int(35, 50) : random.get_int(15, 35);
  else percent = c ? random.get_int(50, 75) : random.get_int(25, 50);
  // Cooperation of 0.5 changes nothing and 1.0 adds 20 points: a draw of 90 becomes 110 and is
  // then capped at 95.
  percent += static_cast<int32_t>((cooperation - 0.5f) * 40.0f);
  radioObeyPercent = percent < 0 ? 0 : percent > 95 ? 95 : percent;

  // 8.
  if (!alive) currentWeapon = 0;

  // 9.
  chatReplyTime = now;
  chatText.assign("");

  // 10. Icons whose clip has ended go off.
  UpdateVoiceIcons(false, false);

  // 11.
  float ignore = cv("ignore_enemies_after_spawn_time").value();
  if (ignore > 0.0f) ignoreEnemiesTimer.set(ignore);

  // 12. The first buy step.
  messageQueue.push_back(100);
  if (entity != nullptr) entity->v.flags |= kFlagClient | kFlagFakeClient;

  // 13. The round-start call: said as chatter, or by the radio menu, with the rules of every chatter message.
  queuedRadio = -1;
  // The queued call is cleared just before, so one left over from the last round cannot go out.
  // Half of the draws add a new one.
  if (random.get_int(0, 99) < 50) PushChatterMessage(kChatterRoundStart);

  ResetThinkTimers();
  CheckZombieTeam();
}

// Picks the think interval first, since the start times, the slow period and the first command's
// msec all follow from it.
void Bot::ResetThinkTimers() {
  Game& g = game();
  tstd::Random& shared = tstd::RandomInstance();
  float interval = 0.025f;
  String unlock = config().FetchCustomVariable("UnlockThinkFPS");
  // Only the first three characters are compared, so text after "yes" does not matter. The clamp
  // keeps the interval between 1/90 and 1/10 of a second and rules out a division by zero.
  if (std::strncmp(unlock.c_str(), "yes", 3) == 0) interval = 1.0f / Clamp(cv("think_fps").value(), 10.0f, 90.0f);
  if (g.flags.has(GameFlag::Legacy)) {
    interval = 0.0f;
  } else if (g.flags.has(GameFlag::Fornax3D) && cv("think_fps_disable").value() > 0.0f) {
    EngineVariableRecord* tic = g.FindEngineVariable("sys_ticrate");
    // On a dedicated server ticking faster than 100 the setting itself is switched off, so the
    // interval stays and later bots skip this branch too. Elsewhere the interval drops to 0.
    if (g.IsDedicatedServer() && tic != nullptr && tic->value > 100.0f) cv("think_fps_disable").set(0.0f);
    else interval = 0.0f;
  }
  float now = tstd::engine_time();
  thinkPeriod = interval;
  slowThinkPeriod = 4.0f * interval;
  // One fraction for both timers, so a bot's thinks and its commands fall on the same frames.
  float start = now + shared.get_float(0.0f, 1.0f) * interval;
  thinkTimer.duration = movementTimer.duration = interval;
  thinkTimer.time = movementTimer.time = start;
  // Before the first command the previous one lies a period before the first: its msec is a period's, and the
  // second command is not counted as starved.
  if (msecValue <= 0.0f) lastMovementTime = start - interval;
  // Separate draws for each bot spread this work over half a second and a tenth of a second, so
  // bots reset together do not all do it on one frame.
  periodicTimer.time = now + 0.5f * shared.get_float(0.0f, 1.0f);
  slowThinkTimer.time = now + 0.1f * shared.get_float(0.0f, 1.0f);
}

void Bot::RunPlayerMove() {
  float now = tstd::engine_time();
  float since = now - lastMovementTime;
  // The previous msec is the time this command was expected after. With 25 ms, a gap above 40 ms
  // counts as starved; before the first command there is nothing to compare.
  if (msecValue > 0.0f && since > msecValue * 0.001f + 0.015f) ++starvedFrames;
  auto msec = static_cast<int32_t>(std::lround(since * 1000.0f));
  // The engine takes the duration as one byte, so a gap of 400 ms is sent as 255, and a gap that
  // rounds to nothing still moves the bot by 1 ms.
  msec = msec < 1 ? 1 : msec > 255 ? 255 : msec;
  lastMovementTime = now;
  msecValue = static_cast<float>(msec);
  // The round-start secondary mode: Fire2 pressed once, for this command only.
  if (secondaryPressPending) {
    SetInputFlags(kButtonAttack2, 0.0f);
    secondaryPressPending = false;
  }
  // Has to come after the pending press and before the button word is read, or this command would
  // miss the changes.
  ApplyMovementButtons();
  const float* angles = entityVars->v_angle;
  bool moving = std::fabs(forwardSpeed) >= 0.01f || std::fabs(sideSpeed) >= 0.01f;
  // The speeds are relative to the angles sent with them. A walking bot sends its movement angles,
  // so it can look aside without leaving its course; attacking, getting unstuck and approaching a
  // ladder use the view angles. The pointer relies on the three components lying side by side.
  if (moving && GetCurrentTask().kind != kTaskAttack && unstuckMoveTimer.passed() && ladderApproachTimer.passed())
    angles = &moveAngles.x;
  int32_t word = buttons.value();
  if (engine().has<EngineSlot::RunPlayerMove>())
    engine().call<EngineSlot::RunPlayerMove>(entity, angles, forwardSpeed, sideSpeed, 0.0f,
                                             static_cast<uint16_t>(word & 0xFFFF),
                                             static_cast<uint8_t>(entityVars->impulse), static_cast<uint8_t>(msec));
  // Kept as sent, so it includes both the pending press and the movement buttons.
  lastButtons = word;
}

// Each call takes at most one menu step, and the last answer clears joinPending, after which calls
// return at once.
void Bot::JoinTeam() {
  if (!joinPending) return;
  Game& g = game();
  if (g.flags.has(GameFlag::Legacy)) {
    *buttons.word |= 1;
  } else {
    int32_t current = roster().TeamOf(entity);
    if (current == 0 || current == 1) joinPending = false;
    else if (current == 3 && menuSteps > 2) menuState = MenuState::TeamMenu;
  }
  switch (menuState) {
    case MenuState::Idle:
      if (++menuSteps > 3) {
        // Turns the menu item back into a team index, the reverse of the constructor's mapping.
        // Without a wanted team there is nothing to test.
        int32_t stacked_team = wantedTeam == 1 ? 0 : wantedTeam == 2 ? 1 : -1;
        if (stacked_team >= 0 && roster().TeamIsStacked(stacked_team)) {
          control().PrintReply(
              "Could not add bot to the game: Team is stacked (to disable this check, set mp_limitteams and "
              "mp_autoteambalance to zero and restart the round).");
          menuSteps = 0;
          KickBot(false);
        }
      }
      break;
    case MenuState::TeamMenu: {
      menuState = MenuState::Idle;
      // With no wanted team, the setting's first letter decides, then the smaller team, then an
      // even draw: counts of 5 and 3 give item 2. The choice is stored, so a repeated menu gets
      // the same answer.
      if (wantedTeam == -1) {
        const char* join = cv("join_team").text();
        if (join[0] == 'C' || join[0] == 'c') wantedTeam = 2;
        else if (join[0] == 'T' || join[0] == 't') wantedTeam = 1;
      }
      if (wantedTeam != 1 && wantedTeam != 2) {
        int32_t counts[2];
        BotRoster::CountTeams(counts, false);
        if (counts[1] < counts[0]) wantedTeam = 2;
        else if (counts[0] < counts[1]) wantedTeam = 1;
        else wantedTeam = random.get_int(0, 99) < 50 ? 2 : 1;
      }
      String line;
      line.assignf("menuselect %d", wantedTeam);
      g.ExecuteBotCommand(entity, line.c_str());
      break;
    }
    case MenuState::ClassMenu: {
      menuState = MenuState::Idle;
      int32_t limit = g.flags.has(GameFlag::Halvorn) ? 5 : 4;
      int32_t current = roster().TeamOf(entity);
      float preferred_value = 0.0f;
      if (wantedTeam == 1 || current == 0) preferred_value = cv("botskin_t").value();
      else if (current == 1) preferred_value = cv("botskin_ct").value();
      auto preferred = static_cast<int32_t>(preferred_value);
      preferred = preferred < 0 ? 0 : preferred > limit ? limit : preferred;
      // A model outside the menu is replaced by a random one. A skin setting above 0 then
      // overrides both; 0 leaves the choice alone.
      if (wantedModel < 1 || wantedModel > limit) wantedModel = random.get_int(1, limit);
      if (preferred > 0) wantedModel = preferred;
      String line;
      line.assignf("menuselect %d", wantedModel);
      g.ExecuteBotCommand(entity, line.c_str());
      joinPending = false;
      if (random.get_int(0, 99) < 20) greetPending = true;
      break;
    }
  }
}

void Bot::KickBot(bool silent) {
  // Release sets the dormant flag, so a second kick of the same bot stops here.
  if (entity == nullptr || (entity->v.flags & kFlagClient) == 0 || (entity->v.flags & kFlagDormant) != 0) return;
  // Copied, because the name is still needed after the release and the attempt to drop the client.
  String name(game().NetName(entity));
  if (name.empty()) return;
  beingKicked = true;
  Release(true);
  if (game().DropClientBySlot(game().EntityIndex(entity), "Kicked")) return;
  IssueKick(name.c_str(), entity);
  if (!silent) control().PrintReply("Bot '%s' kicked.", name.c_str());
}

void Bot::Release(bool kicked) {
  if (released) return;
  // The slot's next bot would inherit the icons this one leaves showing.
  UpdateVoiceIcons(false, true);
  FakePingState::instance().ResetSlot(entity);
  // Set before the event goes out, so a handler that releases this bot again returns at once.
  released = true;
  latency.store(0);
  RosterEvent event;
  event.kind = 2;
  event.subject = index + 1;
  event.other = kicked ? 1 : 0;
  event.fromBot = 1;
  roster().SendEvent(event);
  // Gives the name back for another bot to use; used_by holds the zero-based bot index.
  for (BotName& n : config().bot_names)
    if (n.used_by == index) n.used_by = -1;
  if (entity != nullptr) {
    entity->v.flags &= ~kFlagFakeClient;
    entity->v.flags |= kFlagDormant;
  }
}

}  // namespace bot
