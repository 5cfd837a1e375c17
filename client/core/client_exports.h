// The exports object other engine modules ask for as "GameClientExports001".
#pragma once

#include "core/engine/engine.h"

class CClientExports : public IGameClientExports {
 public:
  const char* GetServerName() override;
  bool IsPlayerMuted(int player) override;
  void MutePlayer(int player) override;
  void UnmutePlayer(int player) override;
  const char* GetMapName() override;
  int GetLocalTeam() override;

 private:
  char mapName_[64] = "";
};

extern CClientExports g_clientExports;
