// Start-up of the socket layer and the connectivity check that gates every transfer.
#include <new>

#include "support/http_client.h"
#include "support/logger.h"
#include "support/memory.h"
#include "support/net_platform.h"
#include "support/socket.h"
#include "support/text_utils.h"

namespace tstd {

namespace {

uint64_t pack(uint32_t generation, uint32_t verdict) { return (static_cast<uint64_t>(generation) << 32) | verdict; }

}  // namespace

namespace {

void drop(HttpClient::CheckState* state);

// Stores a verdict only while `generation` is still the latest check.
bool store_verdict(std::atomic<uint64_t>& word, uint32_t generation, uint32_t verdict) {
  uint64_t seen = word.load();
  while (static_cast<uint32_t>(seen >> 32) == generation) {
    if (word.compare_exchange_weak(seen, pack(generation, verdict))) return true;
  }
  return false;
}

}  // namespace

HttpClient::HttpClient() : user_agent_("tstd") {
  void* block = allocate(1, sizeof(CheckState));
  check_ = new (block) CheckState();
}

HttpClient::~HttpClient() {
  free_chain();
  check_thread_.join();
  if (sockets_ready_) detail::stop_socket_layer();
  drop(check_);
}

int HttpClient::connectivity() const { return static_cast<int>(check_->word.load() & 0xFFFFFFFFu); }
int HttpClient::generation() const { return static_cast<int>(check_->word.load() >> 32); }

namespace {

void drop(HttpClient::CheckState* state) {
  if (state->references.fetch_sub(1) == 1) {
    state->~CheckState();
    release(state);
  }
}

void run_check(HttpClient::CheckState* state, const String& host, const String& port, const String& message,
               int timeout, uint32_t generation, detail::LibraryReference library) {
  // A newer check may leave this one running on its own past the unload.
  detail::keep_library_for_this_thread(library);
  Socket probe;
  probe.set_timeout(timeout);
  bool reachable = probe.connect(host, port);
  probe.close();
  uint32_t verdict = reachable ? HttpClient::kReachable : HttpClient::kUnreachable;
  if (store_verdict(state->word, generation, verdict) && !reachable && !message.empty())
    logger().info("%s", message.c_str());
  drop(state);
}

}  // namespace

void HttpClient::startup(StringRef endpoint, StringRef failure_message, unsigned timeout_seconds) {
  if (!detail::start_socket_layer()) logger().error("Unable to initialize sockets.");
  sockets_ready_ = true;

  std::atomic<uint64_t>& word = check_->word;
  uint64_t seen = word.load();
  if (endpoint.empty()) {
    while (!word.compare_exchange_weak(seen, pack(static_cast<uint32_t>(seen >> 32) + 1, kReachable))) {
    }
    return;
  }
  // An older check runs on by itself; its late verdict is ignored.
  if (check_thread_.started()) check_thread_.detach();
  uint64_t next = 0;
  do {
    next = pack(static_cast<uint32_t>(seen >> 32) + 1, kUnknown);
  } while (!word.compare_exchange_weak(seen, next));
  auto generation = static_cast<uint32_t>(next >> 32);

  StringPair split = Strings::split_host_port(endpoint);
  String host = std::move(split.first);
  String port = std::move(split.second);
  String message(failure_message);
  int timeout = timeout_seconds > 60 ? 60 : static_cast<int>(timeout_seconds);
  CheckState* state = check_;
  state->references.fetch_add(1);
  detail::LibraryReference library = detail::reference_library();
  check_thread_.start([state, host = std::move(host), port = std::move(port), message = std::move(message), timeout,
                       generation, library] { run_check(state, host, port, message, timeout, generation, library); });
  // A thread the system refused never runs its body, which held references.
  if (!check_thread_.started()) {
    detail::release_library(library);
    drop(state);
    store_verdict(word, generation, kUnreachable);
  }
}

}  // namespace tstd
