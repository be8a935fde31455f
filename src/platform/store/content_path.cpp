/*
 * Checks content paths in two ways: by their text alone, and by where they lead on disk once links
 * are resolved.
 */
#include "platform/store/content_path.h"

#include <filesystem>
#include <system_error>

namespace wf {

bool IsInsideRelativePath(std::string_view path) {
  if (path.empty() || path[0] == '/') return false;
  // The explicit length 3 keeps the NUL in the search set.
  if (path.find_first_of(std::string_view("\\:\0", 3)) != std::string_view::npos) return false;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    // Only a whole ".." step is refused; "a..b" passes.
    if (end - start == 2 && path.compare(start, 2, "..") == 0) return false;
    start = end + 1;
  }
  return true;
}

bool ResolvesInside(const std::string& folder, const std::string& full) {
  // Absolute first: a relative path with no existing part would stay relative.
  std::error_code ec;
  const auto base =
      std::filesystem::weakly_canonical(std::filesystem::absolute(folder.empty() ? "." : folder, ec), ec);
  if (ec) return false;
  const auto target = std::filesystem::weakly_canonical(std::filesystem::absolute(full, ec), ec);
  if (ec) return false;
  std::string b = base.string();
  // The closing slash stops "/data" from matching "/database".
  if (b.empty() || b.back() != '/') b += '/';
  const std::string t = target.string();
  return t.compare(0, b.size(), b) == 0;
}

}  // namespace wf
