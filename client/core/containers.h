// The growable block and the bit vector that the localisation dictionary is built from.
#pragma once

#include <cstddef>
#include <cstdint>

// Raw storage for elements of one size.
struct GrowableBlock {
  int elementSize = 0;
  void* storage = nullptr;
  int allocated = 0;  // elements allocated
  int growStep = 0;   // negative: storage owned by someone else, never freed or grown

  void Init(int elementSize, int count, int growStep);
  void Purge();  // frees the storage unless it is someone else's
  int Capacity() const { return allocated; }
  bool EnsureCapacity(int count);  // exactly `count` elements when fewer are allocated
  bool Grow(int count);            // room for `count` more elements
  template <class T>
  T* As() const {
    return static_cast<T*>(storage);
  }

 private:
  bool Reallocate(int count);
};

// Bits with one inline word and separate storage for more.
struct BitVector {
  int bits = 0;
  int words = 0;
  uint32_t inlineWord = 0;
  uint32_t* more = nullptr;  // storage when more than one word is needed

  bool Resize(int bits);  // new bits are clear
  void Purge();
  void ClearAll();
  bool Test(int bit) const { return (Words()[bit >> 5] >> (bit & 31)) & 1u; }
  void Set(int bit) { Words()[bit >> 5] |= 1u << (bit & 31); }

 private:
  uint32_t* Words() const { return more ? more : const_cast<uint32_t*>(&inlineWord); }
};

// MurmurHash3, x86 32-bit.
uint32_t MurmurHash3_32(const void* data, size_t length, uint32_t seed);
