// The engine's pool of temporary entities: fixed records on an active and a free list, as the engine keeps them.
#include "tests/testengine/temp_entities.h"

#include <cstring>

// Threads one heap array of records onto two singly linked lists through their `next` fields.
// Alloc moves the head of the free list to the head of the active list, and Expire moves records
// back. Records never leave the array, so a pointer to one stays valid for the pool's lifetime,
// but its contents are wiped when Alloc hands it out again.
CTempEntityPool::CTempEntityPool() : records_(new TempEntityRecord[kRecords]) { Clear(); }

void CTempEntityPool::Clear() {
  std::memset(records_.get(), 0, sizeof(TempEntityRecord) * kRecords);
  active_ = nullptr;
  free_ = nullptr;
  // Pushing from the last record down leaves record 0 at the head, so a cleared pool hands records
  // out in array order.
  for (int i = kRecords - 1; i >= 0; --i) {
    records_[i].next = free_;
    free_ = &records_[i];
  }
  limit = kRecords;
}

TempEntityRecord* CTempEntityPool::Alloc(const float* origin, ModelRecord* model) {
  if (!free_ || ActiveCount() >= limit) return nullptr;
  TempEntityRecord* record = free_;
  // The link must be read before the memset below wipes it.
  free_ = record->next;
  std::memset(record, 0, sizeof *record);
  record->entity.index = -1;
  record->entity.model = model;
  record->entity.curState.scale = 1.0f;
  record->entity.curState.renderAmount = 255;
  record->entity.baseline.renderAmount = 255;
  if (origin) {
    std::memcpy(record->entity.origin, origin, sizeof record->entity.origin);
    std::memcpy(record->entity.curState.origin, origin, sizeof record->entity.curState.origin);
  }
  record->next = active_;
  active_ = record;
  return record;
}

void CTempEntityPool::Expire(float now) {
  // `link` addresses the pointer that leads to the current record, so removing the head needs no
  // special case. After a removal it stays put, as it already leads to the next record.
  TempEntityRecord** link = &active_;
  while (TempEntityRecord* record = *link) {
    // A record whose dieTime equals now survives this call.
    if (record->dieTime < now) {
      *link = record->next;
      record->next = free_;
      free_ = record;
    } else {
      link = &record->next;
    }
  }
}

void CTempEntityPool::Think(float frameTime, float now) {
  for (TempEntityRecord* record = active_; record; record = record->next)
    if ((record->flags & kThinkFlag) && record->thinkCallback) record->thinkCallback(record, frameTime, now);
}

void CTempEntityPool::Hit(TempEntityRecord* record, TraceResult* trace) {
  if (record && record->hitCallback) record->hitCallback(record, trace);
}

std::vector<TempEntityRecord*> CTempEntityPool::Active() const {
  std::vector<TempEntityRecord*> out;
  for (TempEntityRecord* record = active_; record; record = record->next) out.push_back(record);
  return out;
}

int CTempEntityPool::ActiveCount() const {
  int n = 0;
  for (const TempEntityRecord* record = active_; record; record = record->next) ++n;
  return n;
}

bool CTempEntityPool::IsActive(const TempEntityRecord* record) const {
  for (const TempEntityRecord* r = active_; r; r = r->next)
    if (r == record) return true;
  return false;
}
