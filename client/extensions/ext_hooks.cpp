// The extension layer's part of the hooks that the core, the HUD and the weapon prediction offer.
#include "core/core_hooks.h"
#include "extensions/chat_ext.h"
#include "extensions/client_ext.h"
#include "extensions/crosshair_ext.h"
#include "extensions/ext_lookup.h"
#include "extensions/game_menu_ext.h"
#include "extensions/killfeed_ext.h"
#include "extensions/minmodels.h"
#include "extensions/motd.h"
#include "extensions/radar_sound_ext.h"
#include "extensions/scoreboard_ext.h"
#include "extensions/server_text_ext.h"
#include "extensions/sound_block.h"
#include "extensions/streamer.h"
#include "extensions/text_ext.h"
#include "hud/hud_hooks.h"
#include "prediction/prediction_hooks.h"

// Connects the extension layer to the code below it by filling three global tables of functions:
// g_coreExt, g_hudExt and g_predictionExt. The core, the HUD and the prediction can then reach the
// extensions through these tables. Each table is assigned as a whole, so a second call replaces it
// completely, and an entry left out here falls back to the default of its struct. No extension is
// started at this point; cvars and commands are registered later, when the init hook calls
// ClientExt_Init.
void ClientExt_Join() {
  // Designated initialisers must follow the order in which the struct declares its members, so a
  // new hook goes in at its declared place. The lambdas read g_motd when they are called, not now,
  // so they follow its current state. A suspended MOTD counts as closed: with m_open set and the
  // panel suspended, motdTextPageActive is false and motdAllowsAttack is true. motdScroll hands
  // out the address of the scroll value, so the caller can change it in place.
  g_coreExt = CoreExtHooks{
      .forgetEngine = ExtLookup_Forget,
      .motdTextPageActive = [] { return g_motd.m_open && g_motd.m_pageKind != 1 && !Motd_IsSuspended(); },
      .motdHidden = [] { return g_motd.m_hideMotd && g_motd.m_hideMotd->value != 0.0f; },
      .motdScroll = [] { return &g_motd.m_scroll; },
      .motdAllowsAttack = [] { return !g_motd.m_open || Motd_IsSuspended(); },
      .motdBlocksLook = MotdPanel_BlocksLook,
      .motdKeyEvent = MotdPanel_KeyEvent,
      .forcedModelIndex = MinModels_ForcedModelIndex,
      .replaceWeaponModel = MinModels_ReplaceWeaponModel,
      .resolveModelName = MinModels_ResolveModelName,
      .findSnowCvars = ClientExt_FindSnowCvars,
  };

  // The chat hooks depend on one another: queueEcho and senderColor create entries, onTeamInfo
  // corrects them, and frame prints the lines and ends the generation. senderColor returns a
  // pointer into the snapshot ring, so the colour may still change during the frame and the slot
  // is reused after 16 further snapshots. motdShown tests m_shown, unlike the core hooks, which
  // test m_open. forcedModelIndex is the same function as in the core table, so both sides get
  // their answer from one place.
  g_hudExt = HudExtHooks{
      .init = ClientExt_Init,
      .initElements = [] { g_motd.Init(); },
      .frame = HudExt_Frame,
      .drawMenusWhenHidden = HudExt_DrawMenusWhenHidden,
      .motdShown = [] { return g_motd.m_shown != 0; },
      .conEndLine = EngineExt_ConEndLine,
      .menuModelReset = EngineExt_MenuModelReset,
      .glyphs{
          .drawHudChar = Glyphs_DrawHudChar,
          .hudCharWidth = Glyphs_HudCharWidth,
          .charAdvance = Glyphs_CharAdvance,
          .drawCharScaled = Glyphs_DrawCharScaled,
          .setPendingCodepoint = Glyphs_SetPendingCodepoint,
          .setElement = Glyphs_SetElement,
          .elementForMessage = Glyphs_ElementForMessage,
          .textScaleForMessage = Glyphs_TextScaleForMessage,
          .scaledLineHeight = Glyphs_ScaledLineHeight,
          .maxMessageWidth = Glyphs_MaxMessageWidth,
      },
      .chat{
          .registerEchoCvar = ChatEcho_RegisterCvar,
          .queueEcho = ChatEcho_QueueLine,
          .senderColor = [](int player) -> float* { return ChatColors_SnapshotSender(player)->color; },
          .onTeamInfo = ChatColors_OnTeamInfo,
          .splitAtWidth = ChatLine_SplitAtWidth,
          .registerSpanCvars = ChatSpan_RegisterCvars,
          .spanTop = ChatSpan_ComputeTop,
          .spanLeft = ChatSpan_ComputeLeft,
      },
      .killfeed{
          .registerCvars = Killfeed_RegisterCvars,
          .resolveKiller = Killfeed_ResolveKiller,
          .resolveKillerName = Killfeed_ResolveKillerName,
          .rowTeam = Killfeed_RowTeam,
          .rowHeight = Killfeed_RowHeight,
          .computeTop = Killfeed_ComputeTop,
          .drawHighlight = Killfeed_DrawHighlight,
      },
      .radar{
          .registerCvars = RadarExt_RegisterCvars,
          .bombColor = RadarExt_BombColor,
          .blipColor = RadarExt_BlipColor,
          .flashAlpha = RadarExt_FlashAlpha,
          .isRadioSound = RadarExt_IsRadioSound,
      },
      .scoreboard{
          .registerCvars = ScoreboardExt_RegisterCvars,
          .resetColumnFlags = ScoreboardExt_ResetColumnFlags,
          .place = ScoreboardExt_Place,
          .bottomY = ScoreboardExt_BottomY,
          .textScale = ScoreboardExt_TextScale,
          .textWidth = ScoreboardExt_TextWidth,
          .columnFlags = ScoreboardExt_ColumnFlags,
          .fontLineHeight = ScoreboardExt_FontLineHeight,
          .rowHeight = ScoreboardExt_RowHeight,
          .fixedTeamOrder = ScoreboardExt_FixedTeamOrder,
      },
      .serverText{
          .statusText = AmxxFilter_StatusText,
          .noteStatusValue = AmxxFilter_NoteStatusValue,
          .registerSpanCvars = StatusSpan_RegisterCvars,
          .applyStatusSpan = StatusSpan_Apply,
          .centerMessage = AmxxFilter_CenterMessage,
          .isJoinKey = ConnectMsgs_IsJoinKey,
          .hideConnectMessage = ConnectMsgs_ShouldHide,
          .filterMapText = MapHud_FilterText,
          .extendRepeat = HudMessageExt_ExtendRepeat,
      },
      .menus{
          .blocksWeaponSelect = GameMenu_BlocksWeaponSelect,
          .isBuyMenu = GameMenu_IsBuyMenu,
          .engineMenusInUse = GameMenu_EngineMenusInUse,
          .applySwitches = GameMenu_ApplySwitches,
          .closeIfReplaced = GameMenu_CloseIfReplaced,
          .onBuyClose = GameMenu_OnBuyClose,
          .deferMenu = Motd_DeferMenu,
      },
      .streamer{
          .namesActive = Streamer_NamesActive,
          .nameFor = Streamer_NameFor,
          .replaceNames = Streamer_ReplaceNames,
      },
      .filterUiSound = SoundBlock_FilterUiSound,
      .drawCrosshair = CrosshairExt_Draw,
      .drawCrosshairOutline = CrosshairExt_DrawOutline,
      .forcedModelIndex = MinModels_ForcedModelIndex,
      .noteCurrentWeapon = MinModels_NoteCurrentWeapon,
      .minimapEnabled = SpecMinimap_Enabled,
  };

  // Both hooks lead to MinModels, which also receives noteCurrentWeapon from the HUD table, so it
  // hears of weapons from the prediction as well as from the HUD.
  g_predictionExt = PredictionExtHooks{
      .hookEvent = MinModels_HookEvent,
      .notePredictedWeapon = MinModels_NotePredictedWeapon,
  };
}
