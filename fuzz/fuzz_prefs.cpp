// The preference file as found on disk: read it, use it, write it back, read that again. The
// second reading must give exactly what the store held.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "platform/store/prefs_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string dir =
      (wf::fuzz::QuietLogs(), wf::fuzz::MakeDir(wf::fuzz::ScratchDir() + "/prefs"));
  wf::fuzz::WriteFile(dir + "/prefs.json", data, size);
  wf::PrefsStore store(dir);
  const int camera = store.GetInt("CameraIndex", 0);
  store.SetInt("car_selected", 3);
  if (!store.Flush()) return 0;
  wf::PrefsStore again(dir);
  if (again.GetInt("car_selected", -1) != 3 || again.GetInt("CameraIndex", 0) != camera) __builtin_trap();
  return 0;
}
