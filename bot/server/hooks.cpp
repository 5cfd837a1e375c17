// The plug-in's hooks in the game's entity functions and in the engine's functions, in either loading mode.
#include "server/hooks.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "behaviour/bot.h"
#include "behaviour/fake_ping.h"
#include "behaviour/message_dispatch.h"
#include "behaviour/roster.h"
#include "console/config.h"
#include "console/control.h"
#include "engine/client_table.h"
#include "engine/convar.h"
#include "engine/engine.h"
#include "engine/game.h"
#include "engine/game_link.h"
#include "engine/light_sampler.h"
#include "engine/noise_table.h"
#include "engine/proxy_linker.h"
#include "engine/round_state.h"
#include "graph/graph.h"
#include "graph/practice.h"
#include "server/console_commands.h"
#include "server/server.h"
#include "support/printf.h"
#include "support/random.h"

namespace bot {

namespace {

// Puts the plug-in between the game library and the engine, so that it can watch what passes and
// answer for its bots. A typical hook informs the roster, server or message dispatcher, then lets
// the real function run. HostMode decides how: under Metamod the hook leaves a result code and the
// host makes the real call, while stand-alone the hook makes it itself. Work that must follow the
// real call comes after it stand-alone, and in a Post function under the host. The functions at
// the end fill the tables and must choose the variant that fits the mode.
bool HostMode() { return game().flags.has(GameFlag::Metamod); }

// The game's own entity function of a slot (stand-alone: the private copy).
template <EntitySlot S>
auto GameEntity() {
  return game_link().entity_api.get<S>();
}

// Tells Metamod that the hook changed nothing: the real function still runs and the hook's own
// return value is dropped. That is why host branches can return a bare 0 or nullptr.
void Ignored() { game_link().SetResult(kMetaIgnored); }
// Tells Metamod to skip the real function and use the hook's return value, so a hook that calls
// this must return a usable answer.
void Supersede() { game_link().SetResult(kMetaSupersede); }

// Render mode 2 entities lose the world-brush flag.
void RenderFix(Edict* entity) {
  // Clears just that one bit: flags of 0x02000008 become 0x00000008. The null test is needed
  // because the spawn hooks pass their entity on unchecked.
  if (entity != nullptr && entity->v.rendermode == 2) entity->v.flags &= ~0x02000000;
}

// A client slot (1 to 32) that holds a bot.
Bot* BotInSlot(const Edict* entity) { return roster().FindBot(entity); }

// ---- entity API ----

void HookGameInit() {
  config().LoadMainConfig(true);
  // Runs after the configuration is loaded, so it works on the loaded table. Just an entry with id
  // 10 still priced at 800 is raised to 1000; another price is left as it is.
  if (game().flags.has(GameFlag::Legacy)) {
    auto& weapons = config().weapons;
    for (size_t i = 0; i < weapons.length(); ++i) {
      if (weapons[i].id == 10 && weapons[i].price == 800) {
        weapons[i].price = 1000;
        break;
      }
    }
  }
  server().PrintBanner();
  if (HostMode()) return Ignored();
  if (auto real = GameEntity<EntitySlot::GameInit>()) real();
}

// Precaches a name as an engine-owned copy.
template <EngineSlot S>
int PrecacheCopy(const char* name) {
  // The literal passed in lies in this library's memory, so the precache call is given the
  // engine's own string instead. The result is the index the engine answers.
  EngineString copy = engine().call<EngineSlot::AllocString>(name);
  return engine().call<S>(engine().string_at(copy));
}

int HookSpawn(Edict* entity) {
  Game& g = game();
  // The spawn hook runs for many entities, but the precaching and the variable registration must
  // happen once, at the first of them. The flag is set before the work starts.
  if (!g.first_spawn) {
    g.first_spawn = true;
    g.sprite_indices[0] = PrecacheCopy<EngineSlot::PrecacheModel>("sprites/laserbeam.spr");
    g.sprite_indices[1] = PrecacheCopy<EngineSlot::PrecacheModel>("sprites/arrow1.spr");
    PrecacheCopy<EngineSlot::PrecacheSound>("weapons/xbow_hit1.wav");
    PrecacheCopy<EngineSlot::PrecacheSound>("weapons/mine_activate.wav");
    PrecacheCopy<EngineSlot::PrecacheSound>("common/wpn_hudon.wav");
    g.map_flags = 0;
    ConVarRegistry::instance().RegisterWithEngine(true);
  }
  server().CountSpawn(entity);
  if (HostMode()) {
    Ignored();
    return 0;
  }
  int result = 0;
  if (auto real = GameEntity<EntitySlot::Spawn>()) result = real(entity);
  // Comes after the game's spawn function, which may itself set the render mode or the flags.
  // Under the host PostSpawn does this step.
  RenderFix(entity);
  return result;
}

// The host calls this after the game's spawn function. It reports Handled rather than Ignored
// because RenderFix may have changed the entity.
int PostSpawn(Edict* entity) {
  RenderFix(entity);
  game_link().SetResult(kMetaHandled);
  return 0;
}

void HookTouch(Edict* entity, Edict* other) {
  Game& g = game();
  Breakables& br = Breakables::instance();
  // The breakable is looked for on both sides because either argument may be the bot. If the first
  // test fails, b is looked up again from the other side, so at most one HandleTouch runs per
  // contact. It runs before the game's own touch function, which may change the breakable.
  if (br.present && g.IsValidEntity(entity) && g.IsValidEntity(other) && g.world != nullptr) {
    Bot* b = BotInSlot(other);
    if (b != nullptr && br.IsShootable(entity, false)) b->HandleTouch(entity);
    else if ((b = BotInSlot(entity)) != nullptr && br.IsShootable(other, false)) b->HandleTouch(other);
  }
  if (HostMode()) return Ignored();
  if (auto real = GameEntity<EntitySlot::Touch>()) real(entity, other);
}

void HookKeyValue(Edict* entity, KeyValueData* pair) {
  // The pointers are tested before strcmp reads them. A func_breakable whose material is 7 is
  // excluded from the breakables; atoi reads the leading number, so "7" matches and "17" does not.
  if (game().IsValidEntity(entity) && pair != nullptr && pair->key != nullptr && pair->value != nullptr &&
      std::strcmp(game().ClassName(entity), "func_breakable") == 0 && std::strcmp(pair->key, "material") == 0 &&
      std::atoi(pair->value) == 7)
    Breakables::instance().Exclude(entity);
  if (HostMode()) return Ignored();
  if (auto real = GameEntity<EntitySlot::KeyValue>()) real(entity, pair);
}

int HookClientConnect(Edict* client, const char* name, const char* address, char reject[128]) {
  control().NoteClientAddress(client, address);
  // The address "loopback" marks the player on the machine that runs the server. That client is
  // remembered as the host and, unless the server is dedicated, becomes the graph editor.
  if (address != nullptr && std::strcmp(address, "loopback") == 0) {
    game().host = client;
    if (!game().IsDedicatedServer()) graph().editor = client;
  }
  ClientTable::instance().Refresh();
  if (HostMode()) {
    Ignored();
    return 0;
  }
  auto real = GameEntity<EntitySlot::ClientConnect>();
  // Without a game function the connection is accepted, since 1 means yes here.
  return real != nullptr ? real(client, name, address, reject) : 1;
}

void HookClientDisconnect(Edict* client) {
  // The roster hears of the departure before the game's function runs, while the entity is still
  // as the game left it.
  roster().OnClientDisconnect(client);
  if (HostMode()) return Ignored();
  if (auto real = GameEntity<EntitySlot::ClientDisconnect>()) real(client);
}

void HookClientPutInServer(Edict* client) {
  Game& g = game();
  // Only a real player gets the data, and only while bots are listed. BuildIfStale comes first, so
  // that Send does not work from outdated data.
  if (FakePingState::Enabled() && g.IsValidPlayer(client) && !g.IsFakeClient(client) && !roster().bots.empty()) {
    FakePingState::instance().BuildIfStale();
    FakePingState::instance().Send(client);
  }
  if (HostMode()) return Ignored();
  if (auto real = GameEntity<EntitySlot::ClientPutInServer>()) real(client);
}

void HookClientCommand(Edict* client) {
  // A command the plug-in has handled must not reach the game as well. Stand-alone, returning
  // early is enough; under the host the call has to be superseded.
  if (console_commands().HandleClientCommand(client)) {
    if (HostMode()) Supersede();
    return;
  }
  if (HostMode()) return Ignored();
  if (auto real = GameEntity<EntitySlot::ClientCommand>()) real(client);
}

void HookClientUserInfoChanged(Edict* client, char* info) {
  control().CheckClientPassword(client, info);
  if (Bot* b = BotInSlot(client)) b->CheckZombieTeam();
  if (HostMode()) return Ignored();
  if (auto real = GameEntity<EntitySlot::ClientUserInfoChanged>()) real(client, info);
}

void HookServerActivate(Edict* edicts, int count, int max_clients) {
  // Under the host nothing is done yet, because LevelStart must follow the game's activation;
  // PostServerActivate calls it there. Calling it here too would start the level twice.
  if (HostMode()) return Ignored();
  if (auto real = GameEntity<EntitySlot::ServerActivate>()) real(edicts, count, max_clients);
  server().LevelStart(edicts, count, max_clients);
}

void PostServerActivate(Edict* edicts, int count, int max_clients) {
  server().LevelStart(edicts, count, max_clients);
  Ignored();
}

void HookServerDeactivate() {
  // The plug-in ends its level before the game's function takes its own down, the reverse of the
  // order at activation.
  server().LevelEnd();
  if (HostMode()) return Ignored();
  if (auto real = GameEntity<EntitySlot::ServerDeactivate>()) real();
}

// Wraps the game's frame between BeforeFrame and AfterFrame. Under the host the second half moves
// to PostStartFrame, so the order stays the same in both modes.
void HookStartFrame() {
  server().BeforeFrame();
  if (HostMode()) return Ignored();
  if (auto real = GameEntity<EntitySlot::StartFrame>()) real();
  server().AfterFrame();
}

void PostStartFrame() {
  server().AfterFrame();
  Ignored();
}

void HookPlayerMove(PlayerMove* move, int server) {
  LightSampler& s = light_sampler();
  // The engine puts the world first in the list of physical entities, so entry 0 gives the world's
  // model. The count is tested before that entry is read, and a model already held is kept.
  if (s.world_model == nullptr && move != nullptr && move->num_physents > 0) s.world_model = move->physents[0].model;
  if (HostMode()) return Ignored();
  if (auto real = GameEntity<EntitySlot::PlayerMove>()) real(move, server);
}

// Gives a bot's command a random seed from 0 to 2147483647 when the variable is above zero. The
// seed is passed by value, so the change reaches the game only because this hook makes the real
// call itself; hence it has no host branch.
void HookCmdStart(const Edict* client, const void* command, unsigned seed) {
  if (cv("enable_bullet_spread").value() > 0.0f && BotInSlot(client) != nullptr)
    seed = static_cast<unsigned>(tstd::RandomInstance().get_int(0, 2147483647));
  if (auto real = GameEntity<EntitySlot::CmdStart>()) real(client, command, seed);
}

void HookFreeEntPrivateData(Edict* entity) {
  for (Bot* b : roster().bots) {
    b->ForgetEntity(entity);
    // The game let go of the bot's player: the bot is gone for it, whatever the engine does with the client.
    if (entity != nullptr && b->entity == entity) b->Release(false);
  }
  if (HostMode()) return Ignored();
  if (auto real = game_link().new_dll.get<NewDllSlot::OnFreeEntPrivateData>()) real(entity);
}

// ---- engine ----

void HookChangeLevel(const char* map, const char* landmark) {
  // Bots are removed and the practice data is saved before the engine is asked to change the
  // level.
  roster().RemoveAll(true, false, false);
  Practice::instance().Save();
  if (HostMode()) return Ignored();
  engine().call<EngineSlot::ChangeLevel>(map, landmark);
}

Edict* HookFindEntityByString(Edict* start, const char* field, const char* value) {
  // A search for this value is taken as the sign of a new round; the field and the start entity
  // play no part. The hook is installed for Legacy games only.
  if (value != nullptr && std::strcmp(value, "info_map_parameters") == 0) GameState::instance().OnNewRound();
  if (HostMode()) {
    Ignored();
    return nullptr;
  }
  return engine().call<EngineSlot::FindEntityByString>(start, field, value);
}

// Has no host branch because it is installed stand-alone only, and not on a dedicated server. The
// proxy linker resumes before the entity is created.
Edict* HookCreateNamedEntity(EngineString classname) {
  ProxyLinker::instance().ResumeAfterInterface();
  return engine().call<EngineSlot::CreateNamedEntity>(classname);
}

void HookEmitSound(Edict* entity, int channel, const char* sample, float volume, float attenuation, int flags,
                   int pitch) {
  // The noise is noted for any entity, bot or not, before the sound is played.
  NoiseTable::instance().OnSound(entity, sample, volume, attenuation);
  if (HostMode()) return Ignored();
  engine().call<EngineSlot::EmitSound>(entity, channel, sample, volume, attenuation, flags, pitch);
}

// A bot, a fake client or a released bot's entity: no client program reads its commands.
bool CommandGoesNowhere(const Edict* e) {
  // An entity that fails the validity test counts as an ordinary receiver, so its command still
  // goes on to the engine. The test also guards the read of its flags below.
  if (!game().IsValidEntity(e)) return false;
  return BotInSlot(e) != nullptr || (e->v.flags & (kFlagFakeClient | kFlagDormant)) != 0;
}

void HookEngineClientCommand(Edict* client, const char* format, ...) {
  if (CommandGoesNowhere(client)) {
    if (HostMode()) Supersede();
    return;
  }
  if (HostMode()) return Ignored();
  char text[2048];
  va_list args;
  va_start(args, format);
  // Variable arguments cannot be handed on to another variadic function, so the text is formatted
  // here, within 2048 bytes. It then travels as the argument of "%s": a finished text such as "say
  // 100%" must not be read as a format a second time.
  tstd::Printf::vformat(text, sizeof text, format != nullptr ? format : "", args);
  va_end(args);
  engine().call<EngineSlot::EngineClientCommand>(client, "%s", text);
}

void HookLightStyle(int style, const char* pattern) {
  LightStyles::instance().Capture(style, pattern);
  if (HostMode()) return Ignored();
  engine().call<EngineSlot::LightStyle>(style, pattern);
}

void HookMessageBegin(int destination, int type, const float* origin, Edict* target) {
  // Opens the record that the Write hooks fill and MessageEnd closes. Start takes the target
  // before the type, unlike the engine's own order.
  dispatch().Start(destination, target, type);
  if (HostMode()) return Ignored();
  engine().call<EngineSlot::MessageBegin>(destination, type, origin, target);
}

void HookMessageEnd() {
  // The engine must close the message first. Finish may make bots act, and the engine does not
  // allow a new message to begin while another is open.
  engine().call<EngineSlot::MessageEnd>();
  dispatch().Finish();
}

void PostMessageEnd() {
  dispatch().Finish();
  Ignored();
}

// The write hooks run for every value the game writes: they reach the
// dispatcher and the engine's own entries without the singletons' look-ups.
MessageDispatch* g_dispatch = nullptr;
EngineFunctions g_own{};  // the engine's entries when the hooks were written

// The stand-alone write hook. Collect gets the value but not the slot, so a byte and a long with
// the same value look alike to it; S serves to pick the engine entry.
template <EngineSlot S>
void HookWriteInt(int value) {
  g_dispatch->Collect(value);
  g_own.get<S>()(value);
}
template <EngineSlot S>
void HostWriteInt(int value) {
  g_dispatch->Collect(value);
  Ignored();
}
template <EngineSlot S>
void HookWriteFloat(float value) {
  g_dispatch->CollectFloat(value);
  g_own.get<S>()(value);
}
template <EngineSlot S>
void HostWriteFloat(float value) {
  g_dispatch->CollectFloat(value);
  Ignored();
}

// One function serves both modes, unlike the integer and float writes. It still relies on
// g_dispatch having been set by WriteEngineHooks.
void HookWriteString(const char* text) {
  g_dispatch->CollectText(text);
  if (HostMode()) return Ignored();
  engine().call<EngineSlot::WriteString>(text);
}

int HookRegUserMsg(const char* name, int size) {
  // The number exists only once the engine has answered, so the real call comes before Register.
  int number = engine().call<EngineSlot::RegUserMsg>(name, size);
  if (name != nullptr) message_ids().Register(name, number);
  return number;
}

int PostRegUserMsg(const char* name, int) {
  MetaGlobals* g = game_link().globals;
  // Under the host the engine's number is read from the return value Metamod keeps for post hooks.
  // Each pointer on the way is tested, and without them the name is simply not registered.
  if (name != nullptr && g != nullptr && g->original_return != nullptr)
    message_ids().Register(name, *static_cast<const int*>(g->original_return));
  Ignored();
  return 0;
}

void HookClientPrintf(Edict* client, int kind, const char* text) {
  // A fake client has no console to print to, so the text is dropped before it reaches the engine.
  if (game().IsFakeClient(client)) {
    if (HostMode()) Supersede();
    return;
  }
  if (HostMode()) return Ignored();
  engine().call<EngineSlot::ClientPrintf>(client, kind, text);
}

const char* HookCmdArgs() {
  Game& g = game();
  // A count above zero means that a command held in Game is being run, so the answer comes from
  // there and not from the engine. HookCmdArgv and HookCmdArgc test the same count, which keeps
  // the three answers in agreement. The count must return to zero afterwards, or players' commands
  // would be answered with the stored words.
  if (g.argument_count > 0) {
    if (HostMode()) Supersede();
    return g.arguments_text.data;
  }
  if (HostMode()) {
    Ignored();
    return nullptr;
  }
  return engine().call<EngineSlot::Cmd_Args>();
}

const char* HookCmdArgv(int index) {
  Game& g = game();
  if (g.argument_count > 0) {
    if (HostMode()) Supersede();
    // A negative index, or one past the words, answers an empty text.
    if (index < 0 || index >= g.argument_count || index >= 80) return "";
    // Each word is terminated where it lies, so every answer stays valid while the command runs.
    return g.command_arguments[index].data;
  }
  if (HostMode()) {
    Ignored();
    return nullptr;
  }
  return engine().call<EngineSlot::Cmd_Argv>(index);
}

int HookCmdArgc() {
  Game& g = game();
  if (g.argument_count > 0) {
    if (HostMode()) Supersede();
    return static_cast<int>(g.argument_count);
  }
  if (HostMode()) {
    Ignored();
    return 0;
  }
  return engine().call<EngineSlot::Cmd_Argc>();
}

void HookSetClientMaxspeed(const Edict* client, float speed) {
  // The speed is written straight into the bot's own entity as well as being passed on. It goes
  // through b->entity because the client argument is const.
  if (Bot* b = BotInSlot(client)) b->entity->v.maxspeed = speed;
  if (HostMode()) return Ignored();
  engine().call<EngineSlot::SetClientMaxspeed>(client, speed);
}

const char* HookGetPlayerAuthId(Edict* client) {
  // A bot gets the identifier the roster makes up for it; other clients get the engine's answer.
  if (BotInSlot(client) != nullptr) {
    if (HostMode()) Supersede();
    return roster().GetFakeAuthId(client);
  }
  if (HostMode()) {
    Ignored();
    return "";
  }
  return engine().call<EngineSlot::GetPlayerAuthId>(client);
}

}  // namespace

// Sets just the slots listed here, so a table already filled with the game's functions keeps the
// rest.
void WriteEntityHooks(EntityApiFunctions& table) {
  Game& g = game();
  table.set<EntitySlot::GameInit>(&HookGameInit);
  table.set<EntitySlot::Spawn>(&HookSpawn);
  table.set<EntitySlot::Touch>(&HookTouch);
  table.set<EntitySlot::KeyValue>(&HookKeyValue);
  table.set<EntitySlot::ClientConnect>(&HookClientConnect);
  table.set<EntitySlot::ClientDisconnect>(&HookClientDisconnect);
  table.set<EntitySlot::ClientPutInServer>(&HookClientPutInServer);
  table.set<EntitySlot::ClientCommand>(&HookClientCommand);
  table.set<EntitySlot::ClientUserInfoChanged>(&HookClientUserInfoChanged);
  table.set<EntitySlot::ServerActivate>(&HookServerActivate);
  table.set<EntitySlot::ServerDeactivate>(&HookServerDeactivate);
  table.set<EntitySlot::StartFrame>(&HookStartFrame);
  table.set<EntitySlot::PlayerMove>(&HookPlayerMove);
  // Left out under Metamod because HookCmdStart calls the game's function itself; the host would
  // then call it a second time, with the old seed.
  if (!g.flags.has(GameFlag::Legacy) && !g.flags.has(GameFlag::Metamod)) table.set<EntitySlot::CmdStart>(&HookCmdStart);
}

void WriteNewDllHooks(NewDllFunctions& table) {
  if (!game().flags.has(GameFlag::Legacy)) table.set<NewDllSlot::OnFreeEntPrivateData>(&HookFreeEntPrivateData);
}

void WriteEngineHooks(EngineFunctions& table) {
  Game& g = game();
  bool legacy = g.flags.has(GameFlag::Legacy);
  bool host = HostMode();
  if (legacy) {
    table.set<EngineSlot::ChangeLevel>(&HookChangeLevel);
    table.set<EngineSlot::FindEntityByString>(&HookFindEntityByString);
  } else {
    table.set<EngineSlot::LightStyle>(&HookLightStyle);
    table.set<EngineSlot::GetPlayerAuthId>(&HookGetPlayerAuthId);
  }
  // HookCreateNamedEntity calls the engine without asking for the mode, so it must not be
  // installed under the host.
  if (!host && !g.IsDedicatedServer()) table.set<EngineSlot::CreateNamedEntity>(&HookCreateNamedEntity);
  table.set<EngineSlot::EmitSound>(&HookEmitSound);
  table.set<EngineSlot::EngineClientCommand>(&HookEngineClientCommand);
  table.set<EngineSlot::MessageBegin>(&HookMessageBegin);
  // These two need the engine's result or its finished work. Under the host they are installed as
  // post hooks by GetEngineFunctionsPost instead.
  if (!host) {
    table.set<EngineSlot::MessageEnd>(&HookMessageEnd);
    table.set<EngineSlot::RegUserMsg>(&HookRegUserMsg);
  }
  // Both globals must be set before the write hooks can run, since those use them without a test.
  g_dispatch = &dispatch();
  g_own = engine().table();
  // The mode is settled here, once, so the write hooks need not ask for it at each value. Mixing
  // the sets would lose values or write them twice: the Host variants never call the engine, while
  // the Hook variants always do.
  if (host) {
    table.set<EngineSlot::WriteByte>(&HostWriteInt<EngineSlot::WriteByte>);
    table.set<EngineSlot::WriteChar>(&HostWriteInt<EngineSlot::WriteChar>);
    table.set<EngineSlot::WriteShort>(&HostWriteInt<EngineSlot::WriteShort>);
    table.set<EngineSlot::WriteLong>(&HostWriteInt<EngineSlot::WriteLong>);
    table.set<EngineSlot::WriteAngle>(&HostWriteFloat<EngineSlot::WriteAngle>);
    table.set<EngineSlot::WriteCoord>(&HostWriteFloat<EngineSlot::WriteCoord>);
    table.set<EngineSlot::WriteEntity>(&HostWriteInt<EngineSlot::WriteEntity>);
  } else {
    table.set<EngineSlot::WriteByte>(&HookWriteInt<EngineSlot::WriteByte>);
    table.set<EngineSlot::WriteChar>(&HookWriteInt<EngineSlot::WriteChar>);
    table.set<EngineSlot::WriteShort>(&HookWriteInt<EngineSlot::WriteShort>);
    table.set<EngineSlot::WriteLong>(&HookWriteInt<EngineSlot::WriteLong>);
    table.set<EngineSlot::WriteAngle>(&HookWriteFloat<EngineSlot::WriteAngle>);
    table.set<EngineSlot::WriteCoord>(&HookWriteFloat<EngineSlot::WriteCoord>);
    table.set<EngineSlot::WriteEntity>(&HookWriteInt<EngineSlot::WriteEntity>);
  }
  table.set<EngineSlot::WriteString>(&HookWriteString);
  table.set<EngineSlot::ClientPrintf>(&HookClientPrintf);
  table.set<EngineSlot::Cmd_Args>(&HookCmdArgs);
  table.set<EngineSlot::Cmd_Argv>(&HookCmdArgv);
  table.set<EngineSlot::Cmd_Argc>(&HookCmdArgc);
  table.set<EngineSlot::SetClientMaxspeed>(&HookSetClientMaxspeed);
}

int GetEntityApiPost(EntityApiFunctions* table, int) {
  if (table == nullptr) return 0;
  // The zero fill matters because Metamod takes a null entry to mean that the plug-in has no hook
  // there. The other two getters depend on it too.
  std::memset(table, 0, sizeof *table);
  table->set<EntitySlot::Spawn>(&PostSpawn);
  table->set<EntitySlot::ServerActivate>(&PostServerActivate);
  table->set<EntitySlot::StartFrame>(&PostStartFrame);
  return 1;
}

int GetEngineFunctions(EngineFunctions* table, int*) {
  if (table == nullptr) return 0;
  std::memset(table, 0, sizeof *table);
  WriteEngineHooks(*table);
  return 1;
}

int GetEngineFunctionsPost(EngineFunctions* table, int*) {
  if (table == nullptr) return 0;
  std::memset(table, 0, sizeof *table);
  // Both belong after the engine's call: one acts on a closed message, the other reads the number
  // the engine has given.
  table->set<EngineSlot::MessageEnd>(&PostMessageEnd);
  table->set<EngineSlot::RegUserMsg>(&PostRegUserMsg);
  return 1;
}

}  // namespace bot
