// The protocol failures, made once and never destroyed, so that tasks still
// running at exit can compare against them.
#include "internal/a2s/errors.h"

namespace a2s {
namespace {

const i18n::Error& keyed(const char* key) { return *new i18n::Error(i18n::KeyError(key)); }

}  // namespace

const i18n::Error& ErrBadHeader() {
  static const i18n::Error& e = keyed("err_a2s_bad_header");
  return e;
}
const i18n::Error& ErrShortPacket() {
  static const i18n::Error& e = keyed("err_a2s_short_packet");
  return e;
}
const i18n::Error& ErrUnsupportedType() {
  static const i18n::Error& e = keyed("err_a2s_unsupported_type");
  return e;
}
const i18n::Error& ErrNotDK16() {
  static const i18n::Error& e = keyed("err_a2s_not_dk16");
  return e;
}
const i18n::Error& ErrInvalidAddressFormat() {
  static const i18n::Error& e = keyed("invalid_address_format");
  return e;
}
const i18n::Error& ErrInvalidAddress() {
  static const i18n::Error& e = keyed("invalid_address");
  return e;
}

bool isPermanentInfoError(const i18n::Error& err) {
  return i18n::Is(err, ErrNotDK16()) || i18n::Is(err, ErrUnsupportedType());
}

}  // namespace a2s
