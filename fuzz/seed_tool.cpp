// Writes a binary seed the model fuzzer starts from, made from the shipped model (so the tree
// keeps text only): `seed_tool glb IN OUT` wraps a .gltf with embedded buffers into a binary
// container holding one JSON chunk.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

void Put32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  std::string bytes;
  const char* out = nullptr;
  if (mode == "glb" && argc == 4) {
    std::ifstream in(argv[2], std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string json = ss.str();
    while (json.size() % 4) json.push_back(' ');
    Put32(bytes, 0x46546C67);  // "glTF"
    Put32(bytes, 2);
    Put32(bytes, static_cast<uint32_t>(12 + 8 + json.size()));
    Put32(bytes, static_cast<uint32_t>(json.size()));
    Put32(bytes, 0x4E4F534A);  // "JSON"
    bytes += json;
    out = argv[3];
  } else {
    std::fprintf(stderr, "usage: seed_tool glb IN.gltf OUT.glb\n");
    return 2;
  }
  std::ofstream o(out, std::ios::binary | std::ios::trunc);
  o << bytes;
  return o ? 0 : 1;
}
