// Opening a web address in the system's browser (or store).
#pragma once

#include <string>
#include <string_view>

namespace wf {

/// True for an absolute http or https address with a host and no spaces or control
/// characters; the only kind the game hands to the system.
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
