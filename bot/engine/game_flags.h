// GameFlags: the 32-bit word that describes the game and the engine.
#pragma once

#include <atomic>
#include <cstdint>

namespace bot {

enum class GameFlag : uint32_t {
  Modern = 0x1,
  Fornax3D = 0x2,
  Halvorn = 0x4,
  Legacy = 0x8,
  Mobile = 0x10,
  ReSFDS = 0x20,
  Metamod = 0x40,
  Deathmatch = 0x80,
  FreeForAll = 0x100,
  ReGameLib = 0x200,
  FakePing = 0x400,
  BotVoice = 0x800,
  SF25 = 0x1000,
  Fornax3DNG = 0x2000,
  Zombie = 0x4000,
  HitboxTargeting = 0x8000,
  EmberlineClient = 0x10000,
};

constexpr uint32_t operator|(GameFlag a, GameFlag b) { return static_cast<uint32_t>(a) | static_cast<uint32_t>(b); }
constexpr uint32_t operator|(uint32_t a, GameFlag b) { return a | static_cast<uint32_t>(b); }

// Written on the server thread only; atomic (relaxed) because worker tasks
// such as the light computation read it.
class GameFlags {
 public:
  bool has(GameFlag flag) const { return (word() & static_cast<uint32_t>(flag)) != 0; }
  bool has_any(uint32_t bits) const { return (word() & bits) != 0; }
  void set(GameFlag flag) { bits_.fetch_or(static_cast<uint32_t>(flag), std::memory_order_relaxed); }
  void set(uint32_t bits) { bits_.fetch_or(bits, std::memory_order_relaxed); }
  void clear(GameFlag flag) { bits_.fetch_and(~static_cast<uint32_t>(flag), std::memory_order_relaxed); }
  uint32_t word() const { return bits_.load(std::memory_order_relaxed); }
  void assign(uint32_t bits) { bits_.store(bits, std::memory_order_relaxed); }

 private:
  std::atomic<uint32_t> bits_{0};
};

// Features of the current map (Game::map_flags).
enum MapFlag : uint32_t {
  MapVip = 0x1,
  MapHostage = 0x2,
  MapBomb = 0x4,
  MapEscape = 0x8,
  MapKnife = 0x10,
  MapFightYard = 0x20,
  MapGrenade = 0x40,
  MapDoors = 0x400,
  MapButtons = 0x800,
};

// The printed names of the named bits, in printing order.
struct GameFlagName {
  GameFlag flag;
  const char* name;
};
inline constexpr GameFlagName kGameFlagNames[] = {
    {GameFlag::BotVoice, "BotVoice"},
    {GameFlag::ReGameLib, "ReGameLib"},
    {GameFlag::ReSFDS, "ReSFDS"},
    {GameFlag::FakePing, "FakePing"},
    {GameFlag::Metamod, "Metamod"},
    {GameFlag::SF25, "SF25"},
    {GameFlag::EmberlineClient, "EmberlineClient"},
};

}  // namespace bot
