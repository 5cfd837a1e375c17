// User messages and the message builder.
#include "tests/testengine/user_messages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

// Builds message bytes field by field and delivers them to the handler hooked under a name. The
// wider fields are all reduced to Byte, low byte first, and each call returns the builder so that
// calls can be chained. Nothing records field types, so the order of calls must match the order in
// which the handler reads.
CMessageBuilder& CMessageBuilder::Byte(int value) {
  bytes_.push_back(static_cast<uint8_t>(value));
  return *this;
}

CMessageBuilder& CMessageBuilder::Char(int value) { return Byte(value); }

CMessageBuilder& CMessageBuilder::Short(int value) {
  Byte(value & 0xFF);
  return Byte((value >> 8) & 0xFF);
}

CMessageBuilder& CMessageBuilder::Long(int32_t value) {
  // Shifting an unsigned copy keeps negative values well defined: -2 gives FE FF FF FF.
  uint32_t v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) Byte(static_cast<int>((v >> (8 * i)) & 0xFF));
  return *this;
}

CMessageBuilder& CMessageBuilder::Float(float value) {
  int32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return Long(bits);
}

// The cast cuts toward zero: 1.3 becomes 10.4, then 10, which reads back as 1.25.
CMessageBuilder& CMessageBuilder::Coord(float value) { return Short(static_cast<int>(value * 8.0f)); }

CMessageBuilder& CMessageBuilder::String(const std::string& text) {
  Raw(text);
  return Byte(0);
}

CMessageBuilder& CMessageBuilder::Raw(const std::string& bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return *this;
}

void CUserMessages::Hook(const char* name, UserMessageHandlerFn handler) {
  if (!name || !handler) {
    ADD_FAILURE() << "hookUserMessage without a name or handler";
    return;
  }
  // Hooking a name again replaces its handler, as a second HUD start-up does.
  for (auto& h : hooks_) {
    if (h.first == name) {
      // Replaced in place, so the name keeps its position in Names().
      h.second = handler;
      return;
    }
  }
  hooks_.emplace_back(name, handler);
}

bool CUserMessages::Has(const std::string& name) const {
  for (const auto& h : hooks_) {
    if (h.first == name) return true;
  }
  return false;
}

int CUserMessages::Send(const std::string& name, const std::vector<uint8_t>& bytes) {
  for (const auto& h : hooks_) {
    if (h.first != name) continue;
    // An exact-size heap copy, so a read past the end is caught.
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[bytes.size()]);
    // An empty vector may have a null data(), which memcpy must not be given even for zero bytes.
    if (!bytes.empty()) std::memcpy(buffer.get(), bytes.data(), bytes.size());
    return h.second(name.c_str(), static_cast<int>(bytes.size()), buffer.get());
  }
  // Fails the running test but does not stop it; the caller goes on with 0.
  ADD_FAILURE() << "no handler hooked for user message " << name;
  return 0;
}

std::vector<std::string> CUserMessages::Names() const {
  std::vector<std::string> names;
  for (const auto& h : hooks_) names.push_back(h.first);
  return names;
}
