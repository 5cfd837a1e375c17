// Lambda: the type-erased callable, small captures inside the object, larger ones on the heap.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

#include "support/fatal.h"
#include "support/memory.h"

namespace tstd {

template <class Signature>
class Lambda;

template <class R, class... Args>
class Lambda<R(Args...)> {
 public:
  // Room for one holder: the dispatch pointer and up to 24 bytes of capture.
  static constexpr size_t kBufferSize = 32;

  Lambda() noexcept = default;
  Lambda(std::nullptr_t) noexcept {}

  template <class F>
  requires(!std::is_same_v<std::remove_cvref_t<F>, Lambda> && !std::is_same_v<std::remove_cvref_t<F>, std::nullptr_t> &&
           std::is_invocable_r_v<R, std::decay_t<F>&, Args...>) Lambda(F&& callable) {
    using H = CallableHolder<std::decay_t<F>>;
    if constexpr (fits_inline<std::decay_t<F>>()) {
      holder_ = new (buffer_) H(std::forward<F>(callable));
      inline_ = true;
    } else {
      void* block = allocate(1, sizeof(H));
      holder_ = new (block) H(std::forward<F>(callable));
      inline_ = false;
    }
  }

  Lambda(Lambda&& source) noexcept { take(source); }
  Lambda& operator=(Lambda&& source) noexcept {
    if (this != &source) {
      reset();
      take(source);
    }
    return *this;
  }
  // Copies build a second holder (inline or on the heap, like the first).
  Lambda(const Lambda& other) { copy_from(other); }
  Lambda& operator=(const Lambda& other) {
    if (this != &other) {
      reset();
      copy_from(other);
    }
    return *this;
  }
  ~Lambda() { reset(); }

  // Moves the source's callable here; the source ends empty. This must be
  // empty: a non-empty destination is reset first.
  void take(Lambda& source) noexcept {
    if (source.holder_ == nullptr) return;
    if (holder_ != nullptr) reset();
    if (source.inline_) {
      holder_ = source.holder_->move_into(buffer_);
      inline_ = true;
      source.holder_->~Holder();
    } else {
      holder_ = source.holder_;
      inline_ = false;
    }
    source.holder_ = nullptr;
    source.inline_ = false;
  }

  void reset() noexcept {
    if (holder_ == nullptr) return;
    Holder* held = holder_;
    bool was_inline = inline_;
    holder_ = nullptr;
    inline_ = false;
    held->~Holder();
    if (!was_inline) release(held);
  }

  R operator()(Args... args) const {
    if (holder_ == nullptr) fatal_error("lambda: call of an empty lambda");
    return holder_->invoke(std::forward<Args>(args)...);
  }

  bool empty() const { return holder_ == nullptr; }
  explicit operator bool() const { return holder_ != nullptr; }
  bool is_inline() const { return inline_; }
  // Where the holder lives; a heap holder keeps its address across moves.
  const void* holder_address() const { return holder_; }

  // The size of the holder a callable of type F gets.
  template <class F>
  static constexpr size_t holder_size() {
    return sizeof(CallableHolder<std::decay_t<F>>);
  }

 private:
  struct Holder {
    virtual ~Holder() = default;
    virtual R invoke(Args... args) = 0;
    // Builds a copy in destination, or on the heap when it is null.
    virtual Holder* copy_into(void* destination) const = 0;
    virtual Holder* move_into(void* destination) = 0;
  };

  template <class F>
  struct CallableHolder final : Holder {
    template <class G>
    explicit CallableHolder(G&& g) : callable(std::forward<G>(g)) {}

    R invoke(Args... args) override {
      if constexpr (std::is_void_v<R>) callable(std::forward<Args>(args)...);
      else return callable(std::forward<Args>(args)...);
    }
    Holder* copy_into(void* destination) const override {
      if constexpr (std::is_copy_constructible_v<F>) {
        if (destination == nullptr) destination = allocate(1, sizeof(CallableHolder));
        return new (destination) CallableHolder(callable);
      } else {
        fatal_error("lambda: copy of a callable that cannot be copied");
      }
    }
    Holder* move_into(void* destination) override {
      if (destination == nullptr) destination = allocate(1, sizeof(CallableHolder));
      return new (destination) CallableHolder(std::move(callable));
    }

    F callable;
  };

  // Inline holders are moved by take(), which must not fail halfway.
  template <class F>
  static constexpr bool fits_inline() {
    using H = CallableHolder<F>;
    return sizeof(H) <= kBufferSize && alignof(H) <= alignof(std::max_align_t) &&
           std::is_nothrow_move_constructible_v<F>;
  }

  void copy_from(const Lambda& other) {
    if (other.holder_ == nullptr) return;
    if (other.inline_) {
      holder_ = other.holder_->copy_into(buffer_);
      inline_ = true;
    } else {
      holder_ = other.holder_->copy_into(nullptr);
      inline_ = false;
    }
  }

  Holder* holder_ = nullptr;  // the held callable; null when empty
  bool inline_ = false;       // the holder lives in buffer_
  alignas(std::max_align_t) unsigned char buffer_[kBufferSize];
};

}  // namespace tstd
