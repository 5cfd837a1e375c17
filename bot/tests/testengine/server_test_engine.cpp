// The test engine's table: served slots record and answer, every other slot traps with its number.
#include "tests/testengine/server_test_engine.h"

#include <sys/mman.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

namespace bot::test {

namespace {

// Table entries are plain function pointers with no context argument, so they reach their state
// through this one pointer. The constructor sets it to the newest engine, and the destructor
// clears it only if it still points at the engine being destroyed.
ServerTestEngine* g_engine = nullptr;

// There is no null test here, so an engine must be alive before an entry that uses this is called.
// TrapSlot tests the pointer itself.
ServerTestEngine& E() { return *g_engine; }

// A trapped call carries no slot number, so the number is baked into the function: each slot gets
// its own instance, and Trap(N) learns from it which slot was called.
template <int N>
void TrapSlot() {
  if (g_engine != nullptr) g_engine->Trap(N);
}

// Expands the index sequence into one TrapSlot address per slot, in order. For three slots the
// result is TrapSlot<0>, TrapSlot<1>, TrapSlot<2>, so the array index and the number a trap
// reports are the same.
template <size_t... N>
constexpr std::array<void (*)(), sizeof...(N)> MakeTraps(std::index_sequence<N...>) {
  return {&TrapSlot<static_cast<int>(N)>...};
}

// ---- served entries ----
int PrecacheModel(const char* name) {
  E().log.Record("PrecacheModel", name);
  return 1;
}
int PrecacheSound(const char* name) {
  E().log.Record("PrecacheSound", name);
  return 1;
}
// The entity stores an engine string offset, not a pointer, so the name is put into the string
// pool first. A null entity is still logged but nothing is stored.
void SetModel(Edict* e, const char* model) {
  E().log.Record("SetModel", E().edicts.IndexOf(e), model);
  if (e != nullptr) e->v.model = E().strings.Alloc(model);
}
int ModelIndex(const char* model) {
  E().log.Record("ModelIndex", model);
  return 1;
}
// Besides the two corners, the size is derived per axis: mins of -16 and maxs of 16 give a size of
// 32. The call is logged before the null check, so a call on a null entity can be seen in the log
// too.
void SetSize(Edict* e, const float* mins, const float* maxs) {
  E().log.Record("SetSize", E().edicts.IndexOf(e), Vec(mins), Vec(maxs));
  if (e == nullptr) return;
  for (int i = 0; i < 3; ++i) {
    e->v.mins[i] = mins[i];
    e->v.maxs[i] = maxs[i];
    e->v.size[i] = maxs[i] - mins[i];
  }
}
// The search resumes one past start, so a caller walks all matches by passing each result back in.
// With start at index 5 it begins at 6; with a null start it begins at 0, the world included. The
// walk ends with null.
Edict* FindEntityByString(Edict* start, const char* field, const char* value) {
  E().log.Record("FindEntityByString", E().edicts.IndexOf(start), field, value);
  int from = start == nullptr ? 0 : E().edicts.IndexOf(start) + 1;
  for (int i = from; i < E().edicts.count(); ++i) {
    Edict* e = E().edicts.At(i);
    if (e->free != 0) continue;
    // Only four field names are known. For another name s stays 0, and the value is compared with
    // the text at offset 0.
    EngineString s = 0;
    if (std::strcmp(field, "classname") == 0) s = e->v.classname;
    else if (std::strcmp(field, "targetname") == 0) s = e->v.targetname;
    else if (std::strcmp(field, "target") == 0) s = e->v.target;
    else if (std::strcmp(field, "netname") == 0) s = e->v.netname;
    if (std::strcmp(E().strings.At(s), value) == 0) return e;
  }
  return nullptr;
}
// Resumes after start like the search by string, but a null start begins at 1, so the world entity
// is not returned by a fresh search.
Edict* FindEntityInSphere(Edict* start, const float* origin, float radius) {
  E().log.Record("FindEntityInSphere", E().edicts.IndexOf(start), Vec(origin), radius);
  int from = start == nullptr ? 1 : E().edicts.IndexOf(start) + 1;
  for (int i = from; i < E().edicts.count(); ++i) {
    Edict* e = E().edicts.At(i);
    if (e->free != 0) continue;
    // Squared distances are compared, which avoids a square root. It is measured to the entity's
    // origin, not to its box, and the edge counts as inside: an offset of (3, 4, 0) gives 25,
    // which a radius of 5 still finds.
    float d2 = 0;
    for (int k = 0; k < 3; ++k) d2 += (e->v.origin[k] - origin[k]) * (e->v.origin[k] - origin[k]);
    if (d2 <= radius * radius) return e;
  }
  return nullptr;
}
Edict* CreateEntity() {
  E().log.Record("CreateEntity");
  return E().edicts.Allocate();
}
void RemoveEntity(Edict* e) {
  E().log.Record("RemoveEntity", E().edicts.IndexOf(e));
  E().edicts.Free(e);
}
Edict* CreateNamedEntity(EngineString classname) {
  E().log.Record("CreateNamedEntity", E().strings.At(classname));
  // Allocate can come back with null, which is passed on to the caller. The class name is kept as
  // the offset it came in as, with no new string made.
  Edict* e = E().edicts.Allocate();
  if (e != nullptr) e->v.classname = classname;
  return e;
}
void SetOrigin(Edict* e, const float* origin) {
  E().log.Record("SetOrigin", E().edicts.IndexOf(e), Vec(origin));
  if (e != nullptr) std::memcpy(e->v.origin, origin, sizeof e->v.origin);
}
void EmitSound(Edict* e, int channel, const char* sample, float volume, float attenuation, int flags, int pitch) {
  E().log.Record("EmitSound", E().edicts.IndexOf(e), channel, sample, volume, attenuation, flags, pitch);
}
void TraceLine(const float* start, const float* end, int ignore, Edict* skip, TraceResult* out) {
  E().log.Record("TraceLine", Vec(start), Vec(end), ignore, E().edicts.IndexOf(skip));
  // Hull 0 is the line trace. EngineTrace takes the hull before the ignore value, the reverse of
  // the order in the TraceHull entry.
  E().world.EngineTrace(start, end, 0, ignore, skip, E().edicts.At(0), *out);
}
void TraceHull(const float* start, const float* end, int ignore, int hull, Edict* skip, TraceResult* out) {
  E().log.Record("TraceHull", Vec(start), Vec(end), ignore, hull, E().edicts.IndexOf(skip));
  // Only the lowest bit of ignore reaches the world for a hull trace, so 3 acts as 1 and 2 as 0.
  // The log line above keeps the value as it was passed.
  E().world.EngineTrace(start, end, hull, ignore & 1, skip, E().edicts.At(0), *out);
}
void ServerPrint(const char* text) { E().log.Record("ServerPrint", text); }
void EngineServerCommand(const char* line) {
  E().log.Record("EngineServerCommand", line);
  // The line is only queued here. It runs when ServerExecute empties the queue, so a test sees no
  // effect of the command before that.
  E().commands.Queue(line);
}
void ServerExecute() {
  E().log.Record("ServerExecute");
  E().commands.RunQueue();
}
// The formatted command is only logged, cut at 1023 characters; it is not run as a client command.
// Use RunClientCommand to have the game handle one.
void EngineClientCommand(Edict* client, const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  E().log.Record("EngineClientCommand", E().edicts.IndexOf(client), text);
}
void LightStyle(int style, const char* pattern) { E().log.Record("LightStyle", style, pattern); }
int EngineDecalIndex(const char* name) {
  E().log.Record("EngineDecalIndex", name);
  // A null name is looked up as an empty one, since the map cannot take a null key. A name the
  // test did not put into decals answers 0.
  auto found = E().decals.find(name != nullptr ? name : "");
  return found != E().decals.end() ? found->second : 0;
}
int PointContents(const float* point) {
  E().log.Record("PointContents", Vec(point));
  return E().world.PointContents(point);
}
void MessageBegin(int destination, int type, const float* origin, Edict* target) {
  E().log.Record("MessageBegin", destination, type, E().edicts.IndexOf(target));
  // The origin goes to the message recorder only; the log line leaves it out.
  E().messages.Begin(destination, type, origin, target);
}
void MessageEnd() {
  E().log.Record("MessageEnd");
  E().messages.End();
}
// The shared path of the five integer writes: the entry name goes to the log, and the kind tells a
// reader of the message which width was meant. The value is kept as a full int, not cut to that
// width.
void WriteInt(const char* entry, MessageField::Kind kind, int value) {
  E().log.Record(entry, value);
  MessageField f;
  f.kind = kind;
  f.number = value;
  E().messages.Write(f);
}
void WriteByte(int v) { WriteInt("WriteByte", MessageField::Byte, v); }
void WriteChar(int v) { WriteInt("WriteChar", MessageField::Char, v); }
void WriteShort(int v) { WriteInt("WriteShort", MessageField::Short, v); }
void WriteLong(int v) { WriteInt("WriteLong", MessageField::Long, v); }
void WriteEntity(int v) { WriteInt("WriteEntity", MessageField::Entity, v); }
void WriteAngle(float v) {
  E().log.Record("WriteAngle", v);
  MessageField f;
  f.kind = MessageField::Angle;
  f.real = v;
  E().messages.Write(f);
}
void WriteCoord(float v) {
  E().log.Record("WriteCoord", v);
  MessageField f;
  f.kind = MessageField::Coord;
  f.real = v;
  E().messages.Write(f);
}
void WriteString(const char* v) {
  E().log.Record("WriteString", v);
  MessageField f;
  f.kind = MessageField::String;
  // A null text becomes an empty string in the message, while the log is given the pointer as it
  // came.
  f.text = v != nullptr ? v : "";
  E().messages.Write(f);
}
void EngineRegisterVariable(EngineVariableRecord* record) {
  E().log.Record("EngineRegisterVariable", record != nullptr ? record->name : nullptr);
  E().cvars.Register(record);
}
float CvarGetFloat(const char* name) {
  E().log.Record("CvarGetFloat", name);
  EngineVariableRecord* r = E().cvars.Find(name);
  // An unknown variable reads as 0, so this entry cannot tell it from one set to 0. CvarGetString
  // returns null in that case.
  return r != nullptr ? r->value : 0.0f;
}
const char* CvarGetString(const char* name) {
  E().log.Record("CvarGetString", name);
  EngineVariableRecord* r = E().cvars.Find(name);
  return r != nullptr ? r->text : nullptr;
}
// Sets by name and goes through SetText, so the number is turned into text first. An unknown name
// is logged and otherwise ignored; no variable is created.
void EngineSetVariableValue(const char* name, float value) {
  E().log.Record("EngineSetVariableValue", name, value);
  if (EngineVariableRecord* r = E().cvars.Find(name)) {
    char text[64];
    // %g keeps six significant digits and drops trailing zeros: 800 becomes "800" and 0.05 becomes
    // "0.05", but 1234567 becomes "1.23457e+06".
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    E().cvars.SetText(r, text);
  }
}
void AlertMessage(int level, const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  E().log.Record("AlertMessage", level, text);
}
void* EntityPrivateData(Edict* e) { return e != nullptr ? e->private_data : nullptr; }
// Only the pointer is cleared. The block it pointed to is not released here, so its owner must do
// that.
void FreeEntPrivateData(Edict* e) {
  E().log.Record("FreeEntPrivateData", E().edicts.IndexOf(e));
  if (e != nullptr) e->private_data = nullptr;
}
const char* StringFromOffset(EngineString offset) { return E().strings.At(offset); }
EngineString AllocString(const char* text) { return E().strings.Alloc(text); }
int IndexOfEdict(const Edict* e) { return E().edicts.IndexOf(e); }
Edict* EntityOfEntIndex(int index) { return E().edicts.At(index); }
void* GetModelPtr(Edict* e) {
  E().log.Record("GetModelPtr", E().edicts.IndexOf(e));
  // Models are looked up by entity index, and an entity without one gets null. The pointer leads
  // into the engine's own storage, so it holds only while that entry is left alone.
  auto it = E().models.find(E().edicts.IndexOf(e));
  return it != E().models.end() ? it->second.data() : nullptr;
}
void GetBonePosition(Edict* e, int bone, float* origin, float* angles) {
  E().log.Record("GetBonePosition", E().edicts.IndexOf(e), bone);
  // Positions are keyed by entity index and bone number together. A pair that was not set gives
  // the origin 0, 0, 0, and the angles are zero in either case. Each output pointer may be null on
  // its own.
  auto it = E().bones.find({E().edicts.IndexOf(e), bone});
  for (int i = 0; i < 3; ++i) {
    if (origin != nullptr) origin[i] = it != E().bones.end() ? it->second[i] : 0.0f;
    if (angles != nullptr) angles[i] = 0.0f;
  }
}
int RegUserMsg(const char* name, int size) {
  E().log.Record("RegUserMsg", name, size);
  return E().messages.Register(name, size);
}
void ClientPrintf(Edict* client, int kind, const char* text) {
  E().log.Record("ClientPrintf", E().edicts.IndexOf(client), kind, text);
}
const char* Cmd_Args() { return E().commands.ArgumentsText().c_str(); }
// An index below zero or past the last argument gives an empty string, not null, so callers can
// compare the result directly.
const char* Cmd_Argv(int index) {
  const auto& a = E().commands.Arguments();
  return index >= 0 && static_cast<size_t>(index) < a.size() ? a[index].c_str() : "";
}
int Cmd_Argc() { return static_cast<int>(E().commands.Arguments().size()); }
// Random draws always give the low end, so a draw from 5 to 9 is 5 and test runs repeat exactly.
// RandomFloat does the same.
int32_t RandomLong(int32_t low, int32_t high) { return low; }
float RandomFloat(float low, float high) { return low; }
// The file's bytes stay owned by loaded_files, and the caller gets a pointer into them. It holds
// until EngineFreeFile is called with it or the same path is loaded again, which replaces the
// buffer.
uint8_t* EngineLoadFile(const char* path, int* length) {
  E().log.Record("EngineLoadFile", path);
  // Below the working folder even for a game folder given as an absolute path.
  std::string game_dir = E().profile().game_dir;
  while (!game_dir.empty() && game_dir[0] == '/') game_dir.erase(0, 1);
  // With the leading slashes gone the path is relative: "/srv/game" and "maps/a.txt" give
  // "srv/game/maps/a.txt".
  const std::string file = game_dir + "/" + path;
  // With an error code the file check reports a missing path as false instead of throwing.
  std::error_code error;
  std::ifstream in;
  // A folder is no file to the engine's file system.
  if (std::filesystem::is_regular_file(file, error)) in.open(file, std::ios::binary);
  if (!in.is_open() || !in) {
    if (length != nullptr) *length = 0;
    return nullptr;
  }
  // The extra parentheses round the first iterator are needed; without them the line would declare
  // a function.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The added zero lets callers read a text file as a C string. It is not part of the reported
  // length: a 10-byte file is kept as 11 bytes and reports 10.
  bytes.push_back(0);
  ++E().files_loaded;
  auto& kept = E().loaded_files[path] = std::move(bytes);
  if (length != nullptr) *length = static_cast<int>(kept.size() - 1);
  return kept.data();
}
// Finds the file by its data pointer, since that is all the caller has. An unknown pointer is
// logged but not counted, so comparing files_freed with files_loaded shows buffers that were not
// handed back.
void EngineFreeFile(void* data) {
  E().log.Record("EngineFreeFile");
  for (auto it = E().loaded_files.begin(); it != E().loaded_files.end(); ++it) {
    if (it->second.data() == data) {
      ++E().files_freed;
      E().loaded_files.erase(it);
      return;
    }
  }
}
void GetGameDir(char* out) {
  E().log.Record("GetGameDir");
  std::strcpy(out, E().profile().game_dir.c_str());
}
// Recorded only; the entity's own maxspeed stays as it was.
void SetClientMaxspeed(const Edict* client, float speed) {
  E().log.Record("SetClientMaxspeed", E().edicts.IndexOf(client), speed);
}
Edict* CreateFakeClientEntry(const char* name) {
  E().log.Record("CreateFakeClient", name);
  return E().CreateFakeClient(name);
}
int NumberOfEntities() { return E().edicts.count(); }
void RunPlayerMove(Edict* client, const float* angles, float forward, float side, float up, uint16_t buttons,
                   uint8_t impulse, uint8_t msec) {
  // The small unsigned values are widened so the log receives plain ints. The impulse appears only
  // here; the mover is not given it.
  E().log.Record("RunPlayerMove", E().edicts.IndexOf(client), Vec(angles), forward, side, up, static_cast<int>(buttons),
                 static_cast<int>(impulse), static_cast<int>(msec));
  E().mover.Run(client, angles, forward, side, up, buttons, msec, E().world, E().cvars, E().edicts.At(0));
  // The game looks at the command's buttons after the move, as it does after each player command.
  if (EntityApiFunctions* game = E().game_entity_api())
    if (auto post = game->get<EntitySlot::PlayerPostThink>()) post(client);
}
// Both leaf sets come through here and share last_set_origin, so it holds the origin of the latest
// call of either kind. An empty set answers null. Otherwise the pointer leads into the engine's
// vector.
uint8_t* LeafSet(std::vector<uint8_t>& set, const float* origin) {
  for (int i = 0; i < 3; ++i) E().last_set_origin[i] = origin[i];
  return set.empty() ? nullptr : set.data();
}
uint8_t* SetFatPVS(const float* origin) {
  E().log.Record("SetFatPVS", Vec(origin));
  return LeafSet(E().visible_set, origin);
}
uint8_t* SetFatPAS(const float* origin) {
  E().log.Record("SetFatPAS", Vec(origin));
  return LeafSet(E().audible_set, origin);
}
// The set passed in is not looked at: one answer, chosen by the test, serves all entities.
int CheckVisibility(const Edict* entity, uint8_t*) {
  E().log.Record("CheckVisibility", E().edicts.IndexOf(entity));
  return E().visibility_answer;
}
// Traces against the one given entity, unlike TraceLine and TraceHull, and keeps a count of its
// own in the world.
void TraceModel(const float* start, const float* end, int hull, Edict* entity, TraceResult* out) {
  E().log.Record("TraceModel", Vec(start), Vec(end), hull, E().edicts.IndexOf(entity));
  ++E().world.model_traces;
  E().world.TraceEntity(start, end, hull, entity, *out);
}
const char* TraceTexture(Edict* entity, const float* start, const float* end) {
  E().log.Record("TraceTexture", E().edicts.IndexOf(entity), Vec(start), Vec(end));
  // Static, so the returned pointer outlives the call. The next call overwrites it, so a caller
  // that needs the name longer must copy it.
  static std::string name;
  name = E().world.TextureAt(start, end);
  return name.empty() ? nullptr : name.c_str();
}
// An entity with a negative index shares buffer 0. The pointer leads into a string that
// SetClientKeyValue and SetUserInfo change, so fetch it again after either.
char* GetInfoKeyBuffer(Edict* e) {
  int index = E().edicts.IndexOf(e);
  return E().InfoBuffer(index < 0 ? 0 : index).data();
}
// Pairs are stored as \key\value. In \name\Bob\team\2 the key name is found at 0, its value starts
// at 6 and ends at the next backslash, 9, giving Bob. The last value runs to the end of the text.
// A missing key or a null buffer gives an empty string. The result sits in a static string until
// the next call.
const char* InfoKeyValue(const char* buffer, const char* key) {
  static std::string value;
  value.clear();
  std::string text(buffer != nullptr ? buffer : "");
  std::string wanted = "\\" + std::string(key) + "\\";
  size_t at = text.find(wanted);
  if (at != std::string::npos) {
    size_t from = at + wanted.size();
    size_t to = text.find('\\', from);
    value = text.substr(from, to == std::string::npos ? std::string::npos : to - from);
  }
  return value.c_str();
}
// The buffer argument is ignored; the client's index picks the buffer.
void SetClientKeyValue(int client, char*, const char* key, const char* value) {
  E().log.Record("SetClientKeyValue", client, key, value);
  std::string& buffer = E().InfoBuffer(client);
  buffer += "\\" + std::string(key) + "\\" + std::string(value);
}
// The user id is simply the entity index, so it repeats when a client slot is used again.
int GetPlayerUserId(Edict* client) { return E().edicts.IndexOf(client); }
int IsDedicatedServer() {
  E().log.Record("IsDedicatedServer");
  return E().profile().dedicated ? 1 : 0;
}
EngineVariableRecord* EngineFindVariable(const char* name) {
  E().log.Record("EngineFindVariable", name);
  return E().cvars.Find(name);
}
void AddServerCommand(const char* name, void (*handler)()) {
  E().log.Record("AddServerCommand", name);
  E().commands.Add(name, handler);
}
// Pings come from the table the test fills, 0 for a client not in it, and loss is reported as 0.
// Either pointer may be null. This entry leaves no log line.
void GetPlayerStats(const Edict* client, int* ping, int* loss) {
  auto it = E().pings.find(E().edicts.IndexOf(client));
  if (ping != nullptr) *ping = it != E().pings.end() ? it->second : 0;
  if (loss != nullptr) *loss = 0;
}
void EngineSetVariableText(EngineVariableRecord* record, const char* text) {
  E().log.Record("EngineSetVariableText", record != nullptr ? record->name : nullptr, text);
  if (record != nullptr) E().cvars.SetText(record, text);
}
// All clients get the same id, so it cannot be used to tell them apart.
const char* GetPlayerAuthId(Edict* client) {
  E().log.Record("GetPlayerAuthId", E().edicts.IndexOf(client));
  return "SKYPORT_ID_LAN";
}

// ---- dedicated-server interface ----
int SfdsMajor(SfdsApi*) { return kSfdsMajorVersion; }
int SfdsMinor(SfdsApi*) { return E().profile().resfds_minor; }
const SfdsFunctions* SfdsTable(SfdsApi*) { return &E().sfds_functions; }
SfdsServer* SfdsServerRecord(SfdsApi*) { return &E().sfds_server; }
int SfdsClientCount(SfdsServer*) { return E().profile().max_clients; }
// Client slots count from 0 while entity 0 is the world, so slot 0 is entity 1. The result is an
// Edict under another type: SfdsDrop casts it back, and it must not be read as a real SfdsClient.
SfdsClient* SfdsClientAt(SfdsServer*, int index) { return reinterpret_cast<SfdsClient*>(E().edicts.At(index + 1)); }
// The formatted reason, cut at 255 characters, is kept in both the log and dropped_by_sfds before
// the client goes. DropClient ignores a client that is already free, but the reason is recorded
// even then.
void SfdsDrop(SfdsClient* client, bool, const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  E().log.Record("SfdsDropClient", E().edicts.IndexOf(reinterpret_cast<Edict*>(client)), text);
  E().dropped_by_sfds.push_back(text);
  // The interface drops at once, through the game's ClientDisconnect.
  E().DropClient(reinterpret_cast<Edict*>(client));
}

}  // namespace

ServerTestEngine* ServerTestEngine::current() { return g_engine; }

// The profile is moved into profile_ first, so the body must read that member and not the
// parameter. BuildTable depends on it as well.
ServerTestEngine::ServerTestEngine(EngineProfile profile) : profile_(std::move(profile)) {
  g_engine = this;
  edicts.Reset(profile_.max_clients);
  globals_.max_clients = profile_.max_clients;
  globals_.max_entities = EdictPool::kCapacity;
  globals_.string_base = strings.base();
  globals_.time = 1.0f;
  globals_.frame_time = 0.05f;
  // These variables mark the engine kind: host_ver for Fornax3D, build for NG. A profile of kind
  // Both defines the two together.
  if (profile_.kind == EngineKind::Fornax3D || profile_.kind == EngineKind::Both) cvars.Define("host_ver", "1.1.0.4");
  if (profile_.kind == EngineKind::NG || profile_.kind == EngineKind::Both) cvars.Define("build", "8684");
  cvars.Define("sv_gravity", "800");
  cvars.Define("mp_freezetime", "0");
  // The three records form a chain: the interface leads to the function table and the server
  // record, and the server record leads to the clients. They are members, so pointers to them last
  // only as long as this engine.
  sfds = SfdsApi{&SfdsMajor, &SfdsMinor, &SfdsTable, &SfdsServerRecord};
  sfds_server = SfdsServer{&SfdsClientCount, &SfdsClientAt};
  sfds_functions = SfdsFunctions{&SfdsDrop};
  BuildTable();
}

ServerTestEngine::~ServerTestEngine() {
  // The page exists only when the profile asked for an unusable slot. The size must match the one
  // given to mmap in BuildTable.
  if (unusable_page_ != nullptr) munmap(unusable_page_, 4096);
  // If a second engine was built before this one goes away, the pointer already belongs to the
  // second and must stay.
  if (g_engine == this) g_engine = nullptr;
}

// A trap is noted and control returns to the caller; nothing is thrown or stopped here. Slot
// numbers are kept in call order, and the hook runs last, so it sees the count and log already
// updated.
void ServerTestEngine::Trap(int slot) {
  ++trap_count_;
  trapped_.push_back(slot);
  log.Record("Trap", slot);
  if (on_trap_) on_trap_(slot);
}

// The traps go into all slots first and the served entries then overwrite theirs, so the order
// matters. To serve another entry, add its function above and a set line here; without the set
// line the slot goes on trapping.
void ServerTestEngine::BuildTable() {
  static constexpr auto kTraps = MakeTraps(std::make_index_sequence<kEngineSlotCount>());
  for (int i = 0; i < kEngineSlotCount; ++i) table_.slots[i] = reinterpret_cast<void*>(kTraps[i]);
  EngineFunctions& t = table_;
  t.set<EngineSlot::PrecacheModel>(&PrecacheModel);
  t.set<EngineSlot::PrecacheSound>(&PrecacheSound);
  t.set<EngineSlot::SetModel>(&SetModel);
  t.set<EngineSlot::ModelIndex>(&ModelIndex);
  t.set<EngineSlot::SetSize>(&SetSize);
  t.set<EngineSlot::FindEntityByString>(&FindEntityByString);
  t.set<EngineSlot::FindEntityInSphere>(&FindEntityInSphere);
  t.set<EngineSlot::CreateEntity>(&CreateEntity);
  t.set<EngineSlot::RemoveEntity>(&RemoveEntity);
  t.set<EngineSlot::CreateNamedEntity>(&CreateNamedEntity);
  t.set<EngineSlot::SetOrigin>(&SetOrigin);
  t.set<EngineSlot::EmitSound>(&EmitSound);
  t.set<EngineSlot::TraceLine>(&TraceLine);
  t.set<EngineSlot::TraceHull>(&TraceHull);
  t.set<EngineSlot::TraceModel>(&TraceModel);
  t.set<EngineSlot::SetFatPVS>(&SetFatPVS);
  t.set<EngineSlot::SetFatPAS>(&SetFatPAS);
  t.set<EngineSlot::CheckVisibility>(&CheckVisibility);
  t.set<EngineSlot::TraceTexture>(&TraceTexture);
  t.set<EngineSlot::ServerPrint>(&ServerPrint);
  t.set<EngineSlot::EngineServerCommand>(&EngineServerCommand);
  t.set<EngineSlot::ServerExecute>(&ServerExecute);
  t.set<EngineSlot::EngineClientCommand>(&EngineClientCommand);
  t.set<EngineSlot::LightStyle>(&LightStyle);
  t.set<EngineSlot::EngineDecalIndex>(&EngineDecalIndex);
  t.set<EngineSlot::PointContents>(&PointContents);
  t.set<EngineSlot::MessageBegin>(&MessageBegin);
  t.set<EngineSlot::MessageEnd>(&MessageEnd);
  t.set<EngineSlot::WriteByte>(&WriteByte);
  t.set<EngineSlot::WriteChar>(&WriteChar);
  t.set<EngineSlot::WriteShort>(&WriteShort);
  t.set<EngineSlot::WriteLong>(&WriteLong);
  t.set<EngineSlot::WriteAngle>(&WriteAngle);
  t.set<EngineSlot::WriteCoord>(&WriteCoord);
  t.set<EngineSlot::WriteString>(&WriteString);
  t.set<EngineSlot::WriteEntity>(&WriteEntity);
  t.set<EngineSlot::EngineRegisterVariable>(&EngineRegisterVariable);
  t.set<EngineSlot::CvarGetFloat>(&CvarGetFloat);
  t.set<EngineSlot::CvarGetString>(&CvarGetString);
  t.set<EngineSlot::EngineSetVariableValue>(&EngineSetVariableValue);
  t.set<EngineSlot::AlertMessage>(&AlertMessage);
  t.set<EngineSlot::EntityPrivateData>(&EntityPrivateData);
  t.set<EngineSlot::FreeEntPrivateData>(&FreeEntPrivateData);
  t.set<EngineSlot::StringFromOffset>(&StringFromOffset);
  t.set<EngineSlot::AllocString>(&AllocString);
  t.set<EngineSlot::IndexOfEdict>(&IndexOfEdict);
  t.set<EngineSlot::EntityOfEntIndex>(&EntityOfEntIndex);
  t.set<EngineSlot::GetModelPtr>(&GetModelPtr);
  t.set<EngineSlot::GetBonePosition>(&GetBonePosition);
  t.set<EngineSlot::RegUserMsg>(&RegUserMsg);
  t.set<EngineSlot::ClientPrintf>(&ClientPrintf);
  t.set<EngineSlot::Cmd_Args>(&Cmd_Args);
  t.set<EngineSlot::Cmd_Argv>(&Cmd_Argv);
  t.set<EngineSlot::Cmd_Argc>(&Cmd_Argc);
  t.set<EngineSlot::RandomLong>(&RandomLong);
  t.set<EngineSlot::RandomFloat>(&RandomFloat);
  t.set<EngineSlot::EngineLoadFile>(&EngineLoadFile);
  t.set<EngineSlot::EngineFreeFile>(&EngineFreeFile);
  t.set<EngineSlot::GetGameDir>(&GetGameDir);
  t.set<EngineSlot::SetClientMaxspeed>(&SetClientMaxspeed);
  t.set<EngineSlot::CreateFakeClient>(&CreateFakeClientEntry);
  t.set<EngineSlot::RunPlayerMove>(&RunPlayerMove);
  t.set<EngineSlot::NumberOfEntities>(&NumberOfEntities);
  t.set<EngineSlot::GetInfoKeyBuffer>(&GetInfoKeyBuffer);
  t.set<EngineSlot::InfoKeyValue>(&InfoKeyValue);
  t.set<EngineSlot::SetClientKeyValue>(&SetClientKeyValue);
  t.set<EngineSlot::GetPlayerUserId>(&GetPlayerUserId);
  t.set<EngineSlot::IsDedicatedServer>(&IsDedicatedServer);
  t.set<EngineSlot::EngineFindVariable>(&EngineFindVariable);
  t.set<EngineSlot::AddServerCommand>(&AddServerCommand);
  t.set<EngineSlot::GetPlayerStats>(&GetPlayerStats);
  t.set<EngineSlot::EngineSetVariableText>(&EngineSetVariableText);
  t.set<EngineSlot::GetPlayerAuthId>(&GetPlayerAuthId);
  if (profile_.unusable_add_command) {
    // An engine too old to have the entry: its slot leads nowhere readable.
    unusable_page_ = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // This must come after the set lines, or the usable entry would replace it. The address is not
    // null, so a plain null test accepts the slot, while reading or calling through it faults.
    t.slots[static_cast<int>(EngineSlot::AddServerCommand)] = unusable_page_;
  }
}

// Only the pointers are kept, so both tables must outlive their use here. Until they are set,
// connects, commands and drops work without calling the game.
void ServerTestEngine::SetGameTables(EntityApiFunctions* entity_api, NewDllFunctions* new_dll) {
  game_entity_api_ = entity_api;
  game_new_dll_ = new_dll;
}

// Takes the first free client slot, from 1 to max_clients, and returns null when all are in use.
// The game is not called here; the caller does that, as ConnectHuman shows.
Edict* ServerTestEngine::CreateFakeClient(const char* name) {
  for (int i = 1; i <= profile_.max_clients; ++i) {
    Edict* e = edicts.At(i);
    if (e->free == 0) continue;
    // Clears what the slot's last user left in v, so it must come before the fields below are set.
    // Members of the edict outside v are not touched.
    std::memset(static_cast<void*>(&e->v), 0, sizeof e->v);
    e->v.containing_entity = e;
    e->free = 0;
    e->v.netname = strings.Alloc(name);
    e->v.classname = strings.Alloc("player");
    e->v.flags = kFlagFakeClient | kFlagClient;
    // Assigned, not appended, so the info of the slot's last user is gone.
    info_buffers[i] = "\\name\\" + std::string(name);
    return e;
  }
  return nullptr;
}

// Reuses the fake client's setup, then tells the game in the order connect, then put in server. A
// full server gives null and no call to the game.
Edict* ServerTestEngine::ConnectHuman(const char* name, const char* address) {
  Edict* e = CreateFakeClient(name);
  if (e == nullptr) return nullptr;
  // A plain assignment, so the fake-client bit set by CreateFakeClient is dropped.
  e->v.flags = kFlagClient;
  if (game_entity_api_ != nullptr) {
    char reject[128] = {};
    if (auto connect = game_entity_api_->get<EntitySlot::ClientConnect>()) connect(e, name, address, reject);
    if (auto put = game_entity_api_->get<EntitySlot::ClientPutInServer>()) put(e);
  }
  return e;
}

void ServerTestEngine::ClientCommand(Edict* client, const std::string& line) { RunClientCommand(client, line); }

// The old pair is cut out and the new one added at the end, so its place can change. Setting name
// to Al in \name\Bob\team\2 erases the first 9 characters and gives \team\2\name\Al. The game is
// told after the buffer is complete.
void ServerTestEngine::SetUserInfo(Edict* client, const std::string& key, const std::string& value) {
  std::string& buffer = InfoBuffer(edicts.IndexOf(client));
  // Replace the pair when the key is there, as the engine's info functions do.
  std::string wanted = "\\" + key + "\\";
  size_t at = buffer.find(wanted);
  if (at != std::string::npos) {
    size_t end = buffer.find('\\', at + wanted.size());
    buffer.erase(at, end == std::string::npos ? std::string::npos : end - at);
  }
  buffer += wanted + value;
  if (game_entity_api_ != nullptr)
    if (auto changed = game_entity_api_->get<EntitySlot::ClientUserInfoChanged>()) changed(client, buffer.data());
}

// A given table is used in place of the game's own, so a test can send the command to another set
// of entity functions. The arguments are set before the call and cleared after it, so Cmd_Args,
// Cmd_Argv and Cmd_Argc answer for this line only while the handler runs.
void ServerTestEngine::RunClientCommand(Edict* client, const std::string& line, const EntityApiFunctions* table) {
  log.Record("ClientCommand", edicts.IndexOf(client), line.c_str());
  const EntityApiFunctions* t = table != nullptr ? table : game_entity_api_;
  commands.SetArguments(line);
  if (t != nullptr)
    if (auto command = t->get<EntitySlot::ClientCommand>()) command(client);
  commands.ClearArguments();
}

// Null and already free clients are ignored, so a second drop does not tell the game twice. The
// game's handler runs before the entity is freed, while its fields can still be read.
void ServerTestEngine::DropClient(Edict* client) {
  if (client == nullptr || client->free != 0) return;
  log.Record("DropClient", edicts.IndexOf(client));
  if (game_entity_api_ != nullptr)
    if (auto disconnect = game_entity_api_->get<EntitySlot::ClientDisconnect>()) disconnect(client);
  edicts.Free(client);
}

}  // namespace bot::test

// C linkage keeps the name unmangled, so it can be looked up by name in the loaded program. The
// interface is given out only while an engine is alive, its profile has resfds set and the name
// matches; the code is then 0. Otherwise the result is null and the code 1. return_code may be
// null.
extern "C" void* CreateInterface(const char* name, int* return_code) {
  bot::test::ServerTestEngine* engine = bot::test::ServerTestEngine::current();
  if (engine != nullptr && engine->profile().resfds && name != nullptr &&
      std::strcmp(name, bot::kSfdsInterfaceName) == 0) {
    if (return_code != nullptr) *return_code = 0;
    return &engine->sfds;
  }
  if (return_code != nullptr) *return_code = 1;
  return nullptr;
}
