// Skyport links for the four connection methods.
#include "internal/app/launcher/internal.h"

namespace launcher {

// Builds the link that hands a launch over to Skyport. SkyportURL picks the form by method and by
// whether there is an address, and gameArgs joins the connect and password options with the
// separator that form uses. Escaping works byte by byte, so "/" (0x2F) becomes "%2F".
std::string escapePathSegment(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    // Made unsigned because a plain char may be negative, which would give a wrong index into
    // kHex.
    const auto c = static_cast<unsigned char>(ch);
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      std::string_view("-_.~$&+:=@").find(ch) != std::string_view::npos;
    if (keep) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

std::string gameArgs(std::string_view sep, std::string_view addr, std::string_view password) {
  std::string out = "+connect";
  out.append(sep).append(addr);
  if (!password.empty()) out.append(sep).append("+password").append(sep).append(password);
  return out;
}

std::string SkyportURL(std::string_view method, std::string_view addr, std::string_view password) {
  const std::string id(kSkyportAppID);
  if (method == "runspec" || method == "run") {
    if (addr.empty()) return "skyport://run/" + id;
    // The separator is already escaped, so the password must be too: "a b" ends as
    // "+password%20a%20b".
    if (method == "runspec") return "skyport://run/" + id + "//" + gameArgs("%20", addr, escapePathSegment(password));
    return "skyport://run/" + id + "//" + gameArgs(" ", addr, password);
  }
  // A launch without an address ends here for connect and unknown methods as well.
  if (method == "rungameid" || addr.empty()) {
    if (addr.empty()) return "skyport://rungameid/" + id;
    return "skyport://rungameid/" + id + "//" + gameArgs(" ", addr, password);
  }
  std::string url = "skyport://connect/" + std::string(addr);
  if (!password.empty()) url += "/" + escapePathSegment(password);
  return url;
}

}  // namespace launcher
