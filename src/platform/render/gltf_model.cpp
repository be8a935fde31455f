// Longer than the house's thousand lines on purpose: the loader checks a file the way the format
// nests (buffers, views, accessors, images, materials, meshes, nodes), each check next to the
// reading it guards, so that no index is used before it is checked; split, the checks would
// drift from the reads.
#include "platform/render/gltf_model.h"

#include <cmath>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>

#include "platform/log/log.h"
#include "platform/render/gltf_nodes.h"
#include "platform/render/material.h"
#include "platform/render/texture.h"
#include "platform/scene/asset_store.h"
#include "platform/scene/registry.h"
#include "platform/store/content_path.h"

#ifdef WF_HAVE_TINYGLTF
#include <stb_image.h>

#include <tiny_gltf.h>
#endif

namespace wf {

// The number is the submesh, not the material's index in the file: submesh 2 of "car.glb" gives
// "car.glb#material2". RegisterGltfLoaders stores the materials under these paths.
std::string GltfModel::MaterialPath(const std::string& modelPath, int submesh) {
  return modelPath + "#material" + std::to_string(submesh);
}

#ifdef WF_HAVE_TINYGLTF
namespace {

namespace tg = tinygltf;

// Limits that keep a hostile file from asking for absurd amounts of memory: a car body has
// tens of thousands of vertices, a texture a few megapixels.
constexpr size_t kMaxElements = size_t(1) << 24;  // per accessor
// Counts the vertices after every node has placed its copy of a mesh and after flat shading has
// split shared corners, so AddPrimitive tests it twice.
constexpr size_t kMaxVertices = size_t(1) << 22;  // per model
// At four bytes a pixel this caps one decoded image at 256 MiB.
constexpr int kMaxImageSide = 8192;
// Applies to the model file itself and to each file it refers to. It also keeps the byte count
// inside the 32-bit length the library takes.
constexpr uint64_t kMaxExternalFile = uint64_t(256) << 20;
// Roots have depth 0, so a node at depth 256 still passes and one at 257 is refused.
constexpr int kMaxNodeDepth = 256;

// ---- reading files only from the model's folder -------------------------------------------

/// Whether a URI (already percent-decoded) names a file inside the folder it is relative to:
/// the same rule as every asset path the content names.
bool SafeRelativeUri(const std::string& uri) { return IsInsideRelativePath(uri); }

// A binary file's 12-byte header: "glTF", version 2, and the total length, which must be the
// file's own (bytes after it would be read by nobody and hide anything).
bool CheckBinaryHeader(const std::string& bytes, std::string& why) {
  // Must come first: the reads below touch bytes 4 to 11 without a check of their own.
  if (bytes.size() < 12) {
    why = "binary header is cut short";
    return false;
  }
  // Assembles the value from its bytes, lowest first, so the result does not depend on the
  // machine's byte order: 02 00 00 00 reads as 2.
  auto u32 = [&](size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
      v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
    return v;
  };
  if (u32(4) != 2) {
    why = "binary container version " + std::to_string(u32(4)) + " (only version 2 is read)";
    return false;
  }
  if (u32(8) != bytes.size()) {
    why = "binary header gives a length of " + std::to_string(u32(8)) + " bytes, but the file has " +
          std::to_string(bytes.size());
    return false;
  }
  return true;
}

// State shared by the file callbacks during one parse. The library gets a plain pointer to it, so
// it has to outlive the load call. ParseGltfFile reads refusedUri afterwards.
struct FileAccess {
  std::string folder;      // the model's folder, as the library joins it with URIs
  std::string refusedUri;  // the first URI refused, reported as the reason of a failure
  std::string readError;

  /// The URI part of a path the library built, or empty when the path is not one we allow.
  bool Allowed(const std::string& path) {
    // The slash belongs to the prefix: without it, folder "cars" would also match "cars2/a.bin".
    const std::string prefix = folder + "/";
    // The library also looks in the working folder: never allowed, and not worth reporting
    // when the model's own folder was tried first.
    if (path.compare(0, prefix.size(), prefix) != 0) return false;
    const std::string uri = path.substr(prefix.size());
    if (!SafeRelativeUri(uri)) {
      // Keeps the first refusal, which the final error message names.
      if (refusedUri.empty()) refusedUri = uri;
      return false;
    }
    // A link inside the folder may still point out of it.
    if (!ResolvesInside(folder, path)) {
      if (refusedUri.empty()) refusedUri = uri;
      return false;
    }
    return true;
  }
};

// Answers false for a path outside the model's folder, so to the library such a file does not
// exist. The error_code form keeps a failed lookup from throwing.
bool FsFileExists(const std::string& path, void* user) {
  auto* fa = static_cast<FileAccess*>(user);
  if (!fa->Allowed(path)) return false;
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

// The library's own expansion runs the shell's word expansion on the path: never.
std::string FsExpand(const std::string& path, void*) { return path; }

// Asks Allowed again instead of relying on an earlier FsFileExists call, since the library may
// read a path it has not asked about.
bool FsRead(std::vector<unsigned char>* out, std::string* err, const std::string& path, void* user) {
  auto* fa = static_cast<FileAccess*>(user);
  if (!fa->Allowed(path)) return false;
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  // The size is tested before the buffer grows to it, so an oversized file costs no memory.
  if (ec || size > kMaxExternalFile) {
    if (err) *err += ec ? "cannot be read" : "file is too large";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->resize(static_cast<size_t>(size));
  if (size > 0) in.read(reinterpret_cast<char*>(out->data()), static_cast<std::streamsize>(size));
  // A read that ends early sets the fail bit, which catches a file that became shorter after its
  // size was taken.
  if (!in) {
    if (err) *err += "cannot be read";
    return false;
  }
  return true;
}

// The library's callback set includes a writer; this one refuses, so loading a model cannot change
// the disk.
bool FsWrite(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
  if (err) *err += "models are never written";
  return false;
}

// ---- images -------------------------------------------------------------------------------

// glTF images are PNG or JPEG. The decoder reads more formats than those, with less checking,
// and grows its buffer to a PNG chunk's declared length before reading the chunk: a chunk that
// claims more bytes than the file holds would make it ask for gigabytes. So only the two formats
// pass, and a PNG only when every chunk lies inside the data up to its end chunk.
bool IsPng(const unsigned char* b, size_t n) {
  static const unsigned char kSig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  return n >= 8 && std::memcmp(b, kSig, 8) == 0;
}
bool IsJpeg(const unsigned char* b, size_t n) {
  return n >= 3 && b[0] == 0xff && b[1] == 0xd8 && b[2] == 0xff;
}
// Walks the chunks after the 8-byte signature, which IsPng must have confirmed, since n below 8
// would make n - pos wrap. Each chunk is a 4-byte length, a 4-byte type, the data and a 4-byte
// checksum, hence the 12. Data that ends without an IEND chunk is refused.
bool PngChunksInside(const unsigned char* b, size_t n) {
  size_t pos = 8;
  while (n - pos >= 12) {
    const uint32_t length =
        (uint32_t(b[pos]) << 24) | (uint32_t(b[pos + 1]) << 16) | (uint32_t(b[pos + 2]) << 8) | b[pos + 3];
    // Compares against what is left instead of adding to pos, so a huge length cannot overflow.
    // With 67 bytes left, a length up to 55 passes. This also keeps pos at or below n for the next
    // round.
    if (length > n - pos - 12) return false;
    const bool end = std::memcmp(b + pos + 4, "IEND", 4) == 0;
    pos += 12 + size_t(length);
    if (end) return true;
  }
  return false;
}

bool DecodeImage(const unsigned char* bytes, size_t size, tg::Image& image, std::string& why) {
  // The decoder takes its length as an int, so a larger buffer has to be turned away before the
  // casts below.
  if (size == 0 || size > size_t(std::numeric_limits<int>::max())) {
    why = "has no data";
    return false;
  }
  if (!IsJpeg(bytes, size) && !(IsPng(bytes, size) && PngChunksInside(bytes, size))) {
    why = "is not an image this game can read (PNG or JPEG)";
    return false;
  }
  int w = 0, h = 0, comp = 0;
  // Reads just the header, so the size limit is applied before any memory for pixels is requested.
  if (!stbi_info_from_memory(bytes, static_cast<int>(size), &w, &h, &comp)) {
    why = "is not an image this game can read (PNG or JPEG)";
    return false;
  }
  if (w <= 0 || h <= 0 || w > kMaxImageSide || h > kMaxImageSide) {
    why = "is " + std::to_string(w) + "x" + std::to_string(h) + " pixels; at most " +
          std::to_string(kMaxImageSide) + " on a side can be used";
    return false;
  }
  // The last argument asks for four channels whatever the file holds. comp still reports the
  // file's own count, which is why image.component is set to 4 and not to comp.
  unsigned char* px = stbi_load_from_memory(bytes, static_cast<int>(size), &w, &h, &comp, 4);
  if (!px) {
    why = "cannot be decoded";
    return false;
  }
  image.width = w;
  image.height = h;
  image.component = 4;
  image.bits = 8;
  image.pixel_type = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
  // Copies the pixels into the image's own vector, after which the decoder's buffer must be freed
  // with its own function.
  image.image.assign(px, px + size_t(w) * size_t(h) * 4);
  stbi_image_free(px);
  return true;
}

// Images stored in a buffer view are handed over before anything checked that the view lies
// inside its buffer: those are left alone here and decoded once the views are checked.
bool LoadImageCallback(tg::Image* image, const int index, std::string* err, std::string*, int, int,
                       const unsigned char* bytes, int size, void*) {
  // Returning true with no pixels lets parsing go on; TextureOf recognises the empty image with a
  // buffer view and decodes it then.
  if (image->bufferView >= 0) return true;
  std::string why;
  if (!DecodeImage(bytes, size < 0 ? 0 : size_t(size), *image, why)) {
    if (err) *err += "image " + std::to_string(index) + " " + why;
    return false;
  }
  return true;
}

// ---- checked accessor reading ---------------------------------------------------------------

struct View {
  // Points into the model's buffers, or into owned for a sparse accessor, so the model must
  // outlive the view.
  const unsigned char* data = nullptr;  // nullptr: every element is zero
  // stride is the distance in bytes between the starts of two elements, which is larger than an
  // element when attributes are interleaved.
  size_t stride = 0, count = 0;
  int componentType = 0, components = 0;
  bool normalized = false;
  // Shared so that copying the view keeps the storage behind data alive.
  std::shared_ptr<std::vector<unsigned char>> owned;  // the elements of a sparse accessor
};

const char* ComponentTypeName(int t) {
  switch (t) {
    case TINYGLTF_COMPONENT_TYPE_BYTE:
      return "BYTE";
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
      return "UNSIGNED_BYTE";
    case TINYGLTF_COMPONENT_TYPE_SHORT:
      return "SHORT";
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
      return "UNSIGNED_SHORT";
    case TINYGLTF_COMPONENT_TYPE_INT:
      return "INT";
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
      return "UNSIGNED_INT";
    case TINYGLTF_COMPONENT_TYPE_FLOAT:
      return "FLOAT";
    case TINYGLTF_COMPONENT_TYPE_DOUBLE:
      return "DOUBLE";
    default:
      return "unknown";
  }
}

/// Where a buffer view's bytes are, checked against its buffer.
bool CheckedBufferView(const tg::Model& m, int index, const unsigned char*& data, size_t& length,
                       std::string& why) {
  // data and length are written only once all checks have passed; on failure the caller gets the
  // reason in why.
  if (index < 0 || size_t(index) >= m.bufferViews.size()) {
    why = "buffer view " + std::to_string(index) + " does not exist";
    return false;
  }
  const tg::BufferView& bv = m.bufferViews[size_t(index)];
  if (bv.buffer < 0 || size_t(bv.buffer) >= m.buffers.size()) {
    why = "buffer view " + std::to_string(index) + " names buffer " + std::to_string(bv.buffer) +
          ", which does not exist";
    return false;
  }
  const std::vector<unsigned char>& bytes = m.buffers[size_t(bv.buffer)].data;
  // The length is compared with the room behind the offset, not added to it, so a huge value
  // cannot wrap. In a buffer of 100 bytes an offset of 60 leaves 40, and a length of 50 is
  // refused.
  if (bv.byteOffset > bytes.size() || bv.byteLength > bytes.size() - bv.byteOffset) {
    why = "buffer view " + std::to_string(index) + " (bytes " + std::to_string(bv.byteOffset) + ".." +
          std::to_string(uint64_t(bv.byteOffset) + bv.byteLength) + ") runs past the end of buffer " +
          std::to_string(bv.buffer) + " (" + std::to_string(bytes.size()) + " bytes)";
    return false;
  }
  data = bytes.data() + bv.byteOffset;
  length = bv.byteLength;
  return true;
}

/// Points `out` at `count` elements of `elementSize` bytes from `byteOffset` in a buffer view,
/// checking that all of them lie inside it (and, for vertex data, the view's stride).
bool ElementsInView(const tg::Model& m, int viewIndex, uint64_t byteOffset, size_t count, size_t elementSize,
                    bool strided, const std::string& name, View& out, std::string& why) {
  size_t length = 0;
  if (!CheckedBufferView(m, viewIndex, out.data, length, why)) {
    why = name + ": " + why;
    return false;
  }
  // Elements are taken as tightly packed unless the view gives a stride and the caller allows one;
  // the two parts of a sparse accessor do not.
  out.stride = elementSize;
  const tg::BufferView& bv = m.bufferViews[size_t(viewIndex)];
  if (strided && bv.byteStride != 0) {
    // A stride shorter than an element would make neighbours overlap; 252 is the largest the
    // format permits.
    if (bv.byteStride < elementSize || bv.byteStride > 252) {
      why = name + ": buffer view " + std::to_string(viewIndex) + " has a byte stride of " +
            std::to_string(bv.byteStride) + " for elements of " + std::to_string(elementSize) + " bytes";
      return false;
    }
    out.stride = bv.byteStride;
  }
  // count <= 2^24 and stride <= 252 keep this far from overflowing.
  const uint64_t end = count == 0 ? byteOffset : byteOffset + uint64_t(count - 1) * out.stride + elementSize;
  // The last element needs no padding after it: 3 elements of 12 bytes at stride 32 from byte 12
  // end at 12 + 64 + 12 = 88. The test of byteOffset alone also covers an offset so large that the
  // sum would wrap.
  if (byteOffset > length || end > length) {
    why = name + " reads " + std::to_string(count) + " elements up to byte " + std::to_string(end) +
          " of buffer view " + std::to_string(viewIndex) + ", which has " + std::to_string(length) + " bytes";
    return false;
  }
  // Moves the pointer after the range is proven, so data does not point past its view.
  out.data += byteOffset;
  return true;
}

uint32_t ReadIndex(const View& v, size_t i);

/// A sparse accessor: its base elements (or zeros) with the listed elements replaced, copied
/// into storage of its own.
bool ApplySparse(const tg::Model& m, const tg::Accessor& a, size_t elementSize, const std::string& name,
                 View& out, std::string& why) {
  const auto& sp = a.sparse;
  // The tighter limit is the vertex one because this path allocates a full copy, and an accessor
  // without a buffer view has no file bytes backing its count. The offsets are signed here, so
  // negative ones are refused before the casts to unsigned.
  if (a.count > kMaxVertices || sp.count < 1 || size_t(sp.count) > a.count || sp.indices.byteOffset < 0 ||
      sp.values.byteOffset < 0) {
    why = name + " has a bad sparse part (" + std::to_string(sp.count) + " of " + std::to_string(a.count) +
          " elements)";
    return false;
  }
  const int ic = sp.indices.componentType;
  if (ic != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE && ic != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
      ic != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT) {
    why = name + ": sparse indices have component type " + ComponentTypeName(ic) +
          ", which cannot be used here";
    return false;
  }
  // Both views live only for this call. ReadIndex goes by componentType, so it has to be set on
  // indices by hand.
  View indices, values;
  indices.componentType = ic;
  const size_t count = size_t(sp.count);
  if (!ElementsInView(m, sp.indices.bufferView, uint64_t(sp.indices.byteOffset), count,
                      size_t(tg::GetComponentSizeInBytes(uint32_t(ic))), false, name + " sparse indices",
                      indices, why) ||
      !ElementsInView(m, sp.values.bufferView, uint64_t(sp.values.byteOffset), count, elementSize, false,
                      name + " sparse values", values, why))
    return false;
  // Starts as zeros, which is already right when the accessor has no base view.
  auto dense = std::make_shared<std::vector<unsigned char>>(a.count * elementSize, 0);
  // Copying element by element drops the base view's stride, so the result is tightly packed.
  if (out.data)
    for (size_t i = 0; i < a.count; ++i)
      std::memcpy(dense->data() + i * elementSize, out.data + i * out.stride, elementSize);
  for (size_t k = 0; k < count; ++k) {
    // The listed target comes from the file and is checked before it becomes a write position.
    // With 12-byte elements, target 2 overwrites bytes 24 to 35. If a target is listed twice, the
    // later value stays.
    const uint32_t target = ReadIndex(indices, k);
    if (target >= a.count) {
      why = name + ": sparse index " + std::to_string(target) + " is out of range (" +
            std::to_string(a.count) + " elements)";
      return false;
    }
    std::memcpy(dense->data() + size_t(target) * elementSize, values.data + k * elementSize, elementSize);
  }
  // From here the view reads the copy and the base buffer no longer matters to it. The stride
  // changes with it.
  out.owned = dense;
  out.data = dense->data();
  out.stride = elementSize;
  return true;
}

/// Checks accessor `index` against the shapes and component types a use accepts and that
/// every element it names lies inside its buffer view.
bool CheckedAccessor(const tg::Model& m, int index, const char* use, std::initializer_list<int> types,
                     std::initializer_list<int> componentTypes, bool allowNormalized, View& out,
                     std::string& why) {
  // Stops at the first problem and names both the accessor and its use, so the message can be
  // traced to a place in the file.
  if (index < 0 || size_t(index) >= m.accessors.size()) {
    why = std::string(use) + " names accessor " + std::to_string(index) + ", which does not exist";
    return false;
  }
  const tg::Accessor& a = m.accessors[size_t(index)];
  const std::string name = "accessor " + std::to_string(index) + " (" + use + ")";
  bool typeOk = false;
  for (int t : types) typeOk = typeOk || a.type == t;
  if (!typeOk) {
    why = name + " has the wrong element type";
    return false;
  }
  bool compOk = false;
  for (int c : componentTypes) compOk = compOk || a.componentType == c;
  if (!compOk) {
    why = name + " has component type " + ComponentTypeName(a.componentType) + ", which cannot be used here";
    return false;
  }
  // Positions, normals and indices come with allowNormalized false, as their values are used as
  // they are.
  if (a.normalized && !allowNormalized) {
    why = name + " must not be normalized";
    return false;
  }
  // The flag works in the other direction too: where normalized data is accepted, plain integers
  // are not, because ReadFloat scales integers without looking at the flag. A colour byte of 255
  // has to mean 1.0.
  if (a.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT && !a.normalized && allowNormalized) {
    why = name + " holds integers that are not normalized";
    return false;
  }
  // Keeps the count small enough for the byte arithmetic in ElementsInView.
  if (a.count > kMaxElements) {
    why = name + " has " + std::to_string(a.count) + " elements, more than a model may have";
    return false;
  }
  const int comps = tg::GetNumComponentsInType(static_cast<uint32_t>(a.type));
  const int compSize = tg::GetComponentSizeInBytes(static_cast<uint32_t>(a.componentType));
  if (comps <= 0 || compSize <= 0) {
    why = name + " has an unknown element layout";
    return false;
  }
  // Clears what an earlier use left in the view, above all a data pointer.
  out = View{};
  out.count = a.count;
  out.componentType = a.componentType;
  out.components = comps;
  out.normalized = a.normalized;
  const size_t elementSize = size_t(comps) * size_t(compSize);
  out.stride = elementSize;
  // Without a buffer view data stays null while count keeps the accessor's length, and the readers
  // then return zeros.
  if (a.bufferView >= 0 &&
      !ElementsInView(m, a.bufferView, a.byteOffset, a.count, elementSize, true, name, out, why))
    return false;
  // Otherwise every element is zero, as the format defines it, unless sparse values replace some.
  return !a.sparse.isSparse || ApplySparse(m, a, elementSize, name, out, why);
}

/// Component c of element i as a float (normalized integers mapped to 0..1 or -1..1).
float ReadFloat(const View& v, size_t i, int c) {
  // Stands for an accessor with neither a buffer view nor sparse values.
  if (!v.data) return 0.0f;
  const unsigned char* p = v.data + i * v.stride;
  switch (v.componentType) {
    case TINYGLTF_COMPONENT_TYPE_FLOAT: {
      float f;
      // Copied with memcpy because an offset from the file need not be aligned for a float.
      std::memcpy(&f, p + size_t(c) * 4, 4);
      return f;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
      return p[c] / 255.0f;
    case TINYGLTF_COMPONENT_TYPE_BYTE:
      // A signed byte reaches -128, and -128 / 127 is about -1.008, so the result is held at -1.
      return std::max(static_cast<int8_t>(p[c]) / 127.0f, -1.0f);
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
      uint16_t s;
      std::memcpy(&s, p + size_t(c) * 2, 2);
      return s / 65535.0f;
    }
    case TINYGLTF_COMPONENT_TYPE_SHORT: {
      int16_t s;
      std::memcpy(&s, p + size_t(c) * 2, 2);
      // Held at -1 for the same reason: -32768 / 32767 lies just below it.
      return std::max(s / 32767.0f, -1.0f);
    }
    default:
      return 0.0f;
  }
}

uint32_t ReadIndex(const View& v, size_t i) {
  // With no data every index is 0, which the caller's range check still compares with the vertex
  // count.
  if (!v.data) return 0;
  const unsigned char* p = v.data + i * v.stride;
  switch (v.componentType) {
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
      return p[0];
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
      uint16_t s;
      std::memcpy(&s, p, 2);
      return s;
    }
    // Reads four bytes, which is right for UNSIGNED_INT, the one other type that the checks before
    // this call let through.
    default: {
      uint32_t u;
      std::memcpy(&u, p, 4);
      return u;
    }
  }
}

// ---- node transforms (column-major 4x4, in the file's right-handed space) -----------------

struct M4 {
  double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // The right-hand matrix acts first: parent * local takes a point through the node's own
  // transform, then the parent's.
  M4 operator*(const M4& o) const {
    M4 r;
    for (int c = 0; c < 4; ++c)
      for (int row = 0; row < 4; ++row) {
        double s = 0;
        for (int k = 0; k < 4; ++k) s += m[k * 4 + row] * o.m[c * 4 + k];
        r.m[c * 4 + row] = s;
      }
    return r;
  }
  // The determinant of the upper-left 3x3 part. AddPrimitive uses its sign: below zero the
  // transform mirrors, which affects both normals and winding.
  double Det3() const {
    return m[0] * (m[5] * m[10] - m[9] * m[6]) - m[4] * (m[1] * m[10] - m[9] * m[2]) +
           m[8] * (m[1] * m[6] - m[5] * m[2]);
  }
};

// True for an empty vector, so LocalMatrix can test properties that the node leaves out.
bool AllFinite(const std::vector<double>& v) {
  for (double d : v)
    if (!std::isfinite(d)) return false;
  return true;
}

bool LocalMatrix(const tg::Node& n, M4& out, std::string& why) {
  out = M4{};
  // A matrix takes the place of translation, rotation and scale, which are not looked at when it
  // is present. The file's order is column-major like M4's, so the values are copied straight
  // over.
  if (!n.matrix.empty()) {
    if (n.matrix.size() != 16 || !AllFinite(n.matrix)) {
      why = "has a bad matrix";
      return false;
    }
    for (int i = 0; i < 16; ++i) out.m[i] = n.matrix[size_t(i)];
    return true;
  }
  // Each part may be missing, but one that is present must have its full length, since the code
  // below indexes it directly.
  if ((!n.translation.empty() && n.translation.size() != 3) ||
      (!n.rotation.empty() && n.rotation.size() != 4) || (!n.scale.empty() && n.scale.size() != 3) ||
      !AllFinite(n.translation) || !AllFinite(n.rotation) || !AllFinite(n.scale)) {
    why = "has a bad translation, rotation or scale";
    return false;
  }
  double x = 0, y = 0, z = 0, w = 1;
  if (!n.rotation.empty()) {
    x = n.rotation[0], y = n.rotation[1], z = n.rotation[2], w = n.rotation[3];
    // The rotation formula holds for unit quaternions, so the length is divided out: (0, 0, 0, 2)
    // becomes the identity. A length near zero has no direction and would divide by almost
    // nothing.
    const double len = std::sqrt(x * x + y * y + z * z + w * w);
    if (len < 1e-9) {
      why = "has a zero rotation quaternion";
      return false;
    }
    x /= len, y /= len, z /= len, w /= len;
  }
  const double sx = n.scale.empty() ? 1 : n.scale[0], sy = n.scale.empty() ? 1 : n.scale[1],
               sz = n.scale.empty() ? 1 : n.scale[2];
  // Columns of R·S.
  const double r[9] = {1 - 2 * (y * y + z * z), 2 * (x * y + z * w),     2 * (x * z - y * w),
                       2 * (x * y - z * w),     1 - 2 * (x * x + z * z), 2 * (y * z + x * w),
                       2 * (x * z + y * w),     2 * (y * z - x * w),     1 - 2 * (x * x + y * y)};
  // Scaling by column applies the scale before the rotation. For a quarter turn about y (y = w =
  // 0.7071) the first column is (0, 0, -1), and an x scale of 3 makes it (0, 0, -3).
  const double s[3] = {sx, sy, sz};
  for (int c = 0; c < 3; ++c)
    for (int row = 0; row < 3; ++row) out.m[c * 4 + row] = r[c * 3 + row] * s[c];
  // Written last into the fourth column, so neither rotation nor scale touches it.
  if (!n.translation.empty())
    for (int i = 0; i < 3; ++i) out.m[12 + i] = n.translation[size_t(i)];
  return true;
}

// The file's space is right-handed with +y up and the model facing +z; ours is left-handed
// with +y up and +z forward: the same axes with x mirrored.
Vec3 ToEngine(double x, double y, double z) {
  return {static_cast<float>(-x), static_cast<float>(y), static_cast<float>(z)};
}

// ---- materials ----------------------------------------------------------------------------

float LinearToSrgb(double v) {
  // Clamping first keeps the power away from negative input and caps factors above 1, so an
  // emissive factor of 4 comes out as 1. In between, 0.5 becomes about 0.735.
  v = std::clamp(v, 0.0, 1.0);
  return static_cast<float>(v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055);
}

// Collects what Finish makes next to the mesh. materials[i] belongs to submesh i, while textures
// holds each image once, however many materials use it.
struct Loaded {
  std::vector<std::shared_ptr<Material>> materials;
  std::vector<std::shared_ptr<Texture>> textures;
};

// Flattens the node tree into a single mesh with one submesh per material. CollectRoots fills the
// stack, Build pops nodes and multiplies transforms down the tree, AddMesh and AddPrimitive append
// triangles in model space, and Finish moves everything into the model. A builder serves one Build
// call, since its arrays and visited marks are not reset, and it keeps a reference to the parsed
// model, which must outlive it.
class Builder {
 public:
  Builder(const tg::Model& m, std::string name) : m_(m), name_(std::move(name)) {}
  /// Draws only node `index` (placed by its transform in the model); -1 draws every node.
  void OnlyNode(int index) { onlyNode_ = index; }
  /// The model-space transform of every node reached, after Build.
  const std::map<int, M4>& NodeWorlds() const { return nodeWorld_; }

  // Uses its own stack instead of recursion, so a deep tree does not use up the call stack. On
  // failure out and loaded may be partly filled and should be dropped.
  bool Build(GltfModel& out, Loaded& loaded, std::string& why) {
    if (!CollectRoots(why)) return false;
    while (!stack_.empty()) {
      auto [index, world, depth] = stack_.back();
      stack_.pop_back();
      if (index < 0) {  // a mesh with no nodes at all
        if (onlyNode_ < 0 && !AddMesh(-index - 1, world, why)) return false;
        continue;
      }
      if (size_t(index) >= m_.nodes.size()) {
        why = "node " + std::to_string(index) + " does not exist";
        return false;
      }
      // Catches a cycle as well as a shared child; without it a node that is its own ancestor
      // would be walked until the depth limit.
      if (visited_[size_t(index)]) {
        why = "node " + std::to_string(index) + " is reached twice in the node tree (a node has one parent)";
        return false;
      }
      if (depth > kMaxNodeDepth) {
        why = "the node tree is deeper than " + std::to_string(kMaxNodeDepth) + " levels";
        return false;
      }
      visited_[size_t(index)] = true;
      const tg::Node& n = m_.nodes[size_t(index)];
      M4 local;
      if (!LocalMatrix(n, local, why)) {
        why = "node " + std::to_string(index) + " " + why;
        return false;
      }
      // The parent's transform stands on the left, so it is applied after the node's own.
      const M4 nodeWorld = world * local;
      // Recorded for nodes that draw nothing too, because LoadGltfNodes takes the origins of empty
      // nodes from here.
      nodeWorld_[index] = nodeWorld;
      // With onlyNode_ set, the other nodes are still walked: the chosen node's place depends on
      // its parents, and the whole tree gets checked.
      if (n.mesh >= 0 && (onlyNode_ < 0 || onlyNode_ == index) && !AddMesh(n.mesh, nodeWorld, why))
        return false;
      // An index of -1 means the node has no mesh; anything below that is an error.
      if (n.mesh < -1) {
        why = "node " + std::to_string(index) + " names mesh " + std::to_string(n.mesh) +
              ", which does not exist";
        return false;
      }
      // Reversed, so children are placed in their order (the stack pops from the back).
      for (auto it = n.children.rbegin(); it != n.children.rend(); ++it)
        stack_.push_back({*it, nodeWorld, depth + 1});
    }
    // LoadGltfNodes compares the message with this exact text to tell an empty result from a
    // broken file, so the two must be changed together.
    if (vertices_.empty() || triangles_ == 0) {
      why = "has no triangles to draw";
      return false;
    }
    return Finish(out, loaded, why);
  }

 private:
  // A node waiting to be visited. world is the transform of its parent, not yet multiplied by its
  // own.
  struct Pending {
    int index;
    M4 world;
    int depth;
  };

  bool CollectRoots(std::string& why) {
    visited_.assign(m_.nodes.size(), false);
    std::vector<int> roots;
    if (!m_.scenes.empty()) {
      // A file that names no default scene gets its first one.
      const int s = m_.defaultScene >= 0 ? m_.defaultScene : 0;
      if (size_t(s) >= m_.scenes.size()) {
        why = "the default scene " + std::to_string(s) + " does not exist";
        return false;
      }
      roots = m_.scenes[size_t(s)].nodes;
    } else if (!m_.nodes.empty()) {
      // No scene: every node that is nobody's child is a root.
      std::vector<bool> isChild(m_.nodes.size(), false);
      // Marks children first and then collects the rest. Bad child indices are passed over here;
      // Build reports those too large when it reaches them.
      for (const tg::Node& n : m_.nodes)
        for (int c : n.children)
          if (c >= 0 && size_t(c) < isChild.size()) isChild[size_t(c)] = true;
      for (size_t i = 0; i < m_.nodes.size(); ++i)
        if (!isChild[i]) roots.push_back(int(i));
    } else {
      // Without nodes each mesh is queued at the origin as a negative number: mesh 0 as -1, mesh 3
      // as -4. Subtracting 1 is needed because 0 has no negative.
      for (size_t i = 0; i < m_.meshes.size(); ++i) stack_.push_back({-int(i) - 1, M4{}, 0});
    }
    // Reversed so the first root is placed first (the stack pops from the back).
    for (auto it = roots.rbegin(); it != roots.rend(); ++it) stack_.push_back({*it, M4{}, 0});
    return true;
  }

  // Appends a transformed copy for every node that names the mesh: two nodes sharing a mesh of
  // 1000 indexed vertices with normals add 2000.
  bool AddMesh(int meshIndex, const M4& world, std::string& why) {
    if (size_t(meshIndex) >= m_.meshes.size()) {
      why = "mesh " + std::to_string(meshIndex) + " does not exist";
      return false;
    }
    const tg::Mesh& mesh = m_.meshes[size_t(meshIndex)];
    for (size_t p = 0; p < mesh.primitives.size(); ++p) {
      std::string where = "mesh " + std::to_string(meshIndex) + " primitive " + std::to_string(p);
      if (!AddPrimitive(mesh.primitives[p], world, where, why)) {
        why = where + ": " + why;
        return false;
      }
    }
    return true;
  }

  bool AddPrimitive(const tg::Primitive& prim, const M4& world, const std::string& where, std::string& why) {
    // A negative mode means the file gave none, and the format's default is triangles.
    const int mode = prim.mode < 0 ? TINYGLTF_MODE_TRIANGLES : prim.mode;
    if (mode != TINYGLTF_MODE_TRIANGLES && mode != TINYGLTF_MODE_TRIANGLE_STRIP &&
        mode != TINYGLTF_MODE_TRIANGLE_FAN) {
      // Returning true keeps the rest of the model; one primitive of points or lines does not make
      // the file bad.
      log::Warning("{0}: {1} draws points or lines, which are left out", name_, where);
      return true;
    }
    // Gives -1 for an attribute that the primitive lacks, which the code below tests as "not
    // present".
    auto attr = [&](const char* key) {
      auto it = prim.attributes.find(key);
      return it == prim.attributes.end() ? -1 : it->second;
    };
    const int posIndex = attr("POSITION");
    if (posIndex < 0) {
      why = "has no POSITION attribute";
      return false;
    }
    View pos, nrm, uv, col;
    const int F = TINYGLTF_COMPONENT_TYPE_FLOAT, UB = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE,
              US = TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, UI = TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT;
    if (!CheckedAccessor(m_, posIndex, "POSITION", {TINYGLTF_TYPE_VEC3}, {F}, false, pos, why)) return false;
    const size_t n = pos.count;
    // Tested before the per-vertex arrays below are allocated from the accessor's count.
    if (vertices_.size() + n > kMaxVertices) {
      why = "the model has more than " + std::to_string(kMaxVertices) + " vertices";
      return false;
    }
    const int nrmIndex = attr("NORMAL"), uvIndex = attr("TEXCOORD_0"), colIndex = attr("COLOR_0");
    if (nrmIndex >= 0 && !CheckedAccessor(m_, nrmIndex, "NORMAL", {TINYGLTF_TYPE_VEC3}, {F}, false, nrm, why))
      return false;
    if (uvIndex >= 0 &&
        !CheckedAccessor(m_, uvIndex, "TEXCOORD_0", {TINYGLTF_TYPE_VEC2}, {F, UB, US}, true, uv, why))
      return false;
    if (colIndex >= 0 && !CheckedAccessor(m_, colIndex, "COLOR_0", {TINYGLTF_TYPE_VEC3, TINYGLTF_TYPE_VEC4},
                                          {F, UB, US}, true, col, why))
      return false;
    // All attributes are read with the position's index, so a shorter one would be read past its
    // checked range.
    for (auto [index, view, label] :
         {std::tuple{nrmIndex, &nrm, "NORMAL"}, std::tuple{uvIndex, &uv, "TEXCOORD_0"},
          std::tuple{colIndex, &col, "COLOR_0"}})
      if (index >= 0 && view->count != n) {
        why = std::string(label) + " has " + std::to_string(view->count) + " elements for " +
              std::to_string(n) + " positions";
        return false;
      }

    // Triangle corners, in the file's winding.
    std::vector<uint32_t> corners;
    // Without an index accessor the positions themselves are the corners, in order.
    size_t cornerCount = n;
    View idx;
    if (prim.indices >= 0) {
      if (!CheckedAccessor(m_, prim.indices, "indices", {TINYGLTF_TYPE_SCALAR}, {UB, US, UI}, false, idx,
                           why))
        return false;
      cornerCount = idx.count;
    }
    auto corner = [&](size_t i) { return prim.indices >= 0 ? ReadIndex(idx, i) : uint32_t(i); };
    // Every corner is checked once here, so the code below can use corners as positions in p
    // without further tests.
    for (size_t i = 0; i < cornerCount; ++i)
      if (corner(i) >= n) {
        why = "index " + std::to_string(corner(i)) + " at position " + std::to_string(i) +
              " is out of range (" + std::to_string(n) + " vertices)";
        return false;
      }
    if (mode == TINYGLTF_MODE_TRIANGLES) {
      if (cornerCount % 3 != 0) {
        why = "has " + std::to_string(cornerCount) + " triangle corners, not a multiple of 3";
        return false;
      }
      corners.reserve(cornerCount);
      for (size_t i = 0; i < cornerCount; ++i) corners.push_back(corner(i));
    } else {
      // Unrolls strips and fans to plain triangles. Every second strip triangle swaps two corners
      // to keep its winding: corners 0, 1, 2, 3 give (0, 1, 2) and (2, 1, 3). As a fan they give
      // (0, 1, 2) and (0, 2, 3). Fewer than 3 corners give none.
      for (size_t i = 2; i < cornerCount; ++i) {
        uint32_t a, b, c;
        if (mode == TINYGLTF_MODE_TRIANGLE_FAN)
          a = corner(0), b = corner(i - 1), c = corner(i);
        else if (i % 2 == 0)
          a = corner(i - 2), b = corner(i - 1), c = corner(i);
        else
          a = corner(i - 1), b = corner(i - 2), c = corner(i);
        corners.insert(corners.end(), {a, b, c});
      }
    }

    // Positions and normals into our space.
    std::vector<Vec3> p(n), nn;
    for (size_t i = 0; i < n; ++i) {
      const double x = ReadFloat(pos, i, 0), y = ReadFloat(pos, i, 1), z = ReadFloat(pos, i, 2);
      if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) {
        why = "position " + std::to_string(i) + " is not a finite number";
        return false;
      }
      // The node transform is worked into the positions in double precision, and ToEngine mirrors
      // x and narrows to float last.
      const double* m = world.m;
      p[i] = ToEngine(m[0] * x + m[4] * y + m[8] * z + m[12], m[1] * x + m[5] * y + m[9] * z + m[13],
                      m[2] * x + m[6] * y + m[10] * z + m[14]);
    }
    if (nrmIndex >= 0) {
      // Normals go through the inverse transpose: the cofactor matrix, which needs no division
      // (c holds its columns), with the determinant's sign.
      const double* m = world.m;
      // Normals cannot use the transform itself when the scale is uneven. With a scale of (2, 1,
      // 1) the cofactors are (1, 2, 2), so a normal along (1, 1, 0) turns to (1, 2, 0), which is
      // square to the stretched surface again.
      const double c[9] = {m[5] * m[10] - m[6] * m[9], m[6] * m[8] - m[4] * m[10], m[4] * m[9] - m[5] * m[8],
                           m[9] * m[2] - m[10] * m[1], m[10] * m[0] - m[8] * m[2], m[8] * m[1] - m[9] * m[0],
                           m[1] * m[6] - m[2] * m[5],  m[2] * m[4] - m[0] * m[6],  m[0] * m[5] - m[1] * m[4]};
      // The cofactor matrix is the inverse transpose times the determinant, so under a mirroring
      // transform the normals would point inwards without this sign.
      const double sign = world.Det3() < 0 ? -1.0 : 1.0;
      nn.resize(n);
      for (size_t i = 0; i < n; ++i) {
        const double x = ReadFloat(nrm, i, 0), y = ReadFloat(nrm, i, 1), z = ReadFloat(nrm, i, 2);
        Vec3 v = ToEngine(sign * (c[0] * x + c[3] * y + c[6] * z), sign * (c[1] * x + c[4] * y + c[7] * z),
                          sign * (c[2] * x + c[5] * y + c[8] * z));
        const float len = v.Magnitude();
        // A zero or non-finite normal cannot be brought to unit length; up stands in for it.
        nn[i] = std::isfinite(len) && len > 1e-20f ? v / len : Vec3::Up();
      }
    }
    // The file's front faces wind counter-clockwise, ours clockwise: a mirrored node
    // transform flips them once more.
    if (world.Det3() > 0)
      for (size_t i = 0; i + 2 < corners.size(); i += 3) std::swap(corners[i + 1], corners[i + 2]);

    // Without normals the format asks for flat shading: each triangle gets its own corners.
    const bool flat = nrmIndex < 0;
    // A square with 4 positions and 6 corners yields 6 vertices when flat, since corners shared by
    // two triangles need a normal for each.
    const size_t outCount = flat ? corners.size() : n;
    // Repeats the limit because splitting the corners can give many more vertices than the
    // positions counted above.
    if (vertices_.size() + outCount > kMaxVertices) {
      why = "the model has more than " + std::to_string(kMaxVertices) + " vertices";
      return false;
    }
    // Earlier primitives already sit in the shared arrays, so this one's indices have to be moved
    // up by their number.
    const uint32_t base = static_cast<uint32_t>(vertices_.size());
    auto source = [&](size_t outIndex) { return flat ? corners[outIndex] : uint32_t(outIndex); };
    for (size_t i = 0; i < outCount; ++i) {
      const uint32_t s = source(i);
      vertices_.push_back(p[s]);
      // A primitive without UVs still adds a zero, and one without colours adds white, so that all
      // arrays stay equally long when another primitive has them.
      uv_.push_back(uvIndex >= 0 ? Vec2(ReadFloat(uv, s, 0), ReadFloat(uv, s, 1)) : Vec2());
      if (colIndex >= 0)
        colors_.push_back(Color(ReadFloat(col, s, 0), ReadFloat(col, s, 1), ReadFloat(col, s, 2),
                                col.components == 4 ? ReadFloat(col, s, 3) : 1.0f));
      else
        colors_.push_back(Color::White());
      if (!flat) normals_.push_back(nn[s]);
    }
    if (flat) {
      // Runs after the swap above. Mirroring x reverses the cross product and the swapped corners
      // reverse it back, so the normal points out of the front side.
      for (size_t i = 0; i + 2 < corners.size(); i += 3) {
        const Vec3 face = Vec3::Cross(p[corners[i + 1]] - p[corners[i]], p[corners[i + 2]] - p[corners[i]]);
        const float len = face.Magnitude();
        // A triangle without area has no direction of its own and gets up as its normal.
        const Vec3 fn = len > 1e-30f ? face / len : Vec3::Up();
        normals_.insert(normals_.end(), {fn, fn, fn});
      }
    }
    anyUV_ = anyUV_ || uvIndex >= 0;
    anyColor_ = anyColor_ || colIndex >= 0;

    // One submesh per material, in the order materials are first drawn.
    const int material = prim.material;
    // -1 stands for no material and is allowed; Finish gives it one named "default".
    if (material < -1 || (material >= 0 && size_t(material) >= m_.materials.size())) {
      why = "names material " + std::to_string(material) + ", which does not exist";
      return false;
    }
    // emplace leaves an existing entry alone, so the new number counts only for a material not
    // seen before. Primitives with materials 2, 0, 2 give submesh 0 for material 2 and submesh 1
    // for material 0, and the third joins submesh 0.
    auto [it, added] = submeshOf_.emplace(material, int(submeshes_.size()));
    if (added) {
      submeshes_.emplace_back();
      submeshMaterial_.push_back(material);
    }
    std::vector<uint32_t>& dst = submeshes_[size_t(it->second)];
    // In the flat case corner i became vertex i, so the original corner index no longer applies.
    for (size_t i = 0; i < corners.size(); ++i) dst.push_back(base + (flat ? uint32_t(i) : corners[i]));
    triangles_ += corners.size() / 3;
    return true;
  }

  // A null result has two meanings. With why filled the file is broken and the build fails; with
  // why empty the image could not be used and the material is drawn without a texture.
  std::shared_ptr<Texture> TextureOf(int textureIndex, Loaded& loaded, std::string& why) {
    if (textureIndex < 0 || size_t(textureIndex) >= m_.textures.size()) {
      why = "texture " + std::to_string(textureIndex) + " does not exist";
      return nullptr;
    }
    const int source = m_.textures[size_t(textureIndex)].source;
    if (source < 0 || size_t(source) >= m_.images.size()) {
      why = "texture " + std::to_string(textureIndex) + " names image " + std::to_string(source) +
            ", which does not exist";
      return nullptr;
    }
    // Keyed by image, not by texture, so two textures over one image share the pixels. A
    // remembered null is returned as well, so the warning appears once per build.
    if (auto it = textureOfImage_.find(source); it != textureOfImage_.end()) return it->second;
    // Works on a copy because the model is const and LoadGltfNodes builds from it several times;
    // the pixels are moved out of the copy below.
    tg::Image image = m_.images[size_t(source)];
    // The decoding that LoadImageCallback put off, now that the view can be checked against its
    // buffer.
    if (image.image.empty() && image.bufferView >= 0) {
      const unsigned char* data = nullptr;
      size_t length = 0;
      std::string viewWhy;
      if (!CheckedBufferView(m_, image.bufferView, data, length, viewWhy)) {
        why = "image " + std::to_string(source) + ": " + viewWhy;
        return nullptr;
      }
      if (!DecodeImage(data, length, image, viewWhy)) {
        why = "image " + std::to_string(source) + " " + viewWhy;
        return nullptr;
      }
    }
    std::shared_ptr<Texture> tex;
    // Also guards SetPixels, which is given the width and height along with the bytes, against a
    // size that does not match them.
    if (image.image.empty() || image.component != 4 || image.bits != 8 ||
        image.image.size() != size_t(image.width) * size_t(image.height) * 4) {
      // An external image the library could not find or read.
      if (!image.uri.empty())
        log::Warning("{0}: image '{1}' cannot be read; drawn without it", name_, image.uri);
      else
        log::Warning("{0}: image {1} has no pixels; drawn without it", name_, source);
    } else {
      tex = std::make_shared<Texture>();
      tex->generator = "image";
      tex->SetPixels(image.width, image.height, std::move(image.image));
      loaded.textures.push_back(tex);
    }
    // Stores null for an unusable image too, so it is not tried again.
    textureOfImage_[source] = tex;
    return tex;
  }

  // Moves the collected arrays into the model, which leaves the builder empty.
  bool Finish(GltfModel& out, Loaded& loaded, std::string& why) {
    out.SetVertices(std::move(vertices_));
    out.SetNormals(std::move(normals_));
    // UVs and colours are handed over only if some primitive had them; otherwise the arrays hold
    // nothing but fillers.
    if (anyUV_) out.SetUV(std::move(uv_));
    if (anyColor_) out.SetColors(std::move(colors_));
    out.SetSubMeshCount(int(submeshes_.size()));
    for (size_t i = 0; i < submeshes_.size(); ++i) out.SetIndices(std::move(submeshes_[i]), int(i));
    out.RecalculateBounds();

    // Follows submeshMaterial_, which grew together with submeshes_, so material i lands beside
    // submesh i.
    for (int materialIndex : submeshMaterial_) {
      auto mat = std::make_shared<Material>();
      if (materialIndex < 0) {
        mat->SetName("default");
        loaded.materials.push_back(mat);
        continue;
      }
      const tg::Material& gm = m_.materials[size_t(materialIndex)];
      mat->SetName(gm.name.empty() ? "material " + std::to_string(materialIndex) : gm.name);
      const tg::PbrMetallicRoughness& pbr = gm.pbrMetallicRoughness;
      // A factor of the wrong length or with a non-finite number leaves the colour that Material
      // starts with. Alpha is clamped but not converted, as it is not a colour value.
      if (pbr.baseColorFactor.size() == 4 && AllFinite(pbr.baseColorFactor))
        mat->color = Color(LinearToSrgb(pbr.baseColorFactor[0]), LinearToSrgb(pbr.baseColorFactor[1]),
                           LinearToSrgb(pbr.baseColorFactor[2]),
                           static_cast<float>(std::clamp(pbr.baseColorFactor[3], 0.0, 1.0)));
      if (std::isfinite(pbr.metallicFactor))
        mat->metallic = static_cast<float>(std::clamp(pbr.metallicFactor, 0.0, 1.0));
      // Roughness and smoothness run in opposite directions: 0.25 becomes 0.75.
      if (std::isfinite(pbr.roughnessFactor))
        mat->smoothness = 1.0f - static_cast<float>(std::clamp(pbr.roughnessFactor, 0.0, 1.0));
      if (gm.emissiveFactor.size() == 3 && AllFinite(gm.emissiveFactor))
        mat->emissionColor = Color(LinearToSrgb(gm.emissiveFactor[0]), LinearToSrgb(gm.emissiveFactor[1]),
                                   LinearToSrgb(gm.emissiveFactor[2]));
      // The other alpha modes leave the material's blend mode as it was.
      if (gm.alphaMode == "BLEND") mat->blend = BlendMode::Transparent;
      mat->doubleSided = gm.doubleSided;
      mat->unlit = gm.extensions.count("KHR_materials_unlit") != 0;
      if (pbr.baseColorTexture.index >= 0) {
        if (pbr.baseColorTexture.texCoord != 0)
          log::Warning("{0}: material {1} uses texture coordinates {2}; set 0 is used", name_, materialIndex,
                       pbr.baseColorTexture.texCoord);
        std::string texWhy;
        mat->mainTexture = TextureOf(pbr.baseColorTexture.index, loaded, texWhy);
        // Tests the message and not the pointer, because a null texture with no message is
        // allowed.
        if (!texWhy.empty()) {
          why = "material " + std::to_string(materialIndex) + ": " + texWhy;
          return false;
        }
      }
      loaded.materials.push_back(mat);
    }
    std::string invalid;
    // A last check of the assembled mesh, after its vertices, submeshes and bounds are all in
    // place.
    if (!out.Validate(&invalid)) {
      why = invalid;
      return false;
    }
    return true;
  }

  const tg::Model& m_;
  std::string name_;
  // An index that no node has draws nothing, while the tree is still walked and checked.
  int onlyNode_ = -1;
  std::map<int, M4> nodeWorld_;
  std::vector<Pending> stack_;
  std::vector<bool> visited_;
  // Vertices, normals, UVs and colours grow together: entry i in each describes the same vertex.
  std::vector<Vec3> vertices_, normals_;
  std::vector<Vec2> uv_;
  std::vector<Color> colors_;
  bool anyUV_ = false, anyColor_ = false;
  size_t triangles_ = 0;
  // Maps a material index of the file, or -1 for none, to its submesh number.
  std::map<int, int> submeshOf_;
  std::vector<std::vector<uint32_t>> submeshes_;
  std::vector<int> submeshMaterial_;
  std::map<int, std::shared_ptr<Texture>> textureOfImage_;
};

/// The library's first message, without its trailing newline and cut short (its messages
/// can quote a whole embedded buffer).
std::string FirstLine(std::string s) {
  if (const size_t nl = s.find('\n'); nl != std::string::npos) s.resize(nl);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  // Text over 160 characters is cut to 150 and three dots, 153 in all.
  if (s.size() > 160) s = s.substr(0, 150) + "...";
  return s;
}

}  // namespace

namespace {

/// Reads and parses a file with every check above; false with `error` set when it is bad.
bool ParseGltfFile(const std::string& fullPath, const std::string& displayName, tg::Model& model,
                   std::string& error) {
  // Runs the size checks, reads the file, lets the library parse it through the callbacks above
  // and then looks for features that cannot be drawn. Node, mesh and accessor indices are not
  // checked here; Builder does that.
  error.clear();
  auto fail = [&](const std::string& why) {
    error = displayName + ": " + why;
    return false;
  };
  std::error_code ec;
  if (!std::filesystem::is_regular_file(fullPath, ec)) return fail("file not found");
  const auto size = std::filesystem::file_size(fullPath, ec);
  if (ec) return fail("cannot be read");
  if (size > kMaxExternalFile) return fail("file is too large");
  std::string bytes;
  {
    std::ifstream in(fullPath, std::ios::binary);
    if (!in) return fail("cannot be read");
    bytes.resize(static_cast<size_t>(size));
    if (size > 0) in.read(bytes.data(), static_cast<std::streamsize>(size));
    if (!in) return fail("cannot be read");
  }
  if (bytes.empty()) return fail("file is empty");

  // The folder decides which outside files may be read: "content/cars/a.glb" gives "content/cars",
  // and a bare file name gives the working folder.
  const size_t slash = fullPath.find_last_of('/');
  FileAccess access;
  access.folder = slash == std::string::npos ? "." : fullPath.substr(0, slash);
  if (access.folder.empty()) access.folder = "/";

  tg::TinyGLTF loader;
  tg::FsCallbacks fs{};
  fs.FileExists = &FsFileExists;
  fs.ExpandFilePath = &FsExpand;
  fs.ReadWholeFile = &FsRead;
  fs.WriteWholeFile = &FsWrite;
  // The callbacks get the address of access, so it must stay alive until the load call returns.
  fs.user_data = &access;
  loader.SetFsCallbacks(fs);
  loader.SetImageLoader(&LoadImageCallback, nullptr);

  std::string err, warn;
  bool ok = false;
  // The first four bytes decide the format, not the file's extension.
  const bool binary = bytes.size() >= 4 && bytes.compare(0, 4, "glTF") == 0;
  if (std::string why; binary && !CheckBinaryHeader(bytes, why)) return fail(why);
  // An exception from the library becomes an ordinary load error, so callers see failures in just
  // one form.
  try {
    if (binary)
      ok = loader.LoadBinaryFromMemory(&model, &err, &warn,
                                       reinterpret_cast<const unsigned char*>(bytes.data()),
                                       static_cast<unsigned int>(bytes.size()), access.folder);
    else
      ok = loader.LoadASCIIFromString(&model, &err, &warn, bytes.data(),
                                      static_cast<unsigned int>(bytes.size()), access.folder);
  } catch (const std::exception& e) {
    ok = false;
    err = e.what();
  }
  // Comes before the test of ok, so a refused path fails the load even when the library went on
  // without the file, and its name is given as the reason.
  if (!access.refusedUri.empty())
    return fail("refers to '" + access.refusedUri + "', which is not a file in the model's folder");
  if (!ok) return fail(err.empty() ? "is not a glTF 2.0 file" : FirstLine(err));
  if (!warn.empty()) log::Warning("{0}: {1}", displayName, FirstLine(warn));
  // A file that needs an extension must not be drawn by a reader that lacks it (compressed
  // geometry would come out as a heap of zeros).
  for (const std::string& ext : model.extensionsRequired)
    if (ext != "KHR_materials_unlit")
      return fail("needs the extension " + ext + ", which this game cannot read");
  // These features are reported and left out instead of refused, since the mesh itself can still
  // be drawn.
  bool morphs = false;
  for (const tg::Mesh& mesh : model.meshes)
    for (const tg::Primitive& prim : mesh.primitives) morphs = morphs || !prim.targets.empty();
  if (!model.skins.empty() || !model.animations.empty() || morphs)
    log::Warning("{0}: skins, morph targets and animations are left out; the model is drawn in its rest pose",
                 displayName);
  return true;
}

}  // namespace

// Returns null with error set on failure. The caller holds no part of a half-built model, as out
// is dropped with the return.
std::shared_ptr<GltfModel> LoadGltfModel(const std::string& fullPath, const std::string& displayName,
                                         std::string& error) {
  auto fail = [&](const std::string& why) {
    error = displayName + ": " + why;
    return nullptr;
  };
  tg::Model model;
  if (!ParseGltfFile(fullPath, displayName, model, error)) return nullptr;

  auto out = std::make_shared<GltfModel>();
  const size_t nameStart = displayName.find_last_of('/');
  // Names the model after the last part of the path: "cars/a.glb" becomes "a.glb".
  out->SetName(displayName.substr(nameStart == std::string::npos ? 0 : nameStart + 1));
  Loaded loaded;
  Builder builder(model, displayName);
  std::string why;
  if (!builder.Build(*out, loaded, why)) return fail(why);
  out->materials_ = std::move(loaded.materials);
  out->textures_ = std::move(loaded.textures);
  return out;
}

// Hands the materials and textures of a finished build to a mesh that LoadGltfNodes made. The
// moves leave loaded empty.
struct GltfModelAccess {
  static void Adopt(GltfModel& model, Loaded& loaded) {
    model.materials_ = std::move(loaded.materials);
    model.textures_ = std::move(loaded.textures);
  }
};

// An empty result means a failure only if error is set; a file without named nodes gives an empty
// list too.
std::vector<GltfNode> LoadGltfNodes(const std::string& fullPath, const std::string& displayName,
                                    std::string& error) {
  std::vector<GltfNode> nodes;
  tg::Model model;
  if (!ParseGltfFile(fullPath, displayName, model, error)) return nodes;
  // One walk checks the whole tree and places every node; then each mesh node is built alone.
  Builder tree(model, displayName);
  // Node indices end one below this number, so it matches none of them.
  tree.OnlyNode(int(model.nodes.size()));  // draws nothing
  GltfModel scratch;
  Loaded unused;
  std::string why;
  // Drawing nothing is the expected outcome of this walk, so that one message is let through; any
  // other is a real fault in the tree.
  if (!tree.Build(scratch, unused, why) && why != "has no triangles to draw") {
    error = displayName + ": " + why;
    return nodes;
  }
  for (const auto& [index, world] : tree.NodeWorlds()) {
    const tg::Node& n = model.nodes[size_t(index)];
    // Unnamed nodes are left out of the list, but their transforms already count in their
    // children's.
    if (n.name.empty()) continue;
    GltfNode node;
    node.name = n.name;
    // The translation column of the node's transform in the model, with x mirrored like the
    // vertices.
    node.origin = ToEngine(world.m[12], world.m[13], world.m[14]);
    // Only string values are kept; numbers, flags and nested objects are passed over.
    if (n.extras.IsObject())
      for (const std::string& key : n.extras.Keys())
        if (n.extras.Get(key).IsString()) node.extras.emplace_back(key, n.extras.Get(key).Get<std::string>());
    if (n.mesh >= 0) {
      // Each mesh node needs a fresh builder, which walks the tree again. The mesh's vertices come
      // out in model space, not relative to node.origin.
      Builder one(model, displayName);
      one.OnlyNode(index);
      auto mesh = std::make_shared<GltfModel>();
      mesh->SetName(n.name);
      Loaded loaded;
      // A named node whose mesh has no triangles fails here as well, and the nodes gathered so far
      // are dropped.
      if (!one.Build(*mesh, loaded, why)) {
        error = displayName + ": node '" + n.name + "' " + why;
        return {};
      }
      GltfModelAccess::Adopt(*mesh, loaded);
      node.mesh = std::move(mesh);
    }
    nodes.push_back(std::move(node));
  }
  return nodes;  // in file order (the map is ordered by node index)
}

#else  // no glTF library in this build

std::shared_ptr<GltfModel> LoadGltfModel(const std::string&, const std::string& displayName,
                                         std::string& error) {
  error = displayName + ": glTF models cannot be loaded in this build";
  return nullptr;
}

std::vector<GltfNode> LoadGltfNodes(const std::string&, const std::string& displayName, std::string& error) {
  error = displayName + ": glTF models cannot be loaded in this build";
  return {};
}

#endif

// Searches in stored order, so the first entry with the key wins.
std::string GltfNode::Extra(const std::string& key) const {
  for (const auto& [k, v] : extras)
    if (k == key) return v;
  return "";
}

// The content folder is stripped from the name but not from the path that is opened: with folder
// "data", "data/cars/a.glb" is read and its first material is stored as "cars/a.glb#material0".
void RegisterGltfLoaders(TypeRegistry& registry) {
  auto load = [](AssetStore& store, const std::string& fullPath,
                 std::string& error) -> std::shared_ptr<Asset> {
    // Messages and sub-asset paths name the file as the content names it.
    std::string path = fullPath;
    const std::string prefix = store.ContentDir().empty() ? "" : store.ContentDir() + "/";
    if (!prefix.empty() && path.compare(0, prefix.size(), prefix) == 0) path = path.substr(prefix.size());
    std::shared_ptr<GltfModel> model = LoadGltfModel(fullPath, path, error);
    if (!model) return nullptr;
    // Runs after a successful load, so a broken file leaves no materials in the store.
    for (size_t i = 0; i < model->Materials().size(); ++i)
      store.Add(GltfModel::MaterialPath(path, int(i)), model->Materials()[i]);
    return model;
  };
  // One loader serves both extensions, because ParseGltfFile tells text from binary by the file's
  // content.
  registry.FileLoader(".gltf", load);
  registry.FileLoader(".glb", load);
}

}  // namespace wf
