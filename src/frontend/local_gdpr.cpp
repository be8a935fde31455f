#include "frontend/local_gdpr.h"

#include "platform/log/log.h"
#include "platform/os/os_services.h"
#include "platform/scene/engine.h"

namespace wf {

namespace {

struct GdprStatics {
  std::optional<GdprCountry> foundLocale;
};

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

}  // namespace

// The texts as the region's list was typed, separators and all ("GBRAT" included: the three-
// and two-letter codes of the United Kingdom and Austria ran together).
const std::string LocalGdpr::locales =
    "\t\tAustria Belgium Bulgaria Croatia  Cyprus Czech  Republic  Denmark Estonia\tFinland France "
    "Germany Greece Hungary Iceland  Ireland Italy Latvia Liechtenstein Lithuania Luxembourg Malta "
    "Netherlands  Norway Poland Portugal Romania Slovakia Slovenia Spain Sweden\tAcceded  "
    "Switzerland United Kingdom\t352 438 578 756  IS LI NO CH ISL LIE NOR CHE\tAUT BEL BGR HRV "
    "CYP CZE DNK EST FIN FRA DEU GRC HUN IRL ITA LVA LTU LUX MLT NLD POL PRT ROU SVK SVN ESP SWE "
    "GBRAT BE BG HR CY CZ DK EE FI FR DE GR HU IE IT LV LT LU MT NL PL PT RO SK SI ES SE GB\t040 "
    "056 100 191 196 203 208 233 246 250 276 300 348 372 380 428 440 442 470 528 616 620 642 703 "
    "705 724 752 826 ";
const std::string LocalGdpr::specialLocales = "352 438 578 756  IS LI NO CH ISL LIE NOR CHE";

std::optional<GdprCountry>& LocalGdpr::foundLocale(Engine& engine) {
  return engine.Statics<GdprStatics>().foundLocale;
}

std::optional<GdprCountry> LocalGdpr::GetLocaleCodeAvailability() {
  Engine* e = Engine::Current();
  if (!e) return std::nullopt;
  return GetLocaleCodeAvailability(*e);
}

std::optional<GdprCountry> LocalGdpr::GetLocaleCodeAvailability(Engine& engine) {
  std::optional<GdprCountry>& found = foundLocale(engine);
  JavaBridge& java = OsServices::Of(engine).Java();
  // The handles are released when they go out of scope, on every path.
  JavaRef cls = java.FindClass("java.util.Locale");
  if (!cls) {
    log::Info("cls null");
    return found;
  }
  JavaRef locale = java.CallStaticObject(cls, "getDefault");
  if (!locale) {
    log::Info("locale null");
    return found;
  }
  std::optional<std::string> country = java.CallString(locale, "getCountry");
  if (!country) return found;  // the bridge could not ask: nothing new is known
  const std::string code = Lower(*country);
  static const std::string region = Lower(locales);
  static const std::string special = Lower(specialLocales);
  const bool available = region.find(code) != std::string::npos;
  const bool isSpecial = available && special.find(code) != std::string::npos;
  found.emplace(code, available, isSpecial);
  return found;
}

}  // namespace wf
