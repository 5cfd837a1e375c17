// In-game voice on the client: the saved ban list, who speaks, what the server is told, and the speaker labels.
#include "hud/voice_status.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "core/bridge.h"
#include "core/entry_points.h"
#include "core/load_order.h"
#include "core/localize.h"
#include "core/msg_reader.h"
#include "hud/hud.h"
#include "hud/hud_text.h"

// Tracks who speaks, keeps the bans and draws the speaker labels. Speaker reports enter
// CVoiceStatus, which updates its bit masks and passes them to CVoiceStatusHud for the labels and
// the local icon. Bans are stored by player id, saved in the game folder and sent to the server as
// a mask when it differs from the one the server last reported. In the masks, player 1 is bit 0.
// CVoiceStatus::Init must run first: it loads the bans, sets the helper, hooks the messages and
// starts the HUD part.
CVoiceStatus g_voiceStatus DM_LOAD_ORDER(DM_ORDER_VOICE_STATUS);
CVoiceStatusHud g_voiceStatusHud DM_LOAD_ORDER(DM_ORDER_VOICE_HUD);

CVoiceStatus* GetVoiceStatus() { return &g_voiceStatus; }
CVoiceStatusHud* GetVoiceHud() { return &g_voiceStatusHud; }

namespace {
// Set by Init and cleared by the destructor, so a message or command outside that span does
// nothing.
CVoiceStatus* g_current = nullptr;  // the voice status the message handlers and the command use

int VoiceMaskMessage(const char* n, int s, void* d) { return g_current ? g_current->HandleVoiceMaskMsg(n, s, d) : 0; }
int ReqStateMessage(const char* n, int s, void* d) { return g_current ? g_current->HandleReqStateMsg(n, s, d) : 0; }
void ShowBannedCommand() {
  if (g_current) g_current->CmdShowBanned();
}

std::string BanPath(const char* folder) { return std::string(folder) + "/" + kVoiceBanFile; }

// One read may return fewer bytes than asked, so this loops until all have come. End of file
// counts as failure, which is how a cut-off record is noticed.
bool ReadAll(int fd, void* data, size_t size) {
  auto* p = static_cast<uint8_t*>(data);
  while (size > 0) {
    ssize_t n = ::read(fd, p, size);
    if (n <= 0) return false;
    p += n, size -= static_cast<size_t>(n);
  }
  return true;
}

// Continues after a partial write; a write of 0 bytes counts as failure, or the loop might not
// end.
bool WriteAll(int fd, const void* data, size_t size) {
  auto* p = static_cast<const uint8_t*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd, p, size);
    if (n <= 0) return false;
    p += n, size -= static_cast<size_t>(n);
  }
  return true;
}

// The caller owns the copy and frees it with delete[]. Null comes back for a null text or when
// memory runs out.
char* CopyText(const char* text) {
  if (!text) return nullptr;
  size_t n = std::strlen(text);
  char* copy = new (std::nothrow) char[n + 1];
  if (copy) std::memcpy(copy, text, n + 1);
  return copy;
}

bool LevelLoaded() {
  const char* level = Engine().levelName ? Engine().levelName() : nullptr;
  return level && level[0];
}

// The player's engine id; false when the engine has none.
bool PlayerId(int player, uint8_t id[16]) {
  // The engine fills a local buffer first, so the caller's id stays untouched on failure.
  char raw[16] = {};
  if (!Engine().playerUniqueId || !Engine().playerUniqueId(player, raw)) return false;
  std::memcpy(id, raw, 16);
  return true;
}

// The bit must be 0 to 31; a larger shift is undefined.
bool Set(uint32_t mask, int bit) { return (mask >> bit) & 1u; }
}  // namespace

// --- the ban list -----------------------------------------------------------

VoiceBanList::VoiceBanList() {
  // Each bucket is a ring that starts and ends at its head, and an empty one points at itself.
  // Adding and unlinking therefore need no null checks.
  for (Node& head : buckets_) head.prev = head.next = &head;
}

VoiceBanList::~VoiceBanList() { Clear(); }

// The sum is at most 16 * 255 = 4080, so it can't overflow. Ids with the same bytes in another
// order share a bucket, which is why Find compares all 16 bytes.
int VoiceBanList::Bucket(const uint8_t id[16]) {
  int sum = 0;
  for (int i = 0; i < 16; ++i) sum += id[i];
  return sum % 256;
}

VoiceBanList::Node* VoiceBanList::Find(const uint8_t id[16]) const {
  const Node& head = buckets_[Bucket(id)];
  for (Node* n = head.next; n != &head; n = n->next)
    if (std::memcmp(n->id, id, 16) == 0) return n;
  return nullptr;
}

// Links the new node in just before the head, at the end of the ring. It does not look for
// duplicates; SetBanned calls Find before it comes here.
bool VoiceBanList::Append(const uint8_t id[16]) {
  Node* n = new (std::nothrow) Node;
  if (!n) return false;  // an entry without memory is skipped
  std::memcpy(n->id, id, 16);
  Node& head = buckets_[Bucket(id)];
  n->prev = head.prev;
  n->next = &head;
  head.prev->next = n;
  head.prev = n;
  return true;
}

void VoiceBanList::Clear() {
  for (Node& head : buckets_) {
    for (Node* n = head.next; n != &head;) {
      // The next pointer is read before the node that holds it is deleted.
      Node* next = n->next;
      delete n;
      n = next;
    }
    head.prev = head.next = &head;
  }
}

bool VoiceBanList::IsBanned(const uint8_t id[16]) const { return Find(id) != nullptr; }

// True means the list really changed, and SetPlayerBlockedState saves only then. Banning a banned
// id, unbanning an unknown one or running out of memory gives false.
bool VoiceBanList::SetBanned(const uint8_t id[16], bool banned) {
  Node* n = Find(id);
  if (banned && !n) return Append(id);
  if (!banned && n) {
    n->prev->next = n->next;
    n->next->prev = n->prev;
    delete n;
    return true;
  }
  return false;
}

VoiceBanList::LoadResult VoiceBanList::LoadFile(const char* folder) {
  // The old entries go first, so a failed load leaves an empty list.
  Clear();
  const int fd = ::open(BanPath(folder).c_str(), O_RDONLY | O_CLOEXEC);
  // A missing file is told apart from an unreadable one because Init accepts the first as a valid
  // empty list.
  if (fd < 0) return errno == ENOENT ? LoadResult::Absent : LoadResult::Unreadable;
  int32_t version = 0;
  LoadResult result = LoadResult::Read;
  if (!ReadAll(fd, &version, sizeof version)) {
    result = LoadResult::Unreadable;
  } else if (version != 1) {
    result = LoadResult::OtherVersion;
  } else {
    const off_t size = ::lseek(fd, 0, SEEK_END);
    // The file is a 4-byte version followed by 16-byte ids: 52 bytes give (52 - 4) / 16 = 3
    // records. Leftover bytes at the end are ignored.
    const off_t records = size >= 4 ? (size - 4) / 16 : 0;
    ::lseek(fd, 4, SEEK_SET);
    for (off_t i = 0; i < records; ++i) {
      uint8_t id[16];
      if (!ReadAll(fd, id, sizeof id)) break;
      Append(id);
    }
  }
  ::close(fd);
  return result;
}

bool VoiceBanList::SaveFile(const char* folder) const {
  const std::string path = BanPath(folder);
  // Created as a plain create would make the list (the umask applies), then given the old list's mode, so the
  // rename below keeps what the player set.
  const std::string temp = path + "." + std::to_string(::getpid()) + ".tmp";
  // O_EXCL makes the open fail if the name exists, so an existing file is never written into.
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0 && errno == EEXIST) {
    // Left by an earlier run of this process id that ended mid-save.
    ::unlink(temp.c_str());
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  }
  if (fd < 0) return false;
  struct stat old {};
  // The mask drops the file type bits and keeps the permissions. With no old list, stat fails and
  // the new file keeps its creation mode.
  if (::stat(path.c_str(), &old) == 0 && ::fchmod(fd, old.st_mode & 07777) != 0) {
    ::close(fd);
    ::unlink(temp.c_str());
    return false;
  }
  const int32_t version = 1;
  bool ok = WriteAll(fd, &version, sizeof version);
  // After the first failed write, ok stays false and the remaining ids are skipped.
  ForEach([&](const uint8_t* id) { ok = ok && WriteAll(fd, id, 16); });
  // fsync and close stand to the left of && so that they run even after a failed write; the other
  // way round, the descriptor would stay open.
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  // Renamed over the list only once whole: a crash mid-write leaves the old list.
  if (ok && ::rename(temp.c_str(), path.c_str()) == 0) return true;
  ::unlink(temp.c_str());
  return false;
}

// --- the voice manager ------------------------------------------------------

CVoiceStatus::~CVoiceStatus() {
  // Must come before the folder is freed, because SaveBanList builds its path from it.
  SaveBanList();
  delete[] m_gameFolder;
  m_gameFolder = nullptr;
  if (g_current == this) g_current = nullptr;
}

void CVoiceStatus::PlayerTextColor(int player, int color[3]) {
  if (m_helper) m_helper->PlayerTextColor(player, color);
}
int CVoiceStatus::GetBottomMargin() { return m_helper ? m_helper->GetBottomMargin() : 0; }
// Without a helper, labels are allowed.
bool CVoiceStatus::SpeakerLabelsAllowed() { return m_helper ? m_helper->SpeakerLabelsAllowed() : true; }

void CVoiceStatus::Debug(const char* format, ...) const {
  // Prints nothing until Init has registered the cvar and its value is not 0.
  if (!m_pCvarDebug || m_pCvarDebug->value == 0.0f) return;
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  Engine().consolePrint(line);
}

void CVoiceStatus::Init(IVoiceStatusHelper* helper) {
  EngineFuncTable& e = Engine();
  m_pCvarModEnable = e.registerCvar("voice_modenable", "1", 1);
  m_pCvarDebug = e.registerCvar("voice_clientdebug", "0", 0);
  e.addCommand("voice_showbanned", ShowBannedCommand);
  // A second start-up keeps what the first one read.
  if (!m_gameFolder) {
    m_gameFolder = CopyText(e.gameDirectory ? e.gameDirectory() : nullptr);
    if (m_gameFolder) {
      const VoiceBanList::LoadResult read = m_banList.LoadFile(m_gameFolder);
      // An unreadable file or one of another version leaves this false, so SaveBanList won't
      // overwrite it unless the player changes a ban.
      m_banListLoaded = read == VoiceBanList::LoadResult::Read || read == VoiceBanList::LoadResult::Absent;
      m_banListChanged = 0;
    }
  }
  g_current = this;
  m_helper = helper;
  e.hookUserMessage("VoiceMask", VoiceMaskMessage);
  e.hookUserMessage("ReqState", ReqStateMessage);
  // The HUD part gets this object as its status source and asks it who is talking when it places
  // the head icons.
  g_voiceStatusHud.Init(helper, this);
}

void CVoiceStatus::SaveBanList() {
  // Saves only a list that was loaded properly or that the player has changed. An empty list from
  // a failed load thus doesn't replace the file.
  if (!m_gameFolder || !(m_banListLoaded || m_banListChanged)) return;
  if (m_banList.SaveFile(m_gameFolder)) m_banListLoaded = 1;
}

void CVoiceStatus::Frame(double) {
  if (!Engine().clientTime) return;
  // Checks the server state about once a second. UpdateServerState sets the time itself, so a call
  // from elsewhere also delays the next check.
  if (Engine().clientTime() - m_lastServerStateTime > 1.0f) UpdateServerState(false);
}

bool CVoiceStatus::IsPlayerBanned(int player) {
  uint8_t id[16];
  return PlayerId(player, id) && m_banList.IsBanned(id);
}

void CVoiceStatus::SetPlayerBlockedState(int player, bool blocked) {
  Debug("CVoiceStatus::SetPlayerBlockedState part 1\n");
  uint8_t id[16];
  if (!PlayerId(player, id)) return;
  Debug("CVoiceStatus::SetPlayerBlockedState part 2\n");
  Debug("CVoiceStatus::SetPlayerBlockedState: setting player %d ban to %d\n", player, !m_banList.IsBanned(id));
  // Writes the file only on a real change; the server state is checked in either case.
  if (m_banList.SetBanned(id, blocked)) {
    // Kept at once: a save at unload is lost when the process is killed.
    m_banListChanged = 1;
    SaveBanList();
  }
  UpdateServerState(false);
}

// Tells the server whether voice is on and which players are banned. Unforced, it sends only what
// differs from the last known server state; forced, it sends both commands.
void CVoiceStatus::UpdateServerState(bool forced) {
  EngineFuncTable& e = Engine();
  if (!LevelLoaded()) {
    Debug("CVoiceStatus::UpdateServerState: pLevelName[0]==0\n");
    return;
  }
  const int enable = m_pCvarModEnable && m_pCvarModEnable->value != 0.0f ? 1 : 0;
  // m_serverVoiceEnable holds the value last sent or last reported by VoiceMask, whichever came
  // later.
  if (forced || enable != m_serverVoiceEnable) {
    m_serverVoiceEnable = enable;
    char command[32];
    std::snprintf(command, sizeof command, "VModEnable %d", enable);
    e.serverCommand(command);
    Debug("CVoiceStatus::UpdateServerState: Sending '%s'\n", command);
  }
  uint32_t banMask = 0, serverMask = 0;
  for (int player = 1; player <= 32; ++player) {
    uint8_t id[16];
    if (!PlayerId(player, id)) continue;
    if (m_banList.IsBanned(id)) banMask |= 1u << (player - 1);
    // Server bits count only for players who have an id now, so the bit of an empty slot doesn't
    // look like a difference.
    if (Set(m_ServerBannedPlayers, player - 1)) serverMask |= 1u << (player - 1);
  }
  char text[32];
  std::snprintf(text, sizeof text, "vban %x", banMask);
  // With players 1 and 3 banned the mask is 1 + 4 = 5 and the text is "vban 5". Sending does not
  // change m_ServerBannedPlayers; only a VoiceMask message does, so the command is repeated at
  // later checks until the server reports the same mask.
  if (banMask == serverMask && !forced) {
    Debug("CVoiceStatus::UpdateServerState: no change\n");
  } else {
    Debug("CVoiceStatus::UpdateServerState: Sending '%s'\n", text);
    e.sendToServer(text);
  }
  // Also set when nothing was sent, which keeps Frame to its one-second pace.
  m_lastServerStateTime = e.clientTime();
}

// Takes -1 for the local player, -2 for the loopback and 1 to 32 for a player; other numbers
// change no mask.
void CVoiceStatus::UpdateSpeakerStatus(int entity, int talking) {
  EngineFuncTable& e = Engine();
  if (!LevelLoaded()) return;
  Debug("CVoiceStatus::UpdateSpeakerStatus: ent %d talking = %d\n", entity, talking);
  if (entity == -1) {
    m_localTalking = static_cast<uint8_t>(talking != 0);
    if (talking) e.clientCommand("voice_modenable 1");
    EntityRecord* local = e.localPlayer();
    if (!local) return;
    // The HUD part's numbering differs: there -2 means the local player's icon, not the loopback.
    g_voiceStatusHud.UpdateSpeakerStatus(-2, talking);
    const int n = local->index;
    if (n >= 1 && n <= 32) {
      const uint32_t bit = 1u << (n - 1);
      m_speakingMask = talking ? (m_speakingMask | bit) : (m_speakingMask & ~bit);
      // Heard bits are set but not cleared here, so GetSpeakerStatus can tell a player who has
      // gone quiet from one not yet heard.
      m_heardMask |= bit;
    }
  } else if (entity == -2) {
    m_loopbackTalking = static_cast<uint8_t>(talking != 0);
  } else if (entity >= 1 && entity <= 32) {
    g_voiceStatusHud.UpdateSpeakerStatus(entity, talking);
    const uint32_t bit = 1u << (entity - 1);
    if (talking) {
      m_speakingMask |= bit;
      m_heardMask |= bit;
    } else {
      m_speakingMask &= ~bit;
    }
  }
  if (entity != 0) g_voiceStatusHud.LayoutLabels();
}

// Gives 1 for talking, 2 for banned, 3 for no id or not yet heard, and 4 for heard but silent now.
// The ban is tested first, so a banned player who talks still gives 2. The index starts at 0,
// while PlayerId counts from 1.
int CVoiceStatus::GetSpeakerStatus(int playerIndex) {
  uint8_t id[16];
  if (!PlayerId(playerIndex + 1, id)) return 3;
  if (m_banList.IsBanned(id)) return 2;
  // The range check comes before the mask test because Set can't take a bit outside 0 to 31.
  if (playerIndex < 0 || playerIndex >= 32 || !Set(m_heardMask, playerIndex)) return 3;
  return Set(m_speakingMask, playerIndex) ? 1 : 4;
}

int CVoiceStatus::HandleVoiceMaskMsg(const char*, int size, void* data) {
  CMessageReader msg(data, size);
  Debug("CVoiceStatus::HandleVoiceMaskMsg\n");
  // The reads must keep the message's order: audible mask, banned mask, then the voice flag byte.
  m_AudiblePlayers = static_cast<uint32_t>(msg.ReadLong());
  m_ServerBannedPlayers = static_cast<uint32_t>(msg.ReadLong());
  Debug("    - m_AudiblePlayers[%d] = %lu\n", 0, static_cast<unsigned long>(m_AudiblePlayers));
  Debug("    - m_ServerBannedPlayers[%d] = %lu\n", 0, static_cast<unsigned long>(m_ServerBannedPlayers));
  m_serverVoiceEnable = msg.ReadByte();
  return 1;
}

int CVoiceStatus::HandleReqStateMsg(const char*, int, void*) {
  Debug("CVoiceStatus::HandleReqStateMsg\n");
  // Forced, because the server asked and needs an answer even when nothing has changed.
  UpdateServerState(true);
  return 1;
}

void CVoiceStatus::CmdShowBanned() {
  EngineFuncTable& e = Engine();
  e.consolePrint("------- BANNED PLAYERS -------\n");
  int number = 0;
  m_banList.ForEach([&](const uint8_t* id) {
    char line[96];
    std::snprintf(line, sizeof line, "Ban %d: %2x%2x%2x%2x%2x%2x%2x%2x%2x%2x%2x%2x%2x%2x%2x%2x\n", number++, id[0],
                  id[1], id[2], id[3], id[4], id[5], id[6], id[7], id[8], id[9], id[10], id[11], id[12], id[13], id[14],
                  id[15]);
    // Works on the whole line, so "Ban" is printed as "BAN" along with the hex digits.
    for (char* c = line; *c; ++c)
      if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
    e.consolePrint(line);
  });
  e.consolePrint("------------------------------\n");
}

// --- speaker labels ---------------------------------------------------------

VoiceLabel::~VoiceLabel() {
  // The label owns both texts, made by CopyText; delete[] accepts null.
  delete[] location;
  delete[] name;
}

// Builds the drawn text from name and location. It must run after either changes, since Draw and
// LayoutLabels read only the finished text.
void VoiceLabel::BuildText() {
  text[0] = '\0';
  if (!name) return;
  if (!location) {
    std::snprintf(text, sizeof text, "%s   ", name);
    return;
  }
  const char* format = Localize_Lookup("#Voice_Location");
  // A lookup that returns the key itself counts as no translation, and the built-in form with "@"
  // is used.
  if (!format || std::strcmp(format, "#Voice_Location") == 0) {
    std::snprintf(text, sizeof text, "%s @ %s   ", name, location);
    return;
  }
  // The translation's first placeholder takes the name, the second the location; "%" + any one character + "s"
  // counts as one. Anything else is copied as it stands.
  size_t out = 0;
  int filled = 0;
  auto put = [&](char c) {
    // Characters that don't fit are dropped, and one byte is always left for the end mark.
    if (out + 1 < sizeof text) text[out++] = c;
  };
  for (const char* p = format; *p;) {
    const bool plain = p[0] == '%' && p[1] == 's';
    // Testing p[1] before p[2] keeps the read inside the string when "%" is its last character.
    // With "%s (%s)", the name Ann and the location Bridge, the result is "Ann (Bridge)".
    const bool wide = p[0] == '%' && p[1] && p[1] != 's' && p[2] == 's';
    if (filled < 2 && (plain || wide)) {
      for (const char* v = filled == 0 ? name : location; *v; ++v) put(*v);
      ++filled;
      p += plain ? 2 : 3;
    } else {
      put(*p++);
    }
  }
  text[out] = '\0';
}

// An empty value clears the location, and a translated one replaces it. Without a translation, a
// "#" key clears it too, while any other text leaves the label as it was.
void VoiceLabel::SetLocation(const char* value) {
  if (!value || !value[0]) {
    delete[] location;
    location = nullptr;
    BuildText();
    return;
  }
  const char* translated = Localize_Lookup(value);
  if (!translated || std::strcmp(translated, value) == 0) {
    if (value[0] != '#') return;
    delete[] location;
    location = nullptr;
  } else if (!location || std::strcmp(location, translated) != 0) {
    delete[] location;
    location = CopyText(translated);
  }
  BuildText();
}

CVoiceStatusHud::~CVoiceStatusHud() {
  // The list holds plain pointers that this object owns.
  for (VoiceLabel* label : m_labels) delete label;
  m_labels.clear();
}

void CVoiceStatusHud::Init(IVoiceStatusHelper* helper, IVoiceStatus* status) {
  m_helper = helper;
  m_status = status;
  // CreateEntities does nothing while the icon is 0; VidInit loads it.
  m_voiceIcon = 0;
  g_hud.RegisterElement(this);
  m_iFlags = kHudDraw | kHudThink;
  m_localShown = 0;
  // Without the renderer the textures are not loaded here, and Draw skips the local icon while its
  // texture is 0.
  if (RenderHeld() && g_bridge.render.loadTexture) {
    m_localTexture = g_bridge.render.loadTexture("gfx/kgui/icntlk_pl.tga", nullptr, 0, 6145);
    m_speakerTexture = g_bridge.render.loadTexture("gfx/kgui/speaker4.tga", nullptr, 0, 6145);
  }
}

int CVoiceStatusHud::VidInit() {
  EngineFuncTable& e = Engine();
  m_headOffset = 45.0f;
  int length = 0;
  if (uint8_t* file = e.loadGameFile("scripts/voicemodel.txt", 5, &length)) {
    char token[1024] = {};
    e.parseToken(reinterpret_cast<const char*>(file), token);
    // Only a first token that starts with a digit replaces the default: "60" gives 60, while "-5"
    // or a missing file leaves 45.
    if (token[0] >= '0' && token[0] <= '9') m_headOffset = static_cast<float>(std::atof(token));
    // The token was copied out, so the file can go now.
    e.freeGameFile(file);
  }
  m_voiceIcon = e.loadSprite("sprites/voiceicon.spr");
  return 1;
}

void CVoiceStatusHud::CreateEntities() {
  if (!m_voiceIcon || !m_status) return;
  EngineFuncTable& e = Engine();
  EntityRecord* local = e.localPlayer();
  for (int player = 1; player <= 32; ++player) {
    // The status counts players from 0, and 1 means talking.
    if (m_status->GetSpeakerStatus(player - 1) != 1) continue;
    EntityRecord* ent = e.entityByIndex(player);
    if (!ent) continue;
    // A message number behind the local player's means the entity was not in the latest update, so
    // its position is old.
    if (local && ent->curState.messageNumber < local->curState.messageNumber) continue;
    if (ent->curState.effects & 128) continue;
    // The local player's own icon appears only in third person.
    if (ent == local && !CL_IsThirdPerson()) continue;
    EntityRecord& head = m_heads[player - 1];
    // The record is reused for the same player, so it is cleared before being filled again.
    std::memset(&head, 0, sizeof head);
    head.curState.renderMode = 5;
    head.curState.renderAmount = 255;
    head.curState.renderFx = 14;
    head.curState.scale = 0.5f;
    head.curState.frame = 0.0f;
    head.curState.frameRate = 1.0f;
    head.baseline.renderAmount = 255;
    head.model = e.modelByIndex(static_cast<int>(m_voiceIcon));
    head.origin[0] = ent->origin[0];
    head.origin[1] = ent->origin[1];
    head.origin[2] = ent->origin[2] + m_headOffset;
    e.addVisibleEntity(&head);
  }
}

// Searching for -1 finds a label that is free for reuse.
VoiceLabel* CVoiceStatusHud::LabelOf(int playerIndex) {
  for (VoiceLabel* label : m_labels)
    if (label->playerIndex == playerIndex) return label;
  return nullptr;
}

void CVoiceStatusHud::UpdateSpeakerStatus(int entity, int talking) {
  EngineFuncTable& e = Engine();
  if (entity == -2) {
    if (talking && m_localTexture && RenderHeld() && g_bridge.render.getParameter) {
      m_localWidth = g_bridge.render.getParameter(1, m_localTexture);
      m_localHeight = g_bridge.render.getParameter(2, m_localTexture);
      // Places the icon 10 pixels from the right edge, above the helper's margin: on a screen 640
      // wide, a 32-pixel icon starts at x = 598.
      m_localX = g_hud.m_screenInfo.width - m_localWidth - 10;
      m_localY = g_hud.m_screenInfo.height - m_localHeight - (m_helper ? m_helper->GetBottomMargin() : 0);
      m_localShown = 1;
    } else if (!talking) {
      m_localShown = 0;
    }
  } else if (entity >= 1 && entity <= 64) {
    VoiceLabel* label = LabelOf(entity - 1);
    if (talking) {
      // The player's own label is preferred, then a free one, then a new one. Labels are not
      // deleted when speech ends, so the list grows only when more players talk at once than
      // before.
      if (!label) label = LabelOf(-1);
      if (!label) {
        label = new (std::nothrow) VoiceLabel;
        if (!label) return;
        m_labels.push_back(label);
      }
      PlayerInfoRecord info{};
      e.getPlayerInfo(entity, &info);
      std::memset(label->textColor, 255, sizeof label->textColor);
      int color[3] = {255, 255, 255};
      if (m_helper) m_helper->PlayerTextColor(entity, color);
      for (int i = 0; i < 3; ++i) label->background[i] = static_cast<uint8_t>(color[i]);
      label->background[3] = 180;
      delete[] label->name;
      label->name = CopyText(info.name);
      // Needed although SetLocation follows, because SetLocation can return without building the
      // text, and a reused label would then show the previous speaker's name.
      label->BuildText();
      label->SetLocation(m_helper ? m_helper->GetPlayerLocation(entity) : "");
      label->playerIndex = entity - 1;
      // A label that isn't allowed now is still filled and assigned; it stays hidden until a later
      // talking report arrives while labels are allowed.
      if (!m_helper || m_helper->SpeakerLabelsAllowed()) label->visible = 1;
    } else if (label) {
      label->visible = 0;
      // Marks the label as free for the next speaker.
      label->playerIndex = -1;
    }
  } else {
    return;
  }
  LayoutLabels();
}

// Stacks the labels downwards from the middle of the screen. Hidden labels keep their row too, so
// the others don't move when one goes silent.
void CVoiceStatusHud::LayoutLabels() {
  int y = g_hud.m_screenInfo.height / 2;
  const int charHeight = g_hud.m_screenInfo.charHeight;
  for (VoiceLabel* label : m_labels) {
    // A row is at least 32 high: a character height of 16 gives 32, and the next label starts 34
    // lower.
    const int size = charHeight > 32 ? charHeight : 32;
    const int textWidth = HudTextWidth(label->text, 0.0f);
    // Together with the width below, this puts the right edge 8 pixels from the screen's edge
    // whatever the text length.
    label->x = g_hud.m_screenInfo.width - textWidth - size - 6;
    label->y = y;
    label->width = textWidth + size - 2;
    label->height = size;
    y += size + 2;
  }
}

void CVoiceStatusHud::UpdateLocation(int player, const char* text) {
  if (VoiceLabel* label = LabelOf(player - 1)) label->SetLocation(text);
  // A new location changes the text width, so the positions must be worked out again.
  LayoutLabels();
}

int CVoiceStatusHud::Draw(float) {
  EngineFuncTable& e = Engine();
  // The triangle calls get coordinates multiplied by this scale, while fillRectBlend and
  // HudDrawText get the plain ones.
  const float s = g_hud.m_hudScale;
  auto bind = [](int texture) {
    if (!RenderHeld()) return;
    if (g_bridge.render.selectTextureUnit) g_bridge.render.selectTextureUnit(0);
    if (g_bridge.render.bindTexture) g_bridge.render.bindTexture(0, texture);
  };
  if (m_localShown && m_localTexture) {
    bind(m_localTexture);
    e.triangleApi->selectRenderMode(2);
    e.triangleApi->setColor(1.0f, 1.0f, 1.0f, 1.0f);
    TriFillRect(static_cast<float>(m_localX) * s, static_cast<float>(m_localY) * s,
                static_cast<float>(m_localX + m_localWidth) * s, static_cast<float>(m_localY + m_localHeight) * s);
  }
  const int charHeight = g_hud.m_screenInfo.charHeight;
  for (const VoiceLabel* label : m_labels) {
    if (!label->visible) continue;
    e.fillRectBlend(label->x, label->y, label->width, label->height, label->background[0], label->background[1],
                    label->background[2], label->background[3]);
    bind(m_speakerTexture);
    e.triangleApi->selectRenderMode(2);
    e.triangleApi->setColor(1.0f, 1.0f, 1.0f, 1.0f);
    // The icon is a square two pixels smaller than the row: in a row of 32 it covers 30 by 30, one
    // pixel below the top.
    TriFillRect(static_cast<float>(label->x) * s, static_cast<float>(label->y + 1) * s,
                static_cast<float>(label->x + label->height - 2) * s,
                static_cast<float>(label->y + label->height - 1) * s);
    // The text starts one pixel right of the icon and is centred in the row's height.
    const int x = label->x + label->height - 1;
    HudDrawText(x, label->y + (label->height - charHeight) / 2, x + label->width, label->text, label->textColor[0],
                label->textColor[1], label->textColor[2], 0.0f);
  }
  return 1;
}

void CVoiceStatusHud::Shutdown() {
  if (!RenderHeld() || !g_bridge.render.freeTexture) return;
  if (m_localTexture) g_bridge.render.freeTexture(static_cast<unsigned>(m_localTexture));
  if (m_speakerTexture) g_bridge.render.freeTexture(static_cast<unsigned>(m_speakerTexture));
  // Zero handles keep a second call from freeing the textures twice and stop Draw from using the
  // local one.
  m_localTexture = m_speakerTexture = 0;
}
