// In-game voice on the client: the saved ban list, who speaks, what the server is told, and the speaker labels.
#pragma once

#include <cstdint>
#include <vector>

#include "core/engine/engine.h"
#include "hud/hud_base.h"
#include "hud/voice_helper.h"

constexpr const char* kVoiceBanFile = "voice_ban.dt";

// Muted players by their 16-byte engine id, in 256 buckets of circular lists.
class VoiceBanList {
 public:
  VoiceBanList();
  ~VoiceBanList();
  VoiceBanList(const VoiceBanList&) = delete;
  VoiceBanList& operator=(const VoiceBanList&) = delete;

  enum class LoadResult { Absent, Read, Unreadable, OtherVersion };
  LoadResult LoadFile(const char* folder);
  // Written to a temporary file in the folder and renamed over the list; false when that fails.
  bool SaveFile(const char* folder) const;
  bool IsBanned(const uint8_t id[16]) const;
  // True when the list changed.
  bool SetBanned(const uint8_t id[16], bool banned);
  void Clear();
  // Every id, bucket 0 first, each bucket in list order.
  template <class Fn>
  void ForEach(Fn fn) const {
    for (const Node& head : buckets_)
      for (const Node* n = head.next; n != &head; n = n->next) fn(n->id);
  }

 private:
  struct Node {
    uint8_t id[16];
    Node* prev;
    Node* next;
  };
  static int Bucket(const uint8_t id[16]);
  Node* Find(const uint8_t id[16]) const;
  // False when no memory was left for the entry.
  bool Append(const uint8_t id[16]);

  Node buckets_[256];
};

class IVoiceStatus {
 public:
  virtual int GetSpeakerStatus(int playerIndex) = 0;
  virtual bool IsLocalPlayerSpeaking() = 0;
  virtual bool IsLoopbackSpeaking() = 0;

 protected:
  ~IVoiceStatus() = default;
};

class IVoiceHud {
 public:
  virtual void Init(IVoiceStatusHelper* helper, IVoiceStatus* status) = 0;
  virtual int VidInit() = 0;
  virtual void CreateEntities() = 0;
  virtual void UpdateLocation(int player, const char* text) = 0;
  virtual void UpdateSpeakerStatus(int entity, int talking) = 0;
  virtual void LayoutLabels() = 0;

 protected:
  ~IVoiceHud() = default;
};

class CVoiceStatus : public IVoiceStatusHelper, public IVoiceStatus {
 public:
  ~CVoiceStatus() override;

  // IVoiceStatusHelper, forwarded to the game's helper; the location is the base one.
  void PlayerTextColor(int player, int color[3]) override;
  int GetBottomMargin() override;
  bool SpeakerLabelsAllowed() override;
  const char* GetPlayerLocation(int player) override { return ""; }
  void Slot5() override {}

  int GetSpeakerStatus(int playerIndex) override;
  bool IsLocalPlayerSpeaking() override { return m_localTalking != 0; }
  bool IsLoopbackSpeaking() override { return m_loopbackTalking != 0; }

  void Init(IVoiceStatusHelper* helper);
  void Frame(double time);
  bool IsPlayerBanned(int player);
  void SetPlayerBlockedState(int player, bool blocked);
  void UpdateSpeakerStatus(int entity, int talking);
  void UpdateServerState(bool forced);
  int HandleVoiceMaskMsg(const char* name, int size, void* data);
  int HandleReqStateMsg(const char* name, int size, void* data);
  void CmdShowBanned();
  // The list to its file when there is something to keep (see the unload rule).
  void SaveBanList();

  float m_lastServerStateTime = 0.0f;
  int m_serverVoiceEnable = -1;
  uint32_t m_speakingMask = 0;
  uint32_t m_AudiblePlayers = 0;
  uint32_t m_ServerBannedPlayers = 0;
  uint32_t m_heardMask = 0;
  IVoiceStatusHelper* m_helper = nullptr;
  uint8_t m_localTalking = 0;
  uint8_t m_loopbackTalking = 0;
  VoiceBanList m_banList;
  // Set when the file was read or absent: the unload may write it. A file that could not be read, or of another
  // version, is left as it is unless a mute changed the list.
  uint8_t m_banListLoaded = 0;
  uint8_t m_banListChanged = 0;
  char* m_gameFolder = nullptr;

 private:
  void Debug(const char* format, ...) const;
  CvarRecord* m_pCvarModEnable = nullptr;
  CvarRecord* m_pCvarDebug = nullptr;
};

struct VoiceLabel {
  int playerIndex = -1;  // 0-based; -1 free for reuse
  char* location = nullptr;
  char* name = nullptr;
  uint8_t textColor[4] = {255, 255, 255, 255};
  uint8_t background[4] = {};
  uint8_t visible = 0;
  int x = 0, y = 0, width = 0, height = 0;
  char text[512] = {};

  ~VoiceLabel();
  void BuildText();
  void SetLocation(const char* text);
};

class CVoiceStatusHud : public IVoiceHud, public CHudBase {
 public:
  void Init(IVoiceStatusHelper* helper, IVoiceStatus* status) override;
  int VidInit() override;
  void CreateEntities() override;
  void UpdateLocation(int player, const char* text) override;
  void UpdateSpeakerStatus(int entity, int talking) override;
  void LayoutLabels() override;
  int Draw(float time) override;
  void Shutdown() override;
  ~CVoiceStatusHud() override;

  IVoiceStatusHelper* m_helper = nullptr;
  IVoiceStatus* m_status = nullptr;
  SpriteHandle m_voiceIcon = 0;
  float m_headOffset = 45.0f;
  EntityRecord m_heads[32]{};
  int m_localTexture = 0;
  int m_localShown = 0;
  int m_localX = 0, m_localY = 0, m_localWidth = 0, m_localHeight = 0;
  int m_speakerTexture = 0;
  std::vector<VoiceLabel*> m_labels;

 private:
  VoiceLabel* LabelOf(int playerIndex);
};

extern CVoiceStatus g_voiceStatus;
extern CVoiceStatusHud g_voiceStatusHud;
CVoiceStatus* GetVoiceStatus();
CVoiceStatusHud* GetVoiceHud();
