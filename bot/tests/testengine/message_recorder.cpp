// Recording of engine messages and the register of user-message numbers.
#include "tests/testengine/message_recorder.h"

namespace bot::test {

bool MessageRecorder::Begin(int destination, int type, const float* origin, Edict* target) {
  if (open_) {
    ++faults_;
    return false;
  }
  current_ = Message{};
  current_.destination = destination;
  current_.type = type;
  current_.target = target;
  if (origin != nullptr) {
    current_.has_origin = true;
    for (int i = 0; i < 3; ++i) current_.origin[i] = origin[i];
  }
  open_ = true;
  return true;
}

bool MessageRecorder::Write(const MessageField& field) {
  if (!open_) {
    ++faults_;
    return false;
  }
  current_.fields.push_back(field);
  return true;
}

bool MessageRecorder::End() {
  if (!open_) {
    ++faults_;
    return false;
  }
  current_.ended = true;
  done_.push_back(current_);
  open_ = false;
  return true;
}

std::vector<Message> MessageRecorder::OfType(int type) const {
  std::vector<Message> out;
  for (const Message& m : done_)
    if (m.type == type) out.push_back(m);
  return out;
}

int MessageRecorder::Register(const char* name, int) {
  int known = Number(name);
  if (known >= 0) return known;
  names_.push_back(name);
  return 63 + static_cast<int>(names_.size());
}

int MessageRecorder::Number(const std::string& name) const {
  for (size_t i = 0; i < names_.size(); ++i)
    if (names_[i] == name) return 64 + static_cast<int>(i);
  return -1;
}

}  // namespace bot::test
