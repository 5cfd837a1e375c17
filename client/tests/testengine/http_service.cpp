// The scripted in-memory HTTP fake: records requests and answers them from the frame driver.
#include "tests/testengine/http_service.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "tests/testengine/test_engine.h"

namespace {
CHttpService& H() { return TestEngine().http; }
}  // namespace

// A missing fixture fails the test without stopping it, and the answer still counts as kBytes,
// with an empty body.
CHttpAnswer CHttpAnswer::File(const std::string& path, int frames) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << "no fixture " << path;
  return {kBytes, std::string(std::istreambuf_iterator<char>(in), {}), frames};
}

// Static, so it fits a plain function pointer; its state is reached through the one test engine.
int CHttpService::GetToMemory(const char* url, ExtHttpCompletionFn completion, int request) {
  CTestEngine& e = TestEngine();
  e.log.Record("HTTP_GetToMemory", url, reinterpret_cast<const void*>(completion), request);
  CHttpService& h = H();
  CHttpRequest r;
  r.address = url ? url : "";
  r.id = request;
  r.completion = completion;
  auto script = h.scripts_.find(r.address);
  r.answer = script != h.scripts_.end() ? script->second : h.unscripted;
  // A refused start is still recorded, but as not running, so Deliver passes over it.
  r.running = h.startResult != 0;
  h.requests.push_back(std::move(r));
  return h.startResult;
}

// Requests are matched by completion function, not by id: all running ones that share it are
// cancelled together, and the completion is not called for them.
void CHttpService::CancelMemoryRequests(ExtHttpCompletionFn completion) {
  TestEngine().log.Record("HTTP_CancelMemoryRequests", reinterpret_cast<const void*>(completion));
  for (CHttpRequest& r : H().requests) {
    if (r.running && r.completion == completion) {
      r.running = false;
      r.cancelled = true;
    }
  }
}

int CHttpService::Deliver() {
  int delivered = 0;
  // Requests made by a completion wait for the next frame.
  const size_t count = requests.size();
  // Walks by index because a completion may start a request, and the push can reallocate the
  // vector and invalidate iterators or references.
  for (size_t i = 0; i < count; ++i) {
    if (!requests[i].running) continue;
    // The count goes up before the comparison: with frames = 3 two calls skip the request and the
    // third answers it, while 0 behaves like 1.
    if (++requests[i].framesSeen < requests[i].answer.frames || requests[i].answer.kind == CHttpAnswer::kNever)
      continue;
    // Cleared before the completion runs, so a cancel from inside it does not mark this request
    // cancelled.
    requests[i].running = false;
    // The body lives only for the call, as the engine's buffer does.
    const CHttpAnswer answer = requests[i].answer;
    const int id = requests[i].id;
    const ExtHttpCompletionFn completion = requests[i].completion;
    std::vector<char> body(answer.bytes.begin(), answer.bytes.end());
    TestEngine().log.Record("HTTP_Deliver", id, answer.kind == CHttpAnswer::kBytes ? 1 : 0,
                            static_cast<int>(body.size()));
    if (answer.kind == CHttpAnswer::kBytes) {
      // An empty body still reports success, with a null pointer and size 0.
      completion(nullptr, 1, body.empty() ? nullptr : body.data(), static_cast<int>(body.size()), id);
    } else {
      completion(nullptr, 0, nullptr, 0, id);
    }
    ++delivered;
    ++deliveries;
  }
  return delivered;
}

// A completion passed in takes precedence; the recorded requests are searched, newest first, only
// when it is null.
void CHttpService::Complete(int id, int success, const void* data, int size, ExtHttpCompletionFn completion) {
  ExtHttpCompletionFn fn = completion;
  for (auto it = requests.rbegin(); it != requests.rend() && !fn; ++it)
    if (it->id == id) fn = it->completion;
  if (!fn && !requests.empty()) fn = requests.back().completion;
  // The fatal assertion returns from this function, so a null completion is never called.
  ASSERT_NE(fn, nullptr) << "no completion function known for id " << id;
  // Stops every request with this id before the call, so a later Deliver does not answer it again.
  for (CHttpRequest& r : requests)
    if (r.id == id) r.running = false;
  fn(nullptr, success, data, size, id);
}

size_t CHttpService::Running() const {
  size_t n = 0;
  for (const CHttpRequest& r : requests) n += r.running ? 1 : 0;
  return n;
}

std::vector<std::string> CHttpService::Addresses() const {
  std::vector<std::string> out;
  for (const CHttpRequest& r : requests) out.push_back(r.address);
  return out;
}

// Besides the requests this resets the scripts, the fallback answer, the start result and the
// delivery count.
void CHttpService::Clear() { *this = CHttpService{}; }
