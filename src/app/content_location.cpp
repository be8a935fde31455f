#include "app/content_location.h"

#include <filesystem>
#include <system_error>

#include "platform/os/executable_folder.h"

namespace wf {

std::string ChooseContentFolder(const std::string& fromCommandLine) {
  if (!fromCommandLine.empty()) return fromCommandLine;
#ifdef WF_CONTENT_FROM_EXECUTABLE
  // Installed: <prefix>/bin/wreckfield beside <prefix>/share/wreckfield/content. The build list
  // tells a content folder from any other folder of that name.
  const std::string exe = ExecutableFolder();
  if (!exe.empty()) {
    std::error_code ec;
    const std::filesystem::path installed = std::filesystem::path(exe) / WF_CONTENT_FROM_EXECUTABLE;
    if (std::filesystem::is_regular_file(installed / "build.json", ec))
      return std::filesystem::weakly_canonical(installed, ec).string();
  }
#endif
  return WF_DEFAULT_CONTENT_DIR;
}

}  // namespace wf
