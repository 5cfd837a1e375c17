// The engine's pool of temporary entities: fixed records on an active and a free list, as the engine keeps them.
#pragma once

#include <memory>
#include <vector>

#include "core/engine/engine.h"

class CTempEntityPool {
 public:
  static constexpr int kRecords = 512;
  static constexpr int kThinkFlag = 0x80000;  // the engine calls the think callback of records with this bit

  CTempEntityPool();
  // Every record back on the free list; the limit back to all records.
  void Clear();

  // A cleared record at origin with the model, newest first on the active list; null once `limit` records
  // are handed out (the engine has run out).
  TempEntityRecord* Alloc(const float* origin, ModelRecord* model);
  // Records whose die time lies before now go, newest first, onto the front of the free list, so the
  // next allocation hands out a record that was just given up.
  void Expire(float now);
  // The think callbacks of the active records that ask for them, newest first.
  void Think(float frameTime, float now);
  // A record's hit callback, when it has one.
  static void Hit(TempEntityRecord* record, TraceResult* trace);

  std::vector<TempEntityRecord*> Active() const;  // newest first
  int ActiveCount() const;
  bool IsActive(const TempEntityRecord* record) const;
  // The list heads as the engine hands them to the client each frame.
  TempEntityRecord** ActiveHead() { return &active_; }
  TempEntityRecord** FreeHead() { return &free_; }

  int limit = kRecords;  // records that may be handed out at once

 private:
  std::unique_ptr<TempEntityRecord[]> records_;
  TempEntityRecord* active_ = nullptr;
  TempEntityRecord* free_ = nullptr;
};
