// User messages: the library's hooks, and a builder for the bytes a server sends.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/engine/engine.h"

// Little-endian fields as the server writes them.
class CMessageBuilder {
 public:
  CMessageBuilder& Byte(int value);
  CMessageBuilder& Char(int value);
  CMessageBuilder& Short(int value);
  CMessageBuilder& Long(int32_t value);
  CMessageBuilder& Float(float value);
  CMessageBuilder& Coord(float value);               // 16-bit, eighths
  CMessageBuilder& String(const std::string& text);  // with its 0 byte
  CMessageBuilder& Raw(const std::string& bytes);    // as they are
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

class CUserMessages {
 public:
  void Hook(const char* name, UserMessageHandlerFn handler);
  bool Has(const std::string& name) const;
  // Delivers a message in a buffer of exactly its size; returns the handler's result.
  int Send(const std::string& name, const std::vector<uint8_t>& bytes = {});
  int Send(const std::string& name, const CMessageBuilder& message) { return Send(name, message.Bytes()); }
  std::vector<std::string> Names() const;  // in hook order
  void Clear() { hooks_.clear(); }

 private:
  std::vector<std::pair<std::string, UserMessageHandlerFn>> hooks_;
};
