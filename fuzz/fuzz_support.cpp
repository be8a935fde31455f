/*
 * Scratch files and quiet logs for the fuzz harnesses: folder creation ignores its errors, while a
 * content copy that fails aborts the process, so that no run goes on against missing scenes.
 */
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "platform/log/log.h"

namespace wf::fuzz {

const std::string& ScratchDir() {
  // The lambda runs on the first call only; later calls return the same folder without emptying it
  // again.
  static const std::string dir = [] {
    std::error_code ec;
    const std::string base = std::filesystem::is_directory("/dev/shm", ec)
                                 ? "/dev/shm"
                                 : std::filesystem::temp_directory_path().string();
    // The process id keeps fuzzers running side by side apart. Ids get reused, so leftovers under
    // the same name are removed first.
    std::string d = base + "/wf-fuzz-" + std::to_string(static_cast<long>(::getpid()));
    std::filesystem::remove_all(d, ec);
    std::filesystem::create_directories(d, ec);
    return d;
  }();
  return dir;
}

std::string MakeDir(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  return path;
}

void WriteFile(const std::string& path, const unsigned char* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void CopyTree(const std::string& from, const std::string& to) {
  std::error_code ec;
  std::filesystem::copy(
      from, to, std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing,
      ec);
  if (ec) {
    std::fprintf(stderr, "fuzz: cannot copy %s to %s: %s\n", from.c_str(), to.c_str(), ec.message().c_str());
    std::abort();
  }
}

void QuietLogs() {
  log::SetStderrEnabled(false);
  log::SetMinLevel(LogLevel::Off);
}

}  // namespace wf::fuzz
