// Server links of the scheme "vtr": recognised anywhere among the program's
// arguments or typed into quick-connect, and turned into a normalised server
// address and a password that cannot change the game's command line.
//
// The namespace is not "link": the C library declares a function of that
// name in the global namespace, which every C++20 standard header pulls in.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "internal/i18n/i18n.h"

namespace serverlink {

// What a link names.
struct Server {
  std::string address;   // host:port or [host]:port, the port defaulting to 27015
  std::string password;  // empty when the link gives none
};

// The one refusal of this package, whatever its cause ("err_link_bad").
const i18n::Error& ErrBadLink();

// Whether text is a server link: with white space at both ends removed it
// begins with "vtr://" in any letter case.
bool Is(std::string_view text);

// The first argument that Is a link (empty when none) and every other
// argument in its order.
std::pair<std::string, std::vector<std::string>> Find(const std::vector<std::string>& args);

// vtr://[connect/]host[:port][/password][/][?password=...] into its server.
std::pair<Server, i18n::Error> Parse(std::string_view text);

// Whether a password may go onto the game's command line: refused are ";"
// and double quotes anywhere, a leading "+" or "-", and control characters
// (below U+0020, and U+007F). The empty password is accepted.
bool safePassword(std::string_view password);
// safePassword, and no word of the password (after a space) begins with "+"
// or "-" either: where the game gets one command line, it splits it into
// words and takes such a word for a command of its own. For passwords that
// come from a link or a hand-over; a typed password keeps safePassword.
bool safeLinkPassword(std::string_view password);

// The link body split at the first "/" after the host (after the "]" of a
// bracketed IPv6 host): host part, path part, and whether a "/" was found.
struct HostCut {
  std::string_view host;
  std::string_view path;
  bool found = false;
};
HostCut cutHost(std::string_view body);

}  // namespace serverlink
