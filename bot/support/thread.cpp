// Thread start-up, the start block and thread naming.
#include "support/thread.h"

#include <new>

#include "support/memory.h"
#include "support/string.h"

namespace tstd {

struct Thread::StartBlock {
  Body body;      // what the thread runs
  char name[64];  // at most 63 bytes and a terminator
  bool has_name;  // a name was supplied
};

namespace {

thread_local const char* running_name = "";

void destroy_block(Thread::StartBlock* block);

}  // namespace

Thread& Thread::operator=(Thread&& other) noexcept {
  if (this != &other) {
    join();
    handle_ = other.handle_;
    block_ = other.block_;
    other.handle_ = 0;
    other.block_ = nullptr;
  }
  return *this;
}

void Thread::start(Body&& body, const char* name) {
  join();
  void* raw = allocate(1, sizeof(StartBlock));
  zero_for_construction(raw, sizeof(StartBlock));
  StartBlock* block = new (raw) StartBlock();
  if (block_ != nullptr) destroy_block(block_);
  block_ = block;
  block->body.take(body);
  if (name != nullptr && name[0] != '\0') {
    block->has_name = true;
    Strings::copy_bounded(block->name, name, sizeof block->name);
  }
  handle_ = detail::os_thread_start(block);
  if (handle_ == 0) destroy_block(block);
  // A started thread owns its block from here on.
  block_ = nullptr;
}

void Thread::join() {
  if (handle_ != 0) {
    detail::os_thread_join(handle_);
    handle_ = 0;
  }
  if (block_ != nullptr) {
    destroy_block(block_);
    block_ = nullptr;
  }
}

void Thread::detach() {
  if (handle_ != 0) {
    detail::os_thread_detach(handle_);
    handle_ = 0;
  }
}

void Thread::set_name(const char* name) {
  if (name == nullptr || name[0] == '\0') return;
  // Where the system has no naming call, debuggers are told another way;
  // this system has one, so a refusal simply leaves the thread unnamed.
  set_description(current(), name);
}

bool Thread::set_description(uintptr_t thread, const char* name) {
  if (thread == 0 || name == nullptr || name[0] == '\0') return false;
  return detail::os_thread_set_description(thread, name);
}

uintptr_t Thread::current() { return detail::os_thread_current(); }

const char* Thread::current_name() { return running_name; }

namespace {

void destroy_block(Thread::StartBlock* block) {
  block->~StartBlock();
  release(block);
}

}  // namespace

void thread_main(void* raw) {
  auto* block = static_cast<Thread::StartBlock*>(raw);
  if (block->has_name) {
    running_name = block->name;
    Thread::set_name(block->name);
  }
  block->body();
  running_name = "";
  destroy_block(block);
}

}  // namespace tstd
