// Trap functions for table slots no caller may use: each one fails the running test.
#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <utility>

#include "core/engine/engine.h"

void ReportTrap(const char* table, int slot);

template <const char* Table, int Slot>
void TrapEntry() {
  ReportTrap(Table, Slot);
}

template <const char* Table, size_t... Slots>
constexpr std::array<EngineSlot, sizeof...(Slots)> MakeTraps(std::index_sequence<Slots...>) {
  return {&TrapEntry<Table, static_cast<int>(Slots)>...};
}

// Fills every word of a table of `Words` slots with its trap, from word `first` on.
template <const char* Table, size_t Words, class T>
void FillWithTraps(T& table, size_t first = 0) {
  static_assert(sizeof(T) == Words * sizeof(void*));
  static constexpr auto kTraps = MakeTraps<Table>(std::make_index_sequence<Words>());
  for (size_t i = first; i < Words; ++i) {
    EngineSlot trap = kTraps[i];
    std::memcpy(reinterpret_cast<char*>(&table) + i * sizeof(void*), &trap, sizeof trap);
  }
}

inline constexpr char kEngineTableName[] = "EngineFuncTable";
inline constexpr char kTriangleApiName[] = "triangleApi";
inline constexpr char kEffectsApiName[] = "effectsApi";
inline constexpr char kEventApiName[] = "eventApi";
inline constexpr char kDemoApiName[] = "demoApi";
inline constexpr char kRenderApiName[] = "renderApi";
inline constexpr char kMobileApiName[] = "mobileApi";
inline constexpr char kStudioApiName[] = "studioApi";
