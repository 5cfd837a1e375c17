// The engine's in-memory HTTP downloads as a scripted fake: requests are recorded, answers arrive at frame time.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/engine/engine.h"

// What one address answers. Never inside the request call: at the earliest in the next frame.
struct CHttpAnswer {
  enum Kind { kBytes, kFailure, kNever };
  Kind kind = kNever;
  std::string bytes;  // kBytes: the body handed to the completion
  int frames = 1;     // delivered in this frame after the request (1: the next one)

  static CHttpAnswer Text(std::string text, int frames = 1) { return {kBytes, std::move(text), frames}; }
  // A fixture file's bytes, read when scripted; a missing file fails the running test.
  static CHttpAnswer File(const std::string& path, int frames = 1);
  static CHttpAnswer Failure(int frames = 1) { return {kFailure, {}, frames}; }
  static CHttpAnswer Never() { return {kNever, {}, 1}; }
};

// One call of HTTP_GetToMemory.
struct CHttpRequest {
  std::string address;
  int id = 0;
  ExtHttpCompletionFn completion = nullptr;
  CHttpAnswer answer;   // the script the address had when asked
  int framesSeen = 0;   // frames delivered since the request
  bool running = true;  // cleared once answered, cancelled or refused
  bool cancelled = false;
};

class CHttpService {
 public:
  void Script(const std::string& address, CHttpAnswer answer) { scripts_[address] = std::move(answer); }
  // Runs in each frame before the HUD redraw: answers every request that is due, in request order.
  int Deliver();
  // Completes an id as the engine would, a stale or unknown one included: through the completion
  // of the latest request with that id, else the latest request's, else `completion`.
  void Complete(int id, int success, const void* data, int size, ExtHttpCompletionFn completion = nullptr);
  void Complete(int id, const std::string& bytes, int success = 1) {
    Complete(id, success, bytes.data(), static_cast<int>(bytes.size()));
  }
  size_t Running() const;
  std::vector<std::string> Addresses() const;  // every request's address, in order
  void Clear();

  // The engine functions the extension service offers.
  static int GetToMemory(const char* url, ExtHttpCompletionFn completion, int request);
  static void CancelMemoryRequests(ExtHttpCompletionFn completion);

  std::vector<CHttpRequest> requests;  // every request, in call order
  CHttpAnswer unscripted = CHttpAnswer::Never();
  int startResult = 1;  // what HTTP_GetToMemory answers; 0 refuses the start
  int deliveries = 0;   // completions delivered by frames

 private:
  std::map<std::string, CHttpAnswer> scripts_;
};
