// A model file a player brings (.gltf text or .glb binary, chosen by its first bytes as the
// loader does). It loads or is refused with its name, never crashes, never reads a file beside
// it that it was not given.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "platform/render/gltf_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string dir =
      (wf::fuzz::QuietLogs(), wf::fuzz::MakeDir(wf::fuzz::ScratchDir() + "/model"));
  const std::string path = dir + "/fuzz.gltf";
  wf::fuzz::WriteFile(path, data, size);
  std::string error;
  auto model = wf::LoadGltfModel(path, "models/fuzz.gltf", error);
  if (!model && error.rfind("models/fuzz.gltf: ", 0) != 0) __builtin_trap();  // refusals name the file
  return 0;
}
