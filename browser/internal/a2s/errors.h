// The query protocol's own failures: shared values recognised by identity
// (i18n::Is), whose text is translated when read.
#pragma once

#include "internal/i18n/i18n.h"

namespace a2s {

const i18n::Error& ErrBadHeader();        // "err_a2s_bad_header"
const i18n::Error& ErrShortPacket();      // "err_a2s_short_packet"
const i18n::Error& ErrUnsupportedType();  // "err_a2s_unsupported_type"
const i18n::Error& ErrNotDK16();          // "err_a2s_not_dk16": a server of another game

// True for the failures a repeat cannot change: a server of another game and
// an unsupported reply, also when wrapped.
bool isPermanentInfoError(const i18n::Error& err);

// The failures of a user-entered address.
const i18n::Error& ErrInvalidAddressFormat();  // "invalid_address_format": nothing entered
const i18n::Error& ErrInvalidAddress();        // "invalid_address"

}  // namespace a2s
