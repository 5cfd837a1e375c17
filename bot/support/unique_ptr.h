// UniquePtr: the owning pointer of one heap object from the guarded allocator.
#pragma once

#include <new>
#include <utility>

#include "support/memory.h"

namespace tstd {

template <class T>
class UniquePtr {
 public:
  UniquePtr() = default;
  UniquePtr(const UniquePtr&) = delete;
  UniquePtr& operator=(const UniquePtr&) = delete;
  UniquePtr(UniquePtr&& other) noexcept : object_(other.object_) { other.object_ = nullptr; }
  UniquePtr& operator=(UniquePtr&& other) noexcept {
    if (this != &other) {
      T* previous = object_;
      object_ = other.object_;
      other.object_ = nullptr;
      if (previous != nullptr && previous != object_) destroy(previous);
    }
    return *this;
  }
  ~UniquePtr() { reset(); }

  // Allocates a zero-filled block and constructs the object in it; the
  // zero fill gives members without initialisers a known value.
  template <class... Args>
  static UniquePtr make(Args&&... args) {
    void* block = allocate(1, sizeof(T));
    zero_for_construction(block, sizeof(T));
    UniquePtr p;
    p.object_ = new (block) T(std::forward<Args>(args)...);
    return p;
  }

  void reset() {
    if (object_ != nullptr) {
      T* held = object_;
      object_ = nullptr;
      destroy(held);
    }
  }

  T* get() const { return object_; }
  T* operator->() const { return object_; }
  T& operator*() const { return *object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  static void destroy(T* object) {
    object->~T();
    release(object);
  }

  T* object_ = nullptr;
};

}  // namespace tstd
