// Opening a web address in the system's browser (or store).
#pragma once

#include <string>
#include <string_view>

namespace wf {

/// True for an absolute http or https address that parses cleanly: optional user, a host name
/// (letters, digits, inner hyphens) or IP address, optional port 1..65535, then path, query
/// and fragment of printable ASCII. The only kind the game hands to the system; anything
/// another reader might take apart differently (a backslash, a host starting with '-') fails.
bool IsWebAddress(std::string_view url);

class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  /// Asks the system to open the address; false when it refused or could not.
  virtual bool Open(const std::string& url) = 0;
};

/// The desktop and browser form, through SDL.
class SystemUrlOpener final : public UrlOpener {
 public:
  bool Open(const std::string& url) override;
};

}  // namespace wf
