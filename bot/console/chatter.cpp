// The chatter configuration of chatter.cfg: the voice lines of each chatter event, measured from their files.
#include "console/config.h"
#include "console/config_lists.h"
#include "console/utility.h"
#include "engine/convar.h"
#include "engine/game.h"
#include "support/logger.h"

namespace bot {

// Rows are found by name, so their order is free, but each id indexes Config::chatter and has to
// stay below kChatterEvents: the highest, 89, just fits in 90. A new row also changes the size
// given here and in the declaration in config.h.
const ChatterEvent kChatterEventTable[76] = {
    {"CoverMe", 1, 99.0f},
    {"YouTakePoint", 2, 99.0f},
    {"HoldPosition", 3, 10.0f},
    {"RegroupTeam", 4, 10.0f},
    {"FollowMe", 5, 15.0f},
    {"TakingFire", 6, 5.0f},
    {"GoGoGo", 11, 99.0f},
    {"Fallback", 12, 99.0f},
    {"StickTogether", 13, 99.0f},
    {"GetInPosition", 14, 99.0f},
    {"StormTheFront", 15, 99.0f},
    {"ReportTeam", 16, 99.0f},
    {"Affirmative", 21, 99.0f},
    {"EnemySpotted", 22, 4.0f},
    {"NeedBackup", 23, 5.0f},
    {"SectorClear", 24, 10.0f},
    {"InPosition", 25, 10.0f},
    {"ReportingIn", 26, 3.0f},
    {"ShesGonnaBlow", 27, 99.0f},
    {"Negative", 28, 99.0f},
    {"EnemyDown", 29, 10.0f},
    {"DiePain", 36, 99.0f},
    {"GoingToPlantBomb", 38, 5.0f},
    {"GoingToGuardEscapeZone", 64, 99.0f},
    {"GoingToGuardRescueZone", 65, 99.0f},
    {"GoingToGuardVIPSafety", 66, 99.0f},
    {"RescuingHostages", 39, 99.0f},
    {"TeamKill", 42, 99.0f},
    {"GuardingEscapeZone", 62, 99.0f},
    {"GuardingVipSafety", 63, 99.0f},
    {"PlantingC4", 45, 10.0f},
    {"InCombat", 47, 99.0f},
    {"SeeksEnemy", 48, 99.0f},
    {"Nothing", 49, 99.0f},
    {"UseHostage", 50, 99.0f},
    {"WonTheRound", 52, 99.0f},
    {"QuicklyWonTheRound", 67, 99.0f},
    {"NoEnemiesLeft", 71, 99.0f},
    {"FoundBombPlace", 72, 15.0f},
    {"WhereIsTheBomb", 73, 99.0f},
    {"DefendingBombSite", 74, 99.0f},
    {"BarelyDefused", 75, 99.0f},
    {"NiceShotCommander", 76, 10.0f},
    {"SpotTheBomber", 34, 4.3f},
    {"VIPSpotted", 61, 5.3f},
    {"FriendlyFire", 35, 2.1f},
    {"GotBlinded", 37, 12.0f},
    {"GuardingPlantedC4", 43, 3.0f},
    {"DefusingC4", 46, 3.0f},
    {"FoundC4", 51, 5.5f},
    {"ScaredEmotion", 53, 6.1f},
    {"HeardEnemy", 54, 12.8f},
    {"SpottedOneEnemy", 55, 4.0f},
    {"SpottedTwoEnemies", 56, 4.0f},
    {"SpottedThreeEnemies", 57, 4.0f},
    {"TooManyEnemies", 58, 4.0f},
    {"SniperWarning", 59, 14.3f},
    {"SniperKilled", 60, 12.1f},
    {"OneEnemyLeft", 68, 12.5f},
    {"TwoEnemiesLeft", 69, 12.5f},
    {"ThreeEnemiesLeft", 70, 12.5f},
    {"NiceShotPall", 77, 2.0f},
    {"GoingToGuardHostages", 78, 3.0f},
    {"GoingToGuardDroppedBomb", 79, 6.0f},
    {"OnMyWay", 80, 21.5f},
    {"LeadOnSir", 81, 5.0f},
    {"PinnedDown", 82, 5.0f},
    {"GottaFindTheBomb", 83, 3.0f},
    {"YouHeardTheMan", 84, 3.0f},
    {"LostCommander", 85, 4.5f},
    {"NewRound", 86, 3.5f},
    {"BehindSmoke", 87, 3.5f},
    {"BombSiteSecured", 88, 3.5f},
    {"GoingToCamp", 40, 30.0f},
    {"Camp", 44, 10.0f},
    {"OnARoll", 89, 99.0f},
};

namespace {

// A linear search, run once for each entry of the file. The result points into the constant table
// and stays valid, and nullptr means the name is unknown.
const ChatterEvent* FindEvent(tstd::StringRef name) {
  for (const ChatterEvent& e : kChatterEventTable)
    if (name.equals(e.name)) return &e;
  return nullptr;
}

// Back to radio messages; said on a game whose bots could speak.
void SwitchChatterOff() {
  cv("radio_mode").set(1.0f);
  if (game().flags.has(GameFlag::BotVoice)) game().ServerPrintLine("Bots chatter communication disabled.");
}

}  // namespace

void Config::LoadChatter() {
  SetupMemoryFiles();
  ConVar& mode = cv("radio_mode");
  // Loading goes on only for radio_mode 2 on a game with BotVoice. In the other cases the file is
  // not opened and the sounds loaded so far stay where they are.
  if (!game().flags.has(GameFlag::BotVoice) || mode.int_value() != 2) {
    SwitchChatterOff();
    return;
  }
  String contents;
  ConfigOpenResult result = OpenConfig("chatter", "Couldn't open chatter configuration.", contents, false);
  // Must return before the sounds are cleared below: they are still those of this text, and their
  // lengths need not be measured again.
  if (result == ConfigOpenResult::Unchanged) return;
  if (result == ConfigOpenResult::Failed) {
    SwitchChatterOff();
    return;
  }
  // Cleared before the parse, unlike the chat tables, so after a syntax error no chatter sounds
  // are left.
  for (tstd::Array<ChatterSound>& sounds : chatter) sounds.clear();
  tstd::ConfDocument document;
  if (!conf::Parse(document, contents.view(), "chatter")) {
    // Back to radio messages as in SwitchChatterOff, but without its console line.
    mode.set(1.0f);
    return;
  }
  const tstd::ConfNode& root = document.root();
  // RewritePath may stand at the top level or inside the Chatter block; the top level wins when
  // both are present.
  const tstd::ConfNode* rewrite = root.child("RewritePath");
  if (rewrite == nullptr) rewrite = root.find_path("Chatter.RewritePath");
  // Has to happen before the loop below, which asks for wave lengths by bare sound name, without a
  // folder.
  if (rewrite != nullptr && !rewrite->value.empty() && cv("chatter_path").bound())
    cv("chatter_path").set(rewrite->value.c_str());

  const tstd::ConfNode* top = root.child("Chatter");
  if (top == nullptr) top = &root;
  tstd::Array<String> missing;
  for (const tstd::ConfNode* e : top->children) {
    // Handled above already; without this test it would be logged as an unknown event.
    if (e->name.equals("RewritePath")) continue;
    const ChatterEvent* event = FindEvent(e->name.view());
    if (event == nullptr) {
      tstd::logger().error("chatter.%s: unknown chatter event '%s'. Entry ignored.", "cfg", e->name.c_str());
      continue;
    }
    tstd::Array<String> names;
    // Two forms are accepted: a block with one sound per entry, where nested blocks and empty
    // values are skipped, or a single value that lists the sounds.
    if (e->block) {
      for (const tstd::ConfNode* s : e->children)
        if (!s->block && !s->value.empty()) conf::Append(names, String(s->value));
    } else {
      names = conf::ValueList(e->value.view());
    }
    // The sounds of an event are stored in random order, so their order in the file means nothing.
    names.shuffle();
    for (const String& written : names) {
      // Blanks go first and quotes second, so a quoted name with blanks around it ends up bare.
      // Blanks inside the quotes stay.
      String name(conf::TrimBlank(written.view()).trim("\""));
      float length = Utility::GetWaveLength(name.c_str());
      // Only a positive length gets in, which keeps ChatterSound::duration above zero. An event
      // written twice gathers the sounds of both entries, and each sound carries the delay of its
      // event.
      if (length > 0.0f) conf::Append(chatter[event->id], ChatterSound{name, event->repeatDelay, length});
      else conf::Append(missing, static_cast<String&&>(name));
    }
  }
  if (!missing.empty()) {
    // Up to ten missing sounds are just reported, and chatter goes on with those that were found.
    // With more, say 12, the mode falls back to 1 and the last two names are dropped, so the
    // warning lists ten.
    if (missing.length() > 10) {
      mode.set(1.0f);
      while (missing.length() > 10) missing.pop();
    }
    String line;
    line.assignf(Translate("Warning: Couldn't get duration of next chatter sounds: %s ..."),
                 tstd::Strings::join(missing, ",").c_str());
    // One console line of at most 2047 bytes, its line feed included.
    String cut(line.c_str(), tstd::Strings::utf8_cut(line.c_str(), line.length(), 2046));
    cut.append("\n");
    game().ServerPrint(cut.view());
  }
  // Also reached when sounds were missing, so the same text is not measured and reported again
  // while its record stands.
  RememberFile("chatter", contents.view());
}

}  // namespace bot
