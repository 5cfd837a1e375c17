// The bots' chatter: when an event may be said, the clips its team and their spectators hear, and voice icons.
#include <gtest/gtest.h>

#include <vector>

#include "behaviour/bot.h"
#include "behaviour/message_dispatch.h"
#include "console/config.h"
#include "engine/client_table.h"
#include "engine/convar.h"
#include "engine/game.h"
#include "engine/game_flags.h"
#include "tests/behaviour/scripted_game_fixture.h"

namespace bot::test {
namespace {

// Drives one bot through PushChatterMessage, PlayChatter and UpdateVoiceIcons, then checks what it
// queued or sent. The fixture gives three events a clip, marks the events as unsaid and moves the
// clock by hand. The first two tests read the bot's own queue and radio fields. The last two
// register the messages, connect humans and refresh the client table before playing, then read
// what was sent. The clip lists and radio_mode live outside the fixture, so TearDown resets them.
constexpr int32_t kCamp = 44;
constexpr int32_t kEnemyDown = 29;
constexpr int32_t kDiePain = 36;

class Chatter : public ScriptedGameTest {
 protected:
  void SetUp() override {
    ScriptedGameTest::SetUp();
    game().flags.assign(static_cast<uint32_t>(GameFlag::Modern) | static_cast<uint32_t>(GameFlag::BotVoice));
    b_ = ReadyBot("Talker");
    ASSERT_NE(b_, nullptr);
    b_->alive = true;
    b_->team = 0;
    // With no living teammate the bot would queue nothing, so the queue tests depend on this.
    b_->aliveTeammates = 1;
    b_->voicePitch = 97;
    b_->messageQueue.clear();
    // 99 is the marker for an event not yet said, not a time to wait for.
    for (float& t : b_->chatterNextTime) t = 99.0f;
    // The numbers are the repeat interval and the clip's length, both in seconds.
    config().chatter[kCamp].push(ChatterSound{String("camp_here"), 10.0f, 1.5f});
    config().chatter[kEnemyDown].push(ChatterSound{String("down"), 99.0f, 0.5f});
    // PlayChatter needs this clip even when a living bot plays another event.
    config().chatter[kDiePain].push(ChatterSound{String("pain"), 99.0f, 0.25f});
  }
  void TearDown() override {
    for (auto& sounds : config().chatter) sounds.clear();
    cv("radio_mode").Revert();
    ScriptedGameTest::TearDown();
  }
  // Only the time changes and no frame runs, so the bot does not think in between. Negative values
  // turn the clock back.
  void Later(double seconds) {
    clock_ += seconds;
    E().globals()->time = static_cast<float>(clock_);
  }
  void RegisterVoiceMessages() {
    audio_ = E().messages.Register("SendAudio", -1);
    voice_ = E().messages.Register("BotVoice", 2);
    message_ids().Register(tstd::StringRef("SendAudio"), audio_);
    message_ids().Register(tstd::StringRef("BotVoice"), voice_);
  }
  Edict* Human(const char* name, int team) {
    Edict* h = E().ConnectHuman(name, "10.0.0.2");
    EXPECT_NE(h, nullptr);
    h->v.health = 100.0f;
    h->v.deadflag = 0;
    SetTeam(h, team);
    return h;
  }
  // Returns the messages of the type after the first `from`. The clamp gives an empty list when
  // fewer were sent.
  std::vector<Message> Since(int type, size_t from) {
    std::vector<Message> all = E().messages.OfType(type);
    return std::vector<Message>(all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end());
  }
  Bot* b_ = nullptr;
  // Both stay -1 until RegisterVoiceMessages runs.
  int audio_ = -1, voice_ = -1;
};

TEST_F(Chatter, AnEventWaitsOutItsIntervalExceptAfterANewRound) {
  b_->PushChatterMessage(kCamp);
  EXPECT_EQ(b_->queuedRadio, kCamp);
  EXPECT_FALSE(b_->forceRadioMenu);
  ASSERT_EQ(b_->messageQueue.length(), 1u);
  Later(9.5);
  b_->PushChatterMessage(kCamp);  // within 10 s: nothing more is queued
  EXPECT_EQ(b_->queuedRadio, -1);
  EXPECT_EQ(b_->messageQueue.length(), 1u);
  // 9.5 + 0.6 = 10.1 s after the first call, so the refused call in between must not restart the
  // interval.
  Later(0.6);
  b_->PushChatterMessage(kCamp);
  EXPECT_EQ(b_->queuedRadio, kCamp);
  EXPECT_EQ(b_->messageQueue.length(), 2u);
  // A repeat value of 99 means one second.
  b_->PushChatterMessage(kEnemyDown);
  Later(0.9);
  b_->PushChatterMessage(kEnemyDown);
  EXPECT_EQ(b_->queuedRadio, -1);
  // 0.9 + 0.2 = 1.1 s, just past the one second.
  Later(0.2);
  b_->PushChatterMessage(kEnemyDown);
  EXPECT_EQ(b_->queuedRadio, kEnemyDown);
  // A new round marks every event unsaid, whatever the clock says.
  b_->PushChatterMessage(kCamp);
  for (float& t : b_->chatterNextTime) t = 99.0f;
  // Puts the clock before the earlier calls, so the next one passes through the marker and not
  // through elapsed time.
  Later(-200.0);
  b_->PushChatterMessage(kCamp);
  EXPECT_EQ(b_->queuedRadio, kCamp);
}

TEST_F(Chatter, WhatTakesTheRadioPathOrNothing) {
  struct Case {
    const char* name;
    int mode;
    uint32_t flags;
    int32_t event;
    bool queued, menu;
  } cases[] = {
      {"radio only, an event without clips", 1, static_cast<uint32_t>(GameFlag::BotVoice), 86, true, true},
      {"radio only, an event with clips", 1, static_cast<uint32_t>(GameFlag::BotVoice), kCamp, true, true},
      {"chatter without the BotVoice flag", 2, 0, kCamp, true, true},
      {"chatter without clips", 2, static_cast<uint32_t>(GameFlag::BotVoice), 86, true, true},
      {"silence", 0, static_cast<uint32_t>(GameFlag::BotVoice), kCamp, false, false},
      {"an id past the table", 2, static_cast<uint32_t>(GameFlag::BotVoice), 90, false, false},
      {"a negative id", 1, 0, -3, false, false},
      {"id zero", 1, 0, 0, false, false},
  };
  for (const Case& c : cases) {
    cv("radio_mode").SetFloat(static_cast<float>(c.mode));
    game().flags.assign(c.flags | static_cast<uint32_t>(GameFlag::Modern));
    // Cleared for each case, since the expected length is 1 or 0. The clock stands still, yet
    // kCamp is expected twice in a row: the radio path does not wait out the 10 s interval.
    b_->messageQueue.clear();
    b_->queuedRadio = -1;
    b_->forceRadioMenu = false;
    b_->PushChatterMessage(c.event);
    EXPECT_EQ(b_->messageQueue.length(), c.queued ? 1u : 0u) << c.name;
    EXPECT_EQ(b_->forceRadioMenu, c.menu) << c.name;
    if (c.queued) {
      EXPECT_EQ(b_->queuedRadio, c.event) << c.name;
    }
  }
  // No living teammate, or a zombie: nobody to talk to.
  cv("radio_mode").SetFloat(1.0f);
  b_->messageQueue.clear();
  b_->aliveTeammates = 0;
  b_->PushChatterMessage(kCamp);
  // Restored first, so that the role alone must stop the second call.
  b_->aliveTeammates = 1;
  b_->nonHumanRole = true;
  b_->PushChatterMessage(kCamp);
  EXPECT_TRUE(b_->messageQueue.empty());
}

TEST_F(Chatter, ClipsReachTheTeamAndItsSpectatorsWithIconsThatHide) {
  RegisterVoiceMessages();
  Edict* mate = Human("Mate", 0);
  Edict* enemy = Human("Foe", 1);
  Edict* watcher = Human("Watcher", 2);
  // iuser[1] holds the entity index of the player being watched.
  watcher->v.iuser[1] = E().edicts.IndexOf(b_->entity);  // spectating the bot
  ClientTable::instance().Refresh();
  b_->PlayChatter(kCamp);
  std::vector<Message> clips = Since(audio_, 0);
  std::vector<Edict*> heard;
  for (const Message& m : clips) {
    heard.push_back(m.target);
    // Clients count from zero and player entities from one, as entity 0 is the world.
    EXPECT_EQ(m.Int(0), b_->index + 1);
    EXPECT_EQ(m.Text(1), "sound/radio/bot\\camp_here.wav");
    EXPECT_EQ(m.Int(2), 97);
  }
  // Also fixes the order of sending, and the enemy's absence.
  EXPECT_EQ(heard, (std::vector<Edict*>{mate, watcher}));
  std::vector<Message> icons = Since(voice_, 0);
  ASSERT_EQ(icons.size(), 2u);
  for (const Message& m : icons) {
    EXPECT_NE(m.target, enemy);
    // 1 shows the icon, 0 hides it.
    EXPECT_EQ(m.Int(0), 1);
    EXPECT_EQ(m.Int(1), b_->index + 1);
  }
  // Shown already: playing again sends no second icon.
  b_->PlayChatter(kCamp);
  EXPECT_EQ(Since(voice_, 0).size(), 2u);
  // The icon hides once the clip's length has passed, not before.
  b_->UpdateVoiceIcons(false, false);
  EXPECT_EQ(Since(voice_, 0).size(), 2u);
  // 1.6 s is just past the clip's 1.5 s.
  Later(1.6);
  b_->UpdateVoiceIcons(false, false);
  // Skips the two messages that showed the icon.
  std::vector<Message> hidden = Since(voice_, 2);
  ASSERT_EQ(hidden.size(), 2u);
  for (const Message& m : hidden) EXPECT_EQ(m.Int(0), 0);
  b_->UpdateVoiceIcons(false, true);
  // Two shown and two hidden: an icon already hidden is not hidden again.
  EXPECT_EQ(Since(voice_, 0).size(), 4u);
}

TEST_F(Chatter, ADyingBotSendsItsPainAndADeadOneNothing) {
  RegisterVoiceMessages();
  Human("Mate", 0);
  ClientTable::instance().Refresh();
  b_->alive = false;
  // 1 means dying and 2 dead. Only the dying state swaps the requested clip for the pain clip.
  b_->entity->v.deadflag = 1;
  b_->PlayChatter(kCamp);
  std::vector<Message> clips = Since(audio_, 0);
  ASSERT_EQ(clips.size(), 1u);
  EXPECT_EQ(clips[0].Text(1), "sound/radio/bot\\pain.wav");
  EXPECT_TRUE(Since(voice_, 0).empty());  // only a living bot shows its icon
  b_->entity->v.deadflag = 2;
  b_->PlayChatter(kCamp);
  // The count stays at the one pain clip sent before.
  EXPECT_EQ(Since(audio_, 0).size(), 1u);
  // Without the DiePain clip nothing is played at all.
  b_->alive = true;
  b_->entity->v.deadflag = 0;
  config().chatter[kDiePain].clear();
  b_->PlayChatter(kCamp);
  EXPECT_EQ(Since(audio_, 0).size(), 1u);
}

}  // namespace
}  // namespace bot::test
