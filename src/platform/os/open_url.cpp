#include "platform/os/open_url.h"

#include <SDL.h>

#include "platform/log/log.h"

namespace wf {

namespace {

// Address syntax after the generic URI grammar, kept to what a link in the game needs:
// http or https, an optional user, a host name of letters, digits and inner hyphens (or an
// IPv4 or bracketed IPv6 address), an optional port, then path, query and fragment of
// printable ASCII. Anything a browser or a launcher might read differently from us (a
// backslash, a host starting with '-', spaces, raw non-ASCII, a second '@') is refused.

bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsUnreserved(char c) { return IsAlpha(c) || IsDigit(c) || c == '-' || c == '.' || c == '_' || c == '~'; }
bool IsSubDelim(char c) { return std::string_view("!$&'()*+,;=").find(c) != std::string_view::npos; }

// Characters of a component, with %XX escapes; `extra` lists further characters it allows.
bool ValidComponent(std::string_view s, std::string_view extra) {
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '%') {
      if (i + 2 >= s.size()) return false;
      if (!IsHex(s[i + 1]) || !IsHex(s[i + 2])) return false;
      i += 2;
    } else if (!IsUnreserved(c) && !IsSubDelim(c) && extra.find(c) == std::string_view::npos) {
      return false;
    }
  }
  return true;
}

bool ValidHostName(std::string_view host) {
  if (host.empty() || host.size() > 253) return false;
  size_t start = 0;
  while (start <= host.size()) {
    size_t end = host.find('.', start);
    if (end == std::string_view::npos) end = host.size();
    const std::string_view label = host.substr(start, end - start);
    // A trailing dot ("example.org.") is allowed; an empty label elsewhere is not.
    if (label.empty()) return end == host.size() && start == host.size() && start > 0;
    if (label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    for (char c : label)
      if (!IsAlpha(c) && !IsDigit(c) && c != '-') return false;
    start = end + 1;
  }
  return true;
}

bool ValidIpv6(std::string_view h) {
  if (h.size() < 2 || h.size() > 47) return false;
  for (char c : h)
    if (!IsHex(c) && c != ':' && c != '.') return false;
  return h.find(':') != std::string_view::npos;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

bool IsWebAddress(std::string_view url) {
  size_t rest;
  if (StartsWithNoCase(url, "https://"))
    rest = 8;
  else if (StartsWithNoCase(url, "http://"))
    rest = 7;
  else
    return false;
  if (url.size() > 2048) return false;
  const size_t end = url.find_first_of("/?#", rest);
  std::string_view authority =
      url.substr(rest, end == std::string_view::npos ? std::string_view::npos : end - rest);
  const std::string_view tail = end == std::string_view::npos ? std::string_view{} : url.substr(end);

  if (const size_t at = authority.find('@'); at != std::string_view::npos) {
    if (!ValidComponent(authority.substr(0, at), ":")) return false;
    authority = authority.substr(at + 1);  // a second '@' fails the host check below
  }
  std::string_view host = authority, port;
  if (!authority.empty() && authority.front() == '[') {
    const size_t close = authority.find(']');
    if (close == std::string_view::npos || !ValidIpv6(authority.substr(1, close - 1))) return false;
    host = authority.substr(0, close + 1);
    const std::string_view after = authority.substr(close + 1);
    if (!after.empty() && after.front() != ':') return false;
    port = after.empty() ? after : after.substr(1);
    if (!after.empty() && port.empty()) return false;
  } else {
    if (const size_t colon = authority.find(':'); colon != std::string_view::npos) {
      host = authority.substr(0, colon);
      port = authority.substr(colon + 1);
      if (port.empty()) return false;
    }
    if (!ValidHostName(host)) return false;  // IPv4 addresses pass as digit labels
  }
  if (!port.empty()) {
    if (port.size() > 5) return false;
    unsigned n = 0;
    for (char c : port) {
      if (!IsDigit(c)) return false;
      n = n * 10 + static_cast<unsigned>(c - '0');
    }
    if (n == 0 || n > 65535) return false;
  }
  // Path and query take ':', '@', '/', '?'; the fragment after the one '#' the same.
  const size_t hash = tail.find('#');
  const std::string_view beforeFragment = tail.substr(0, hash);
  if (!ValidComponent(beforeFragment, ":@/?")) return false;
  if (hash != std::string_view::npos && !ValidComponent(tail.substr(hash + 1), ":@/?")) return false;
  return true;
}

bool SystemUrlOpener::Open(const std::string& url) {
  if (SDL_OpenURL(url.c_str()) != 0) {
    log::Warning("Could not open {0}: {1}", url, SDL_GetError());
    return false;
  }
  return true;
}

}  // namespace wf
