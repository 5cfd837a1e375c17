// NonCopyable: a base for objects that own a system resource and must not be copied.
#pragma once

namespace tstd {

class NonCopyable {
 protected:
  NonCopyable() = default;
  ~NonCopyable() = default;

 public:
  NonCopyable(const NonCopyable&) = delete;
  NonCopyable& operator=(const NonCopyable&) = delete;
};

}  // namespace tstd
