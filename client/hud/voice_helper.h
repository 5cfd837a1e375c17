// What the voice status asks of the game, and the game's answers.
#pragma once

// Lets the voice code ask for colours, margin, label permission and locations without knowing the
// HUD; the voice status and its HUD element both call through this interface.
class IVoiceStatusHelper {
 public:
  virtual ~IVoiceStatusHelper() = default;
  virtual void PlayerTextColor(int player, int color[3]) = 0;  // 1
  virtual int GetBottomMargin() = 0;                           // 2
  virtual bool SpeakerLabelsAllowed() = 0;                     // 3
  virtual const char* GetPlayerLocation(int player) = 0;       // 4
  virtual void Slot5() = 0;                                    // 5
};

// Holds no data, so its answers follow the HUD's state at the time of the call.
class CDunmarkVoiceStatusHelper : public IVoiceStatusHelper {
 public:
  void PlayerTextColor(int player, int color[3]) override;
  int GetBottomMargin() override;
  bool SpeakerLabelsAllowed() override;
  const char* GetPlayerLocation(int player) override;
  void Slot5() override {}
};

extern CDunmarkVoiceStatusHelper g_voiceHelper;
