// The consent region check: whether the device's country lies in the region where user
// consent rules apply (the European Union, the European Economic Area, Switzerland and the
// United Kingdom), and whether it is one of the region's special non-member countries
// (Iceland, Liechtenstein, Norway, Switzerland). The country comes from the default locale,
// asked through the platform's Java bridge.
//
// The test is a substring search over the region's text of names and codes, not a match of
// whole entries: a code found inside a name counts ("us" is inside "austria").
#pragma once

#include <optional>
#include <string>

namespace wf {

class Engine;

struct GdprCountry {
  /// Country code as the device reports it, lower-cased.
  std::string code;
  /// The country is in the consent region.
  bool available = false;
  /// The country is one of the special members.
  bool isSpecial = false;

  GdprCountry(std::string code_, bool available_, bool isSpecial_)
      : code(std::move(code_)), available(available_), isSpecial(isSpecial_) {}
};

class LocalGdpr {
 public:
  /// The region's names and codes, separated by runs of tabs and spaces.
  static const std::string locales;
  /// The special members' numeric, two- and three-letter codes.
  static const std::string specialLocales;

  /// Asks the device for its country and returns the new result; when the platform cannot
  /// tell ("cls null" or "locale null" is logged), the previous result, none before the
  /// first successful query.
  static std::optional<GdprCountry> GetLocaleCodeAvailability();
  static std::optional<GdprCountry> GetLocaleCodeAvailability(Engine& engine);
  /// The last result of an engine, none until the first successful query.
  static std::optional<GdprCountry>& foundLocale(Engine& engine);
};

}  // namespace wf
