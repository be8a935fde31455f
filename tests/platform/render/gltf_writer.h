// Writes small glTF 2.0 files for tests: one buffer filled view by view, saved as text with a
// base64 data URI or a neighbouring .bin, or as a binary .glb assembled byte by byte.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace wf::test {

inline std::string Base64(const std::string& in) {
  static const char* k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  for (; i + 2 < in.size(); i += 3) {
    const uint32_t v =
        uint32_t(uint8_t(in[i])) << 16 | uint32_t(uint8_t(in[i + 1])) << 8 | uint8_t(in[i + 2]);
    out += {k[v >> 18], k[(v >> 12) & 63], k[(v >> 6) & 63], k[v & 63]};
  }
  if (i + 1 == in.size()) {
    const uint32_t v = uint32_t(uint8_t(in[i])) << 16;
    out += {k[v >> 18], k[(v >> 12) & 63], '=', '='};
  } else if (i + 2 == in.size()) {
    const uint32_t v = uint32_t(uint8_t(in[i])) << 16 | uint32_t(uint8_t(in[i + 1])) << 8;
    out += {k[v >> 18], k[(v >> 12) & 63], k[(v >> 6) & 63], '='};
  }
  return out;
}

class GltfWriter {
 public:
  static constexpr int kFloat = 5126, kUShort = 5123, kUInt = 5125, kUByte = 5121;

  nlohmann::json j = {{"asset", {{"version", "2.0"}}}};
  std::string bin;

  /// Appends bytes as a buffer view (4-byte aligned); returns its index.
  int View(const void* data, size_t size, int stride = 0) {
    while (bin.size() % 4) bin.push_back('\0');
    nlohmann::json v = {{"buffer", 0}, {"byteOffset", bin.size()}, {"byteLength", size}};
    if (stride) v["byteStride"] = stride;
    bin.append(static_cast<const char*>(data), size);
    return Push("bufferViews", v);
  }
  int Accessor(int view, int componentType, size_t count, const char* type, bool normalized = false) {
    nlohmann::json a = {
        {"bufferView", view}, {"componentType", componentType}, {"count", count}, {"type", type}};
    if (normalized) a["normalized"] = true;
    return Push("accessors", a);
  }
  int Floats(const std::vector<float>& v, const char* type) {
    const size_t comps = std::string(type) == "VEC3"   ? 3
                         : std::string(type) == "VEC2" ? 2
                         : std::string(type) == "VEC4" ? 4
                                                       : 1;
    return Accessor(View(v.data(), v.size() * 4), kFloat, v.size() / comps, type);
  }
  int Indices(const std::vector<uint16_t>& v) {
    return Accessor(View(v.data(), v.size() * 2), kUShort, v.size(), "SCALAR");
  }

  /// A mesh of the given primitives ({"attributes": {...}, "indices": i, "material": m}).
  int Mesh(const std::vector<nlohmann::json>& primitives) {
    return Push("meshes", {{"primitives", primitives}});
  }
  int Node(const nlohmann::json& node) { return Push("nodes", node); }
  int Material(const nlohmann::json& m) { return Push("materials", m); }
  /// The scene: these nodes as roots.
  void Scene(const std::vector<int>& roots) {
    j["scenes"] = nlohmann::json::array({{{"nodes", roots}}});
    j["scene"] = 0;
  }

  /// Text form; the buffer embedded as a data URI, or named `binUri` (written by the caller).
  std::string Text(const std::string& binUri = "") const {
    nlohmann::json out = j;
    out["buffers"] = {
        {{"byteLength", bin.size()},
         {"uri", binUri.empty() ? "data:application/octet-stream;base64," + Base64(bin) : binUri}}};
    return out.dump(1);
  }
  /// Binary form: header, JSON chunk (space padded), BIN chunk (zero padded).
  std::string Glb() const {
    nlohmann::json out = j;
    out["buffers"] = {{{"byteLength", bin.size()}}};
    std::string json = out.dump();
    while (json.size() % 4) json.push_back(' ');
    std::string body = bin;
    while (body.size() % 4) body.push_back('\0');
    std::string g;
    auto u32 = [&g](uint32_t v) {
      for (int i = 0; i < 4; ++i) g.push_back(char((v >> (8 * i)) & 0xff));
    };
    g += "glTF";
    u32(2);
    u32(uint32_t(12 + 8 + json.size() + 8 + body.size()));
    u32(uint32_t(json.size()));
    u32(0x4E4F534A);  // "JSON"
    g += json;
    u32(uint32_t(body.size()));
    u32(0x004E4942);  // "BIN\0"
    g += body;
    return g;
  }

 private:
  int Push(const char* key, const nlohmann::json& v) {
    j[key].push_back(v);
    return int(j[key].size()) - 1;
  }
};

}  // namespace wf::test
