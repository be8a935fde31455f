/*
 * Resolves a path to a shared asset, from the cache if possible and otherwise from disk. TryLoad
 * does the work and Load adds the logging. A path with '#' loads its file first, a file other than
 * .json goes to the loader registered for its extension, and a .json file becomes a Template or a
 * registered asset type. An asset read from disk enters the cache only after every step succeeds,
 * so a failed load is tried again on the next request.
 */
#include "platform/scene/asset_store.h"

#include "platform/log/log.h"
#include "platform/scene/engine.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_json.h"
#include "platform/scene/template.h"
#include "platform/store/content_path.h"
#include "platform/store/text_file.h"

namespace wf {

AssetStore::AssetStore(Engine& engine, std::string contentDir)
    : engine_(&engine), contentDir_(std::move(contentDir)) {}

std::string AssetStore::FullPath(std::string_view path) const {
  // An absolute path skips the content folder. CheckContentPath is what refuses such paths for
  // assets, not this function.
  if (!path.empty() && path[0] == '/') return std::string(path);
  if (contentDir_.empty()) return std::string(path);
  return contentDir_ + "/" + std::string(path);
}

bool AssetStore::ReadText(const std::string& path, std::string& out, std::string* why) const {
  std::string reason;
  const bool ok = ReadTextFile(FullPath(path), out, reason) == TextFileStatus::Ok;
  if (!ok && why) *why = reason;
  return ok;
}

bool AssetStore::CheckContentPath(const std::string& path, std::string& why) const {
  // Two checks: the first looks at the path's text alone, the second follows links on disk, which
  // the text cannot reveal.
  if (!IsInsideRelativePath(path)) {
    why = "asset paths are relative to the content folder and stay inside it";
    return false;
  }
  if (!ResolvesInside(contentDir_, FullPath(path))) {
    why = "leads out of the content folder through a link";
    return false;
  }
  return true;
}

// Replaces an entry already under this path; holders of the old asset keep it alive through their
// own pointers.
void AssetStore::Add(const std::string& path, std::shared_ptr<Asset> asset) {
  if (asset) asset->SetPath(path);
  cache_[path] = std::move(asset);
}

void AssetStore::ReportWrongType(const std::string& path) const {
  log::Error("{0}: asset has the wrong type for this use", path);
}

std::shared_ptr<Asset> AssetStore::Load(const std::string& path) {
  std::string error;
  std::shared_ptr<Asset> a = TryLoad(path, error);
  if (!a) log::Error("{0}", error);
  return a;
}

std::shared_ptr<Asset> AssetStore::TryLoad(const std::string& path, std::string& error) {
  // The cache comes before the path checks, so an asset registered with Add is found whatever its
  // path looks like.
  if (auto it = cache_.find(path); it != cache_.end()) return it->second;
  if (const size_t hash = path.find('#'); hash != std::string::npos) {
    // A part of a file ("models/car.gltf#material0"): loading the file registers its parts.
    const std::string file = path.substr(0, hash);
    // The recursion goes one level deep, as the text before the first '#' contains none. The
    // file's loader must have put its parts in the cache under the full "file#part" path for the
    // next lookup to find them.
    if (!TryLoad(file, error)) return nullptr;
    if (auto it = cache_.find(path); it != cache_.end()) return it->second;
    error = file + ": has no part '" + path.substr(hash + 1) + "'";
    return nullptr;
  }
  if (std::string why; !CheckContentPath(path, why)) {
    error = path + ": " + why;
    return nullptr;
  }
  const size_t dot = path.rfind('.');
  const std::string ext = dot == std::string::npos ? "" : path.substr(dot);
  if (ext != ".json") {
    const AssetFileLoader* loader = engine_->Types().FindFileLoader(ext);
    if (!loader) {
      error = path + ": no loader for files of this kind";
      return nullptr;
    }
    std::shared_ptr<Asset> a = (*loader)(*this, FullPath(path), error);
    if (!a) {
      // A loader may fail without giving a reason; callers still get a message naming the file.
      if (error.empty()) error = path + ": could not be loaded";
      return nullptr;
    }
    a->SetPath(path);
    cache_[path] = a;
    return a;
  }
  std::string text, why;
  if (!ReadText(path, text, &why)) {
    error = path + ": " + why;
    return nullptr;
  }
  // The two flags make the parser return a discarded value instead of throwing, and accept
  // comments in the file.
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false, true);
  if (j.is_discarded()) {
    error = path + ": malformed JSON";
    return nullptr;
  }
  if (!j.is_object() || !j.contains("type") || !j["type"].is_string()) {
    error = path + ": an asset file needs a \"type\"";
    return nullptr;
  }
  const std::string type = j["type"].get<std::string>();
  std::shared_ptr<Asset> a;
  if (type == "Template") {
    auto t = std::make_shared<Template>();
    if (!j.contains("root") || !j["root"].is_object()) {
      error = path + ": a template needs a \"root\" object";
      return nullptr;
    }
    // Moves the subtree out of j, which is not read again on this branch. The template keeps it as
    // JSON; no objects are built here.
    t->MutableData().root = std::move(j["root"]);
    t->MutableData().file = path;
    a = t;
  } else {
    const AssetType* at = engine_->Types().FindAsset(type);
    if (!at) {
      error = path + ": unknown asset type '" + type + "'";
      return nullptr;
    }
    a = at->create();
    BuildContext ctx(*engine_, path, true);
    if (!ReadAssetFields(ctx, j, *a)) {
      error = ctx.error;
      return nullptr;
    }
    std::string why;
    // Runs after all fields are read, since it may check them or build from them, as Texture does
    // with its pixels.
    if (!a->OnLoaded(why)) {
      error = path + ": " + why;
      return nullptr;
    }
  }
  a->SetPath(path);
  cache_[path] = a;
  return a;
}

}  // namespace wf
