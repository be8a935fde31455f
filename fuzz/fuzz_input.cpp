// The input-action definition and input scripts: every input is read as both. Parsing ends in
// an asset (or a script) or in a one-line refusal, never in a crash.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "platform/input/input_action.h"
#include "platform/input/input_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (wf::fuzz::QuietLogs(), true);
  (void)quiet;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  auto asset = wf::InputActionAsset::FromJson(text, &error);
  if (!asset && error.empty()) __builtin_trap();  // a refusal always says why
  wf::InputScript script;
  error.clear();
  if (!script.Parse(text, &error) && error.empty()) __builtin_trap();
  return 0;
}
