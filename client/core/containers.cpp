// The growable block and the bit vector that the localisation dictionary is built from.
#include "core/containers.h"

#include <cstdlib>
#include <cstring>

// Provides raw storage that grows in elements of one size, a bit vector that starts in a single
// inline word, and a 32-bit hash. Init fixes the element size and growth policy, and every later
// allocation goes through Reallocate, which refuses a block with a negative growStep. Growth can
// move the storage, so pointers taken from As must be fetched again.
void GrowableBlock::Init(int size, int count, int step) {
  elementSize = size;
  storage = nullptr;
  allocated = 0;
  growStep = step;
  if (count > 0) Reallocate(count);
}

// Element size and growth step survive, so a purged block can grow again without another Init.
void GrowableBlock::Purge() {
  if (growStep < 0) return;
  std::free(storage);
  storage = nullptr;
  allocated = 0;
}

bool GrowableBlock::Reallocate(int count) {
  if (growStep < 0 || elementSize <= 0 || count <= 0) return false;
  // The result goes to a temporary because a failed realloc leaves the old block valid; storage
  // and allocated then still match.
  void* bigger = std::realloc(storage, static_cast<size_t>(count) * static_cast<size_t>(elementSize));
  if (!bigger) return false;
  storage = bigger;
  allocated = count;
  return true;
}

bool GrowableBlock::EnsureCapacity(int count) { return allocated >= count || Reallocate(count); }

bool GrowableBlock::Grow(int count) {
  if (elementSize <= 0 || count <= 0) return false;
  long needed = static_cast<long>(allocated) + count;
  long next;
  if (growStep > 0) {
    // Rounds up to a multiple of the step: 17 needed with step 16 gives 32.
    next = (needed + growStep - 1) / growStep * growStep;
  } else {
    next = allocated;
    // An empty block starts with about 32 bytes, at least one element: size 8 gives 4. Needing 5
    // then doubles it to 8; from cap on, growth is linear.
    if (next == 0) next = (32 + elementSize - 1) / elementSize;
    long cap = 0x10000000L / elementSize;
    if (cap < 1) cap = 1;
    while (next < needed) next += next < cap ? next : cap;
  }
  if (next > 0x7FFFFFFFL) return false;
  return Reallocate(static_cast<int>(next));
}

bool BitVector::Resize(int count) {
  int newWords = (count + 31) / 32;
  if (newWords > 1) {
    auto* grown = static_cast<uint32_t*>(std::realloc(more, sizeof(uint32_t) * static_cast<size_t>(newWords)));
    if (!grown) return false;
    // On the first move to the heap the new memory is uninitialised, so the bits held inline must
    // be carried over.
    if (!more) grown[0] = inlineWord;
    more = grown;
  }
  uint32_t* w = more ? more : &inlineWord;
  // Bits past the old size in its last word, and every new word, start clear.
  if (words > 0 && (bits & 31)) w[words - 1] &= (1u << (bits & 31)) - 1u;
  for (int i = words; i < newWords; ++i) w[i] = 0;
  bits = count;
  words = newWords;
  return true;
}

void BitVector::Purge() {
  std::free(more);
  more = nullptr;
  bits = words = 0;
  inlineWord = 0;
}

void BitVector::ClearAll() {
  uint32_t* w = more ? more : &inlineWord;
  for (int i = 0; i < words; ++i) w[i] = 0;
}

uint32_t MurmurHash3_32(const void* data, size_t length, uint32_t seed) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  const uint32_t c1 = 0xcc9e2d51u, c2 = 0x1b873593u;
  uint32_t h = seed;
  size_t blocks = length / 4;
  for (size_t i = 0; i < blocks; ++i) {
    uint32_t k;
    // Copying avoids a misaligned read, since data may start at any address.
    std::memcpy(&k, bytes + i * 4, 4);
    k *= c1;
    k = (k << 15) | (k >> 17);
    k *= c2;
    h ^= k;
    h = (h << 13) | (h >> 19);
    h = h * 5 + 0xe6546b64u;
  }
  const uint8_t* tail = bytes + blocks * 4;
  uint32_t k = 0;
  // The cases fall through to gather the leftover bytes: length 7 is one block plus three tail
  // bytes.
  switch (length & 3) {
    case 3: k ^= static_cast<uint32_t>(tail[2]) << 16; [[fallthrough]];
    case 2: k ^= static_cast<uint32_t>(tail[1]) << 8; [[fallthrough]];
    case 1:
      k ^= tail[0];
      k *= c1;
      k = (k << 15) | (k >> 17);
      k *= c2;
      h ^= k;
  }
  h ^= static_cast<uint32_t>(length);
  h ^= h >> 16;
  h *= 0x85ebca6bu;
  h ^= h >> 13;
  h *= 0xc2b2ae35u;
  h ^= h >> 16;
  return h;
}
