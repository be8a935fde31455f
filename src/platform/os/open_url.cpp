/*
 * Recognises absolute web addresses and hands addresses to the system through SDL. Open() does not
 * apply IsWebAddress() itself, so that test belongs to the caller.
 */
#include "platform/os/open_url.h"

#include <SDL.h>

#include "platform/log/log.h"

namespace wf {

namespace {
// Lowers the case of s alone, so prefix must be given in lower case.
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
  if (StartsWithNoCase(url, "https://")) rest = 8;
  else if (StartsWithNoCase(url, "http://")) rest = 7;
  else return false;
  // The unsigned cast keeps bytes from 0x80 up, as in UTF-8 text, from turning negative and
  // counting as control characters where char is signed.
  for (char c : url)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return false;
  // A host: something before the path, query or fragment that is not just user info.
  const size_t end = url.find_first_of("/?#", rest);
  std::string_view authority = url.substr(rest, end == std::string_view::npos ? std::string_view::npos : end - rest);
  const size_t at = authority.rfind('@');
  if (at != std::string_view::npos) authority = authority.substr(at + 1);
  return !authority.empty() && authority.front() != ':';
}

bool SystemUrlOpener::Open(const std::string& url) {
  if (SDL_OpenURL(url.c_str()) != 0) {
    log::Warning("Could not open {0}: {1}", url, SDL_GetError());
    return false;
  }
  return true;
}

}  // namespace wf
