// glTF models: geometry, materials and node transforms as the engine sees them, the files the
// loader refuses, a model placed by a template, drawn, and dented as a vehicle body.
#include "platform/render/gltf_model.h"

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <cmath>
#include <fstream>
#include <functional>

#include "damage/vehicle_damage_fixture.h"
#include "gltf_writer.h"
#include "platform/log/log.h"
#include "platform/math/random.h"
#include "platform/physics/collider.h"
#include "platform/render/texture.h"
#include "platform/scene/asset_store.h"
#include "platform/scene/template.h"
#include "render_fixture.h"

namespace wf::test {
namespace {

using nlohmann::json;

// For values that should match but for float rounding. Positions and normals that went through
// several transforms are compared in ExpectVec with the wider 1e-4.
constexpr float kEps = 1e-5f;

// Compares each axis on its own, so a failure shows which one is off. The label matters because a
// failure is reported at these lines, not at the caller's.
void ExpectVec(const Vec3& a, const Vec3& b, const std::string& what) {
  EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
  EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
  EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

/// Every triangle's front, by our winding, faces the way its corners' normals point.
void ExpectFrontFacesFollowNormals(const Mesh& m) {
  const auto& v = m.Vertices();
  const auto& n = m.Normals();
  // The loops below index normals with vertex indices, so both arrays must have one length. ASSERT
  // leaves just this helper; the calling test goes on with the failure recorded.
  ASSERT_EQ(n.size(), v.size());
  for (int s = 0; s < m.SubMeshCount(); ++s) {
    const auto& idx = m.Indices(s);
    for (size_t i = 0; i + 2 < idx.size(); i += 3) {
      // Mirroring x turns a triangle's winding round, so the loader has to swap two corners. For
      // kTriangle, now (0,0,0) (-1,0,0) (0,1,0), the file's order 0 1 2 gives a cross product
      // along -z, against the +z normal; 0 2 1 gives +z. A triangle without area gives zero and
      // fails the strict comparison too.
      const Vec3 face = Vec3::Cross(v[idx[i + 1]] - v[idx[i]], v[idx[i + 2]] - v[idx[i]]);
      for (int c = 0; c < 3; ++c) EXPECT_GT(Vec3::Dot(face, n[idx[i + c]]), 0.0f) << "triangle " << i / 3;
    }
  }
}

/// A 2x2 RGBA image as PNG bytes: rows from the top, red green / blue white.
std::string QuadrantPng() {
  const uint8_t px[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  std::string out;
  // The callback appends, so the result is the same whether the encoder hands over its bytes in
  // one piece or several. The closing 8 in the call is the row stride: 2 pixels of 4 bytes.
  stbi_write_png_to_func(
      [](void* ctx, void* data, int size) {
        static_cast<std::string*>(ctx)->append(static_cast<char*>(data), size);
      },
      &out, 2, 2, 4, px, 8);
  return out;
}

// The file's triangle (0,0,0) (1,0,0) (0,1,0) facing +z: counter-clockwise seen from the front.
const std::vector<float> kTriangle = {0, 0, 0, 1, 0, 0, 0, 1, 0};
// One normal per corner. Tests that leave these out make the loader derive flat normals instead,
// which also changes how vertices are shared.
const std::vector<float> kTriangleNormals = {0, 0, 1, 0, 0, 1, 0, 0, 1};

/// A 2x2 quad in the file's z = 0 plane facing +z; the viewer in front sees file +x on the
/// right, so the first image row maps to the top edge and the first column to file -x.
void AddQuad(GltfWriter& w, bool normals, bool uvs, int material = -1) {
  const std::vector<float> pos = {-1, 1, 0, 1, 1, 0, -1, -1, 0, 1, -1, 0};  // TL TR BL BR
  json attrs = {{"POSITION", w.Floats(pos, "VEC3")}};
  if (normals) attrs["NORMAL"] = w.Floats({0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}, "VEC3");
  if (uvs) attrs["TEXCOORD_0"] = w.Floats({0, 0, 1, 0, 0, 1, 1, 1}, "VEC2");
  // Bottom left, bottom right, top right, then bottom left, top right, top left: both
  // counter-clockwise for a viewer at +z, so both triangles agree with the +z normals.
  json prim = {{"attributes", attrs}, {"indices", w.Indices({2, 3, 1, 2, 1, 0})}};
  // A negative index leaves the key out altogether, which is how a glTF primitive says it has no
  // material.
  if (material >= 0) prim["material"] = material;
  w.Node({{"mesh", w.Mesh({prim})}});
}

class GltfTest : public WithTempContent<EngineTest> {
 protected:
  // Without an error pointer a failed load fails the test at once with the loader's message; with
  // one, the caller receives the message and judges the outcome itself.
  std::shared_ptr<GltfModel> Load(const std::string& path, std::string* error = nullptr) {
    std::string err;
    auto a = engine->Assets().TryLoad(path, err);
    if (error)
      *error = err;
    else
      EXPECT_TRUE(a) << err;
    // The cast gives null for a failed load and also for an asset of another type, so the
    // ASSERT_TRUE at the call covers both.
    return std::dynamic_pointer_cast<GltfModel>(a);
  }
};

// The primitive has no indices, so its three vertices are taken in order as one triangle.
// Position, normal, winding and bounds are checked together, because a mirror applied to some of
// them and not the others would still load.
TEST_F(GltfTest, TriangleComesInMirroredToOurHandednessWithItsFrontKept) {
  GltfWriter w;
  const int mesh = w.Mesh(
      {{{"attributes",
         {{"POSITION", w.Floats(kTriangle, "VEC3")}, {"NORMAL", w.Floats(kTriangleNormals, "VEC3")}}}}});
  w.Node({{"mesh", mesh}});
  content.Write("models/tri.gltf", w.Text());
  auto m = Load("models/tri.gltf");
  ASSERT_TRUE(m);
  ASSERT_EQ(m->VertexCount(), 3);
  ASSERT_EQ(m->SubMeshCount(), 1);
  EXPECT_EQ(m->TriangleCount(), 1);
  // The file's -x is our +x (both put the model's front towards +z).
  ExpectVec(m->Vertices()[1], {-1, 0, 0}, "vertex 1");
  ExpectVec(m->Vertices()[2], {0, 1, 0}, "vertex 2");
  ExpectVec(m->Normals()[0], {0, 0, 1}, "normal");
  ExpectFrontFacesFollowNormals(*m);
  // The file's x range of 0 to 1 becomes -1 to 0. Bounds taken before the mirror would have
  // minimum and maximum on the wrong side of zero.
  ExpectVec(m->GetBounds().Min(), {-1, 0, 0}, "bounds min");
  ExpectVec(m->GetBounds().Max(), {0, 1, 0}, "bounds max");
  EXPECT_TRUE(m->UV().empty());
  EXPECT_TRUE(m->IsReadable());
  ASSERT_EQ(m->Materials().size(), 1u);
  EXPECT_EQ(m->Materials()[0]->color, Color::White()) << "a primitive without material draws white";
  EXPECT_EQ(engine->Assets().Load("models/tri.gltf"), m) << "loaded once and shared";
}

// One quad in three containers: the buffer inside the text, in a file of its own, and in the
// binary form. The checks are the same for all, so a difference between the ways of reading shows
// up under the traced path.
TEST_F(GltfTest, IndexedQuadWithUVsLoadsAlikeFromTextBinNeighbourAndGlb) {
  GltfWriter w;
  AddQuad(w, true, true);
  content.Write("models/quad.gltf", w.Text());
  // The URI is relative to the model's own folder: parts/quad.bin named by models/sub/quad.gltf is
  // models/sub/parts/quad.bin, not a path from the content root.
  content.Write("models/sub/quad.gltf", w.Text("parts/quad.bin"));
  content.Write("models/sub/parts/quad.bin", w.bin);
  content.Write("models/quad.glb", w.Glb());
  for (const char* path : {"models/quad.gltf", "models/sub/quad.gltf", "models/quad.glb"}) {
    SCOPED_TRACE(path);
    auto m = Load(path);
    ASSERT_TRUE(m);
    ASSERT_EQ(m->VertexCount(), 4);
    EXPECT_EQ(m->TriangleCount(), 2);
    ExpectVec(m->Vertices()[0], {1, 1, 0}, "top left as seen from the front");
    ASSERT_EQ(m->UV().size(), 4u);
    // Vertex 3 is the bottom right corner. Its (1, 1) arrives as written, with v growing downwards
    // as in glTF; a flipped v would give (1, 0).
    EXPECT_EQ(m->UV()[3], Vec2(1, 1));
    ExpectFrontFacesFollowNormals(*m);
    ExpectVec(m->GetBounds().Min(), {-1, -1, 0}, "bounds min");
    ExpectVec(m->GetBounds().Max(), {1, 1, 0}, "bounds max");
  }
}

TEST_F(GltfTest, PrimitivesBecomeOneSubmeshPerMaterialWithTheirColoursAndTexture) {
  GltfWriter w;
  const std::string png = QuadrantPng();
  w.j["images"] = {{{"bufferView", w.View(png.data(), png.size())}, {"mimeType", "image/png"}}};
  w.j["textures"] = {{{"source", 0}}};
  // Created first, so this is material 0 in the file, yet it is expected as the model's second
  // material below: submeshes and materials follow the order in which primitives first use them,
  // not the file's list.
  const int red = w.Material(
      {{"name", "Paint"},
       {"pbrMetallicRoughness",
        {{"baseColorFactor", {1.0, 0.2140, 0.0, 0.5}}, {"metallicFactor", 0.25}, {"roughnessFactor", 0.75}}},
       {"alphaMode", "BLEND"},
       {"doubleSided", true}});
  const int textured = w.Material({{"pbrMetallicRoughness", {{"baseColorTexture", {{"index", 0}}}}},
                                   {"emissiveFactor", {0.0, 0.0, 1.0}}});
  // One position accessor serves all three primitives. It comes without normals, so these
  // triangles also go through the path that derives flat ones.
  const int tri = w.Floats(kTriangle, "VEC3");
  const json a = {{"attributes", {{"POSITION", tri}}}, {"material", textured}};
  const json b = {{"attributes", {{"POSITION", tri}}}, {"material", red}};
  // Two meshes' primitives share the textured material: they share its submesh.
  w.Node({{"mesh", w.Mesh({a, b})}});
  w.Node({{"mesh", w.Mesh({a})}, {"translation", {0, 0, 5}}});
  content.Write("models/two.glb", w.Glb());

  auto m = Load("models/two.glb");
  ASSERT_TRUE(m);
  ASSERT_EQ(m->SubMeshCount(), 2);
  // Three indices from each mesh's textured primitive. The second node's offset of 5 along z does
  // not split the submesh, since transforms are already worked into the vertices.
  EXPECT_EQ(m->Indices(0).size(), 6u) << "both textured triangles";
  EXPECT_EQ(m->Indices(1).size(), 3u);
  ASSERT_EQ(m->Materials().size(), 2u);
  const Material& paint = *m->Materials()[1];
  EXPECT_EQ(paint.Name(), "Paint");
  // Linear factors become the sRGB-authored colours our materials hold (0.214 linear is 0.5).
  EXPECT_NEAR(paint.color.r, 1.0f, kEps);
  EXPECT_NEAR(paint.color.g, 0.5f, 1e-3f);
  // Alpha is coverage, not colour, and must skip the sRGB conversion: 0.5 stays 0.5, where the
  // colour curve would turn it into about 0.735.
  EXPECT_NEAR(paint.color.a, 0.5f, kEps);
  EXPECT_NEAR(paint.metallic, 0.25f, kEps);
  // Smoothness is the opposite of glTF's roughness: 1 - 0.75 = 0.25.
  EXPECT_NEAR(paint.smoothness, 0.25f, kEps);
  EXPECT_EQ(paint.blend, BlendMode::Transparent);
  EXPECT_TRUE(paint.doubleSided);
  EXPECT_FALSE(paint.mainTexture);
  const Material& tex = *m->Materials()[0];
  EXPECT_EQ(tex.emissionColor, Color(0, 0, 1));
  ASSERT_TRUE(tex.mainTexture);
  ASSERT_EQ(tex.mainTexture->Width(), 2);
  const std::vector<uint8_t>& px = tex.mainTexture->Pixels();
  EXPECT_EQ(std::vector<uint8_t>(px.begin(), px.begin() + 4), (std::vector<uint8_t>{255, 0, 0, 255}));
  // Bytes 8 to 11 are the third pixel: a row is 2 pixels of 4 bytes, so this is the start of the
  // second row. Blue here shows that rows are kept from the top down.
  EXPECT_EQ(std::vector<uint8_t>(px.begin() + 8, px.begin() + 12), (std::vector<uint8_t>{0, 0, 255, 255}));

  // Authored files name the materials beside the model; an unknown part is an error naming it.
  EXPECT_EQ(engine->Assets().Load("models/two.glb#material1"), m->Materials()[1]);
  // Empties the cache, so the next line asks for a material whose model is not loaded. The model
  // held in m stays alive through its own pointer.
  engine->Assets().Clear();
  EXPECT_TRUE(engine->Assets().Load<Material>("models/two.glb#material0")) << "loads the model first";
  std::string err;
  // The model has materials 0 and 1, so the file is found but the part is not, and the message
  // must still say which file was meant.
  EXPECT_FALSE(engine->Assets().TryLoad("models/two.glb#material7", err));
  EXPECT_NE(err.find("models/two.glb"), std::string::npos) << err;
}

TEST_F(GltfTest, StripsAndFansBecomeTrianglesFacingTheirNormals) {
  struct Case {
    const char* name;
    // The glTF primitive mode: 4 is a triangle list, 5 a strip, 6 a fan.
    int mode;
    std::vector<uint16_t> indices;  // corners of the quad TL TR BL BR
  } cases[] = {{"list", 4, {2, 3, 1, 2, 1, 0}}, {"strip", 5, {2, 3, 0, 1}}, {"fan", 6, {2, 3, 1, 0}}};
  // The strip BL BR TL TR is the delicate case. Its first triangle BL BR TL is counter-clockwise,
  // but the next three corners BR TL TR run clockwise, so every second triangle of a strip needs
  // two corners swapped. The fan shares its first corner: BL BR TR, then BL TR TL, the same two
  // triangles as the list.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GltfWriter w;
    const std::vector<float> pos = {-1, 1, 0, 1, 1, 0, -1, -1, 0, 1, -1, 0};
    // Vertex colours as normalized bytes, as exporters often write them.
    const uint8_t rgba[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 51};
    // The last argument marks the bytes as normalized, so 255 reads as 1.0 and the last vertex's
    // alpha of 51 as 51 / 255 = 0.2.
    const int colors = w.Accessor(w.View(rgba, 16), GltfWriter::kUByte, 4, "VEC4", true);
    w.Node({{"mesh", w.Mesh({{{"attributes",
                               {{"POSITION", w.Floats(pos, "VEC3")},
                                {"NORMAL", w.Floats({0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}, "VEC3")},
                                {"COLOR_0", colors}}},
                              {"indices", w.Indices(c.indices)},
                              {"mode", c.mode}}})}});
    content.Write("models/quad.gltf", w.Text());
    // Every round writes to the same path. Without emptying the cache the second and third would
    // be handed the model of the first.
    engine->Assets().Clear();
    auto m = Load("models/quad.gltf");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->TriangleCount(), 2);
    ExpectFrontFacesFollowNormals(*m);
    // Together the two triangles cover the quad: twice the area of one 2x2 half.
    float area = 0;
    const auto& v = m->Vertices();
    const auto& idx = m->Indices(0);
    for (size_t i = 0; i + 2 < idx.size(); i += 3)
      area += Vec3::Cross(v[idx[i + 1]] - v[idx[i]], v[idx[i + 2]] - v[idx[i]]).Magnitude() / 2;
    // Each triangle of the quad has area 2 * 2 / 2 = 2. A triangle expanded from the wrong corners
    // would be without area or change the sum.
    EXPECT_NEAR(area, 4.0f, kEps);
    ASSERT_EQ(m->Colors().size(), 4u);
    EXPECT_EQ(m->Colors()[1], Color(0, 1, 0, 1));
    EXPECT_NEAR(m->Colors()[3].a, 0.2f, kEps);
  }
}

/// Makes accessor 0 sparse: element `index` replaced by (0, 2, 0).
void MakeFirstAccessorSparse(GltfWriter& w, uint16_t index) {
  const float value[3] = {0, 2, 0};
  // The index is one 16-bit number, 2 bytes, and the value three floats, 12 bytes. The values
  // carry no type of their own in the JSON because they take that of the accessor they patch.
  const int indices = w.View(&index, 2), values = w.View(value, 12);
  w.j["accessors"][0]["sparse"] = {
      {"count", 1},
      {"indices", {{"bufferView", indices}, {"componentType", GltfWriter::kUShort}}},
      {"values", {{"bufferView", values}}}};
}

TEST_F(GltfTest, SparseAccessorsReplaceTheElementsTheyList) {
  // The same patch over both kinds of base: real data, where the other elements must survive, and
  // no buffer view, where glTF defines the base as zeros.
  for (bool base : {true, false}) {
    SCOPED_TRACE(base ? "over a buffer view" : "over zeros");
    GltfWriter w;
    w.Node({{"mesh", w.Mesh({{{"attributes",
                               {{"POSITION", w.Floats(kTriangle, "VEC3")},
                                {"NORMAL", w.Floats(kTriangleNormals, "VEC3")}}}}})}});
    // Accessor 0 is the positions because POSITION is written first in the braces above, and
    // braced lists are evaluated left to right. Putting NORMAL first would patch the normals
    // instead.
    MakeFirstAccessorSparse(w, 2);
    if (!base) w.j["accessors"][0].erase("bufferView");
    content.Write("models/sparse.gltf", w.Text());
    engine->Assets().Clear();
    auto m = Load("models/sparse.gltf");
    ASSERT_TRUE(m);
    // Over zeros, vertices 0 and 1 fall on one point and the triangle has no area. It must still
    // load, but the winding helper would fail on it, so the vertices are compared directly.
    ExpectVec(m->Vertices()[1], base ? Vec3(-1, 0, 0) : Vec3(0, 0, 0), "kept");
    ExpectVec(m->Vertices()[2], {0, 2, 0}, "replaced");
  }
}

TEST_F(GltfTest, MissingNormalsGiveFlatFacesOfTheirOwn) {
  GltfWriter w;
  // A roof of two slopes sharing the ridge vertices: smooth normals would bend across it.
  const std::vector<float> pos = {-1, 0, 0, 0, 1, 0, 1, 0, 0, -1, 0, -2, 0, 1, -2, 1, 0, -2};
  w.Node({{"mesh", w.Mesh({{{"attributes", {{"POSITION", w.Floats(pos, "VEC3")}}},
                            {"indices", w.Indices({0, 1, 4, 0, 4, 3, 1, 2, 5, 1, 5, 4})}}})}});
  content.Write("models/roof.gltf", w.Text());
  auto m = Load("models/roof.gltf");
  ASSERT_TRUE(m);
  // Four triangles of three corners make 12 vertices from the file's 6. A flat normal belongs to
  // one face, so the ridge vertices cannot be shared between the slopes.
  ASSERT_EQ(m->VertexCount(), 12) << "each triangle keeps its own corners";
  ASSERT_EQ(m->Normals().size(), 12u);
  ExpectFrontFacesFollowNormals(*m);
  // Each slope rises 1 over a run of 1, so its unit normal has equal parts sideways and up, the
  // square root of one half each.
  const float s = std::sqrt(0.5f);
  // The file's slope towards its -x rises to +y; our x is mirrored.
  for (int i = 0; i < 6; ++i) ExpectVec(m->Normals()[size_t(i)], {s, s, 0}, "left slope");
  for (int i = 6; i < 12; ++i) ExpectVec(m->Normals()[size_t(i)], {-s, s, 0}, "right slope");
}

TEST_F(GltfTest, NodeTransformsArePlacedDownTheTreeAndMirrorsKeepTheFront) {
  GltfWriter w;
  const int mesh = w.Mesh(
      {{{"attributes",
         {{"POSITION", w.Floats(kTriangle, "VEC3")}, {"NORMAL", w.Floats(kTriangleNormals, "VEC3")}}}}});
  // The sine and cosine of 45 degrees. A quaternion holds half the angle, so (0, h, 0, h) is a
  // turn of 90 degrees about y.
  const float h = std::sqrt(0.5f);
  // Root: translate (1,2,3), a quarter turn about +y, scale 2; child: 1 along z, holding the mesh.
  const int child = w.Node({{"mesh", mesh}, {"translation", {0, 0, 1}}});
  const int root = w.Node(
      {{"children", {child}}, {"translation", {1, 2, 3}}, {"rotation", {0, h, 0, h}}, {"scale", {2, 2, 2}}});
  // A mirrored copy given as a matrix (x scaled by -1, moved 10 up).
  const int mirrored =
      w.Node({{"mesh", mesh}, {"matrix", {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 10, 0, 1}}});
  // Lists the roots alone. The child is reached through its parent; listed here as well it would
  // be visited twice, which the loader refuses.
  w.Scene({root, mirrored});
  content.Write("models/tree.gltf", w.Text());
  auto m = Load("models/tree.gltf");
  ASSERT_TRUE(m);
  // Two nodes show one mesh of three vertices. Each placement gets vertices of its own, since the
  // node's transform is applied to them.
  ASSERT_EQ(m->VertexCount(), 6);
  // (x,y,z) -> child (x,y,z+1) -> scale -> turn (z,y,-x) -> move -> mirror x into ours.
  ExpectVec(m->Vertices()[0], {-3, 2, 3}, "vertex 0");
  // File vertex (1,0,0) becomes (1,0,1) in the child, (2,0,2) scaled, (2,0,-2) turned, (3,2,1)
  // moved and (-3,2,1) mirrored. Scaling after the turn or the move, or leaving out the child's
  // offset, ends elsewhere.
  ExpectVec(m->Vertices()[1], {-3, 2, 1}, "vertex 1");
  ExpectVec(m->Vertices()[2], {-3, 4, 3}, "vertex 2");
  // The file's +z turns to +x and is then mirrored to -x. Its length stays 1 although the node
  // scales by 2.
  ExpectVec(m->Normals()[0], {-1, 0, 0}, "turned normal");
  ExpectVec(m->Vertices()[4], {1, 10, 0}, "mirrored vertex 1");
  ExpectVec(m->Normals()[4], {0, 0, 1}, "a mirror in x leaves a +z normal");
  // Covers both windings. The first node needs the loader's usual corner swap; the second already
  // mirrors x, and two mirrors cancel, so its triangle must keep the file's order.
  ExpectFrontFacesFollowNormals(*m);
}

// ---- files refused ------------------------------------------------------------------------

struct Fault {
  // One way to break a valid triangle file. The edit runs on a complete writer and changes its
  // JSON or its buffer bytes; keys such as uri_override, glb_cut or garbage are no glTF but notes
  // to the loop below, which acts on them when it builds the file.
  const char* name;
  const char* expect;  // part of the message
  std::function<void(GltfWriter&)> edit;
  bool glb = false;
};

TEST_F(GltfTest, BadFilesAreRefusedWithAMessageNamingThem) {
  // A secret beside the content folder that a model must never read.
  TempDir outside;
  // The file really exists, so a loader that followed the absolute path would find something to
  // open.
  outside.Write("secret.bin", std::string(36, 'x'));
  const std::string secretAbs = outside.Path() + "/secret.bin";
  // This one lies inside the content folder but above models/. A model's URIs may not climb out of
  // the model's own folder, even to reach other content.
  content.Write("elsewhere.bin", std::string(36, 'x'));

  auto triangle = [](GltfWriter& w) {
    // The edits count on this order: accessor and buffer view 0 hold the positions, 1 the indices.
    // Adding normals or swapping the two would make many of them break something else than their
    // name says.
    w.Node({{"mesh", w.Mesh({{{"attributes", {{"POSITION", w.Floats(kTriangle, "VEC3")}}},
                              {"indices", w.Indices({0, 1, 2})}}})}});
  };
  // Captures the URI by value, because the returned edit runs in the loop, long after this call's
  // argument is gone.
  auto external = [](const std::string& uri) { return [uri](GltfWriter& w) { w.j["uri_override"] = uri; }; };
  const std::vector<Fault> faults = {
      {"buffer view past its buffer", "runs past the end of buffer",
       [](GltfWriter& w) { w.j["bufferViews"][0]["byteLength"] = 400; }},
      {"accessor past its view", "reads 4 elements", [](GltfWriter& w) { w.j["accessors"][0]["count"] = 4; }},
      {"accessor offset past its view", "of buffer view",
       [](GltfWriter& w) { w.j["accessors"][0]["byteOffset"] = 1 << 20; }},
      {"accessor that does not exist", "accessor 9",
       [](GltfWriter& w) { w.j["meshes"][0]["primitives"][0]["attributes"]["POSITION"] = 9; }},
      {"index out of range", "index 3 at position 2 is out of range",
       [](GltfWriter& w) { w.bin[w.j["bufferViews"][1]["byteOffset"].get<size_t>() + 4] = 3; }},
      {"indices not a multiple of three", "not a multiple of 3",
       [](GltfWriter& w) { w.j["accessors"][1]["count"] = 2; }},
      {"positions as integers", "component type UNSIGNED_SHORT",
       [](GltfWriter& w) { w.j["accessors"][0]["componentType"] = GltfWriter::kUShort; }},
      {"indices as floats", "component type FLOAT",
       [](GltfWriter& w) { w.j["accessors"][1]["componentType"] = GltfWriter::kFloat; }},
      {"positions as a 2D type", "wrong element type",
       [](GltfWriter& w) { w.j["accessors"][0]["type"] = "VEC2"; }},
      {"byte stride shorter than an element", "byte stride",
       [](GltfWriter& w) { w.j["bufferViews"][0]["byteStride"] = 4; }},
      {"NaN position", "not a finite number",
       [](GltfWriter& w) {
         const float nan = std::nanf("");
         // The positions start the buffer, so byte 4 is the y of the first vertex.
         std::memcpy(&w.bin[4], &nan, 4);
       }},
      {"node cycle", "reached twice",
       [](GltfWriter& w) {
         // The node lists itself as its child and is the scene's root, so a walk without a check
         // would never end.
         w.j["nodes"][0]["children"] = {0};
         w.Scene({0});
       }},
      {"node naming a missing mesh", "mesh 4 does not exist",
       [](GltfWriter& w) { w.j["nodes"][0]["mesh"] = 4; }},
      {"missing material", "material 2",
       [](GltfWriter& w) { w.j["meshes"][0]["primitives"][0]["material"] = 2; }},
      {"sparse index out of range", "sparse index 7", [](GltfWriter& w) { MakeFirstAccessorSparse(w, 7); }},
      {"sparse values past their view", "sparse values reads",
       [](GltfWriter& w) {
         MakeFirstAccessorSparse(w, 1);
         // The values' view holds 12 bytes, exactly one element. Starting 4 bytes in leaves 8 for
         // an element that needs 12.
         w.j["accessors"][0]["sparse"]["values"]["byteOffset"] = 4;
       }},
      {"compressed geometry", "needs the extension KHR_draco_mesh_compression",
       [](GltfWriter& w) {
         w.j["extensionsUsed"] = {"KHR_draco_mesh_compression"};
         // Being listed as required is what makes the file unreadable for a loader without the
         // extension; glTF lets a loader ignore one that is merely used.
         w.j["extensionsRequired"] = {"KHR_draco_mesh_compression"};
       }},
      {"no triangles", "no triangles", [](GltfWriter& w) { w.j["nodes"][0].erase("mesh"); }},
      {"image in a view past its buffer", "runs past the end of buffer",
       [](GltfWriter& w) {
         w.j["bufferViews"].push_back({{"buffer", 0}, {"byteOffset", 8}, {"byteLength", 4096}});
         // The view just added is number 2, after the positions and the indices. The material and
         // primitive below use it, so the whole chain from primitive to image is in place.
         w.j["images"] = {{{"bufferView", 2}, {"mimeType", "image/png"}}};
         w.j["textures"] = {{{"source", 0}}};
         w.Material({{"pbrMetallicRoughness", {{"baseColorTexture", {{"index", 0}}}}}});
         w.j["meshes"][0]["primitives"][0]["material"] = 0;
       }},
      {"texture naming a missing image", "names image 3",
       [](GltfWriter& w) {
         w.j["textures"] = {{{"source", 3}}};
         w.Material({{"pbrMetallicRoughness", {{"baseColorTexture", {{"index", 0}}}}}});
         w.j["meshes"][0]["primitives"][0]["material"] = 0;
       }},
      {"image that is not a picture", "image 0",
       [](GltfWriter& w) {
         // No texture or material names this image, and the file is still refused: an image is
         // checked even when nothing draws with it.
         w.j["images"] = {{{"uri", "data:image/png;base64," + Base64("not a png at all")}}};
       }},
      // The image decoder would grow its buffer to the chunk's claimed 2 GB before reading it.
      {"PNG with a chunk longer than the image", "is not an image this game can read",
       [](GltfWriter& w) {
         std::string png("\x89PNG\r\n\x1a\n", 8);
         // The length is passed because the text contains zero bytes; built from the literal alone
         // the string would stop at the first of them.
         png += std::string("\0\0\0\x0dIHDR\0\0\0\x10\0\0\0\x10\x08\x06\0\0\0\x1f\xf3\xff\x61", 25);
         png += std::string("\x7f\xff\xff\xf0IDATxxxx", 12);
         w.j["images"] = {{{"uri", "data:image/png;base64," + Base64(png)}}};
       }},
      {"image in a format glTF does not allow", "is not an image this game can read",
       [](GltfWriter& w) {
         // A complete one-pixel PPM picture. glTF images are PNG or JPEG, so it is refused for its
         // format and not for being damaged.
         w.j["images"] = {{{"uri", "data:image/png;base64," + Base64("P6\n1 1\n255\n\x01\x02\x03")}}};
       }},
      {"truncated data URI buffer", "models/bad.gltf",
       [](GltfWriter& w) { w.j["byteLength_override"] = 48; }},
      {"truncated neighbouring .bin", "models/bad.gltf",
       [&](GltfWriter& w) {
         // Written when the edit runs, from the finished buffer, so the neighbour is a true
         // beginning of the data that stops after 20 bytes.
         content.Write("models/short.bin", w.bin.substr(0, 20));
         w.j["uri_override"] = "short.bin";
       }},
      {"neighbouring .bin missing", "models/bad.gltf", external("nothere.bin")},
      {"URI stepping out of the folder", "'../elsewhere.bin'", external("../elsewhere.bin")},
      {"percent-encoded steps out", "'../elsewhere.bin'", external("%2E%2E/elsewhere.bin")},
      {"absolute URI", secretAbs.c_str(), external(secretAbs)},
      {"network URI", "'http://example.com/x.bin'", external("http://example.com/x.bin")},
      {"file URI", "file:", external("file:///etc/passwd")},
      {"glb with a chunk longer than the file", "models/bad.glb", [](GltfWriter& w) { w.j["glb_cut"] = 30; },
       true},
      // Bytes past the declared length would be read by nobody; an old container is another format.
      {"glb with bytes after its declared length", "header gives a length of",
       [](GltfWriter& w) { w.j["glb_tail"] = 16; }, true},
      {"glb of container version 1", "binary container version 1",
       [](GltfWriter& w) { w.j["glb_version"] = 1; }, true},
      {"not a model at all", "models/bad.gltf", [](GltfWriter& w) { w.j["garbage"] = true; }},
  };
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.name);
    GltfWriter w;
    triangle(w);
    // Runs after the triangle is in place, since the edits index into its accessors, views and
    // nodes.
    f.edit(w);
    const std::string path = f.glb ? "models/bad.glb" : "models/bad.gltf";
    std::string text;
    if (f.glb) {
      const size_t cut = w.j.value("glb_cut", size_t(0));
      const size_t tail = w.j.value("glb_tail", size_t(0));
      const int version = w.j.value("glb_version", 2);
      // The notes are removed before the writer turns its JSON into a file; otherwise they would
      // end up in the model.
      for (const char* key : {"glb_cut", "glb_tail", "glb_version"}) w.j.erase(key);
      text = w.Glb();
      // Cutting and padding happen on the finished bytes, so the header still states the full
      // length and disagrees with the file. With both at 0 the file is left as built.
      text.resize(text.size() - cut);
      text.append(tail, ' ');
      // Byte 4 is the low byte of the version number, right after the four bytes of the glb
      // signature. For the default of 2 this writes what was there.
      text[4] = static_cast<char>(version);
    } else if (w.j.contains("garbage")) {
      text = "{ \"asset\": { \"version\": \"2.0\" }, \"meshes\": [ oops";
    } else {
      const std::string uri = w.j.value("uri_override", "");
      // Without an override this is the buffer's real size. The 48 of the truncated case is more
      // than the triangle's 36 bytes of positions and 6 of indices.
      const size_t length = w.j.value("byteLength_override", w.bin.size());
      w.j.erase("uri_override");
      w.j.erase("byteLength_override");
      // The text is parsed again so that the length is changed after the writer has filled it in.
      json j = json::parse(w.Text(uri));
      j["buffers"][0]["byteLength"] = length;
      text = j.dump();
    }
    content.Write(path, text);
    engine->Assets().Clear();
    // Made anew for each fault, so a message logged for an earlier one cannot satisfy the checks
    // below.
    LogCapture logs;
    EXPECT_FALSE(engine->Assets().Load(path));
    EXPECT_TRUE(logs.Contains(LogLevel::Error, path)) << "the message names the file";
    EXPECT_TRUE(logs.Contains(LogLevel::Error, f.expect)) << "expected '" << f.expect << "'";
    EXPECT_FALSE(engine->Assets().IsLoaded(path + "#material0")) << "nothing of it is registered";
  }
  std::string err;
  // TryLoad hands its message back rather than logging it like Load above, so here the whole text
  // can be compared.
  EXPECT_FALSE(engine->Assets().TryLoad("models/none.glb", err));
  EXPECT_EQ(err, "models/none.glb: file not found");
}

// Damage at random may hit something harmless, so either outcome is accepted: a refusal whose
// message starts with the file's name, or a model that passes its own validation. A crash or a
// read out of bounds is what the test looks for.
TEST_F(GltfTest, EveryCutAndManyDamagedBytesOfAGlbAreRefusedOrLoadedWithoutHarm) {
  GltfWriter w;
  AddQuad(w, true, true);
  const std::string png = QuadrantPng();
  w.j["images"] = {{{"bufferView", w.View(png.data(), png.size())}, {"mimeType", "image/png"}}};
  w.j["textures"] = {{{"source", 0}}};
  w.Material({{"pbrMetallicRoughness", {{"baseColorTexture", {{"index", 0}}}}}});
  w.j["meshes"][0]["primitives"][0]["material"] = 0;
  const std::string glb = w.Glb();
  LogCapture logs;
  auto tryFile = [&](const std::string& bytes) {
    const std::string full = content.Write("models/fuzz.glb", bytes);
    std::string err;
    // Calls the loader directly, past the asset store, so no cached model can answer for the new
    // bytes under the same name.
    auto m = LoadGltfModel(full, "models/fuzz.glb", err);
    if (!m)
      EXPECT_EQ(err.rfind("models/fuzz.glb: ", 0), 0u) << err;
    else
      EXPECT_TRUE(m->Validate());
  };
  // Lengths 0, 3, 6 and so on, starting with an empty file and passing through the header, the
  // JSON and the binary data.
  for (size_t cut = 0; cut < glb.size(); cut += 3) tryFile(glb.substr(0, cut));
  // A fixed seed, so a failure comes back with the same bytes on the next run.
  Random rng(7);
  for (int i = 0; i < 300; ++i) {
    // Each round starts from the intact file with at most three bytes changed. Damage that piled
    // up would soon be refused at the header and not reach the deeper parsing.
    std::string bytes = glb;
    // Relies on Range leaving out its upper end: the position must stay below the size, and 0 to
    // 255 covers a byte.
    for (int k = 0; k < 3; ++k) bytes[size_t(rng.Range(0, int(bytes.size())))] = char(rng.Range(0, 256));
    tryFile(bytes);
  }
}

// ---- in a scene ---------------------------------------------------------------------------

/// Writes the textured quad model and a template that draws it with its own material.
void WriteQuadModelAndTemplate(const TempDir& dir) {
  GltfWriter w;
  const std::string png = QuadrantPng();
  w.j["images"] = {{{"uri", "data:image/png;base64," + Base64(png)}}};
  w.j["textures"] = {{{"source", 0}}};
  // Unlit, so the pixels show the texture's own colours.
  const json mat = {{"pbrMetallicRoughness", {{"baseColorTexture", {{"index", 0}}}}},
                    {"extensions", {{"KHR_materials_unlit", json::object()}}}};
  AddQuad(w, true, true, w.Material(mat));
  dir.Write("models/sign.gltf", w.Text());
  dir.Write("templates/sign.json", R"({ "type": "Template", "root": { "name": "Sign", "components": [
      { "type": "MeshFilter", "Mesh": "models/sign.gltf" },
      { "type": "MeshRenderer", "Materials": ["models/sign.gltf#material0"] } ] } })");
  // The same without materials: the renderer takes the model's own.
  dir.Write("templates/sign_own.json", R"({ "type": "Template", "root": { "name": "Sign", "components": [
      { "type": "MeshFilter", "Mesh": "models/sign.gltf" }, { "type": "MeshRenderer" } ] } })");
}

using GltfRenderTest = WithTempContent<RenderScene>;

TEST_F(GltfRenderTest, TemplateDrawsTheModelWithItsTextureTheRightWayRound) {
  // Both templates name the model and its material by path, so all three files have to be written
  // before the first template is loaded.
  WriteQuadModelAndTemplate(content);
  RenderSystem& rs = AddRenderer(true);
  if (!rs.HasWindow()) GTEST_SKIP() << "no GL context here";
  // In front of the model (its +z), looking back at it.
  Camera* cam = AddCamera({0, 0, 3}, {0, 180, 0});
  cam->clearFlags = CameraClear::SolidColor;
  cam->backgroundColor = Color::Black();
  for (const char* path : {"templates/sign.json", "templates/sign_own.json"}) {
    SCOPED_TRACE(path);
    auto tmpl = engine->Assets().Load<Template>(path);
    ASSERT_TRUE(tmpl);
    Object* sign = Instantiate(*tmpl);
    ASSERT_TRUE(sign);
    auto model = std::dynamic_pointer_cast<GltfModel>(sign->GetComponent<MeshFilter>()->SharedMesh());
    ASSERT_TRUE(model);
    const Pixels px = Frame(rs);
    const auto& mats = sign->GetComponent<MeshRenderer>()->SharedMaterials();
    ASSERT_EQ(mats.size(), 1u);
    // Holds for both templates: naming the material and leaving it out end at the same shared
    // object, not at a copy.
    EXPECT_EQ(mats[0], model->Materials()[0]);
    struct Quadrant {
      const char* name;
      Vec3 fileCentre;  // in the file's space
      int r, g, b;
    } quadrants[] = {{"top left", {-0.5f, 0.5f, 0}, 1, 0, 0},
                     {"top right", {0.5f, 0.5f, 0}, 0, 1, 0},
                     {"bottom left", {-0.5f, -0.5f, 0}, 0, 0, 1},
                     {"bottom right", {0.5f, -0.5f, 0}, 1, 1, 1}};
    for (const Quadrant& q : quadrants) {
      // From the file's space to ours: x changes sign, the rest stays. The file's top left (-0.5,
      // 0.5) is at x = +0.5 here, and the camera, turned by 180 degrees, sees +x on its left.
      const Vec3 world(-q.fileCentre.x, q.fileCentre.y, q.fileCentre.z);
      const Vec3 s = cam->WorldToScreenPoint(world);
      if (std::string(q.name) == "top left") {
        EXPECT_LT(s.x, 80) << "the viewer sees the file's -x on the left";
      }
      // Each sample is the middle of a quarter of the quad, which is also the centre of a texel:
      // 0.5 in from the edge of a quad 2 wide is u = 0.25, the centre of the first of two texels.
      // Filtering therefore mixes in no neighbour.
      const uint8_t* p = px.At(int(s.x), int(s.y));
      const int want[3] = {q.r, q.g, q.b};
      for (int c = 0; c < 3; ++c) {
        if (want[c])
          EXPECT_GT(p[c], 200) << q.name << " channel " << c;
        else
          EXPECT_LT(p[c], 60) << q.name << " channel " << c;
      }
    }
    // Takes the sign away before the next round; otherwise both would stand in the same place and
    // the second template's picture could not be told from the first's.
    engine->DestroyImmediate(*sign);
  }
}

using GltfContentTest = EngineTest;

// Uses the game's own content, not files written by the test, so it depends on the kiosk's
// template and model: changing the parts, the roof colour or the height of the model means
// changing the numbers here.
TEST_F(GltfContentTest, ShippedSampleModelIsDrawnByItsPropTemplate) {
  auto tmpl = engine->Assets().Load<Template>("templates/props/kiosk.json");
  ASSERT_TRUE(tmpl);
  Object* kiosk = Instantiate(*tmpl);
  ASSERT_TRUE(kiosk);
  auto model = std::dynamic_pointer_cast<GltfModel>(kiosk->GetComponent<MeshFilter>()->SharedMesh());
  ASSERT_TRUE(model);
  ASSERT_EQ(model->SubMeshCount(), 2) << "planks and roof";
  const auto& mats = kiosk->GetComponent<MeshRenderer>()->SharedMaterials();
  ASSERT_EQ(mats.size(), 2u);
  EXPECT_EQ(mats[0], model->Materials()[0]);
  ASSERT_TRUE(mats[0]->mainTexture);
  EXPECT_GT(mats[1]->color.r, 0.7f) << "a red roof";
  ExpectFrontFacesFollowNormals(*model);
  // Standing on its base, 2 m of booth under a roof.
  EXPECT_NEAR(model->GetBounds().Min().y, 0.0f, kEps);
  EXPECT_NEAR(model->GetBounds().Max().y, 2.9f, 1e-3f);
}

/// A box-like body of four subdivided sides (2 x 1 x 2 m, centred), written as a glb without
/// normals (flat faces) and loaded back.
std::shared_ptr<GltfModel> BoxBodyModel(const TempDir& dir) {
  GltfWriter w;
  std::vector<float> pos;
  std::vector<uint16_t> idx;
  // Eight steps a side give 9 * 9 = 81 vertices, 324 for the four sides, well within 16-bit
  // indices. The subdivision gives a dent vertices to move in the middle of a side.
  const int n = 8;
  for (int side = 0; side < 4; ++side) {
    // The number of vertices written before this side: 0, 81, 162 and 243. Sides share none, so
    // the corners stay sharp.
    const uint16_t base = uint16_t(pos.size() / 3);
    for (int i = 0; i <= n; ++i)
      for (int j = 0; j <= n; ++j) {
        const float a = -1 + 2.0f * i / n, y = -0.5f + 1.0f * j / n;
        // Sides facing the file's +z, +x, -z, -x, each wound counter-clockwise from outside.
        const float p[4][3] = {{a, y, 1}, {1, y, -a}, {-a, y, -1}, {-1, y, a}};
        pos.insert(pos.end(), {p[side][0], p[side][1], p[side][2]});
      }
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        // Vertices run up a column first, so the next one up is v + 1 and the next column v + 9.
        // The first cell gives the triangles 0 9 10 and 0 10 1, counter-clockwise from outside.
        const uint16_t v = uint16_t(base + i * (n + 1) + j), right = uint16_t(v + n + 1);
        idx.insert(idx.end(), {v, right, uint16_t(right + 1), v, uint16_t(right + 1), uint16_t(v + 1)});
      }
  }
  w.Node({{"mesh",
           w.Mesh({{{"attributes", {{"POSITION", w.Floats(pos, "VEC3")}}}, {"indices", w.Indices(idx)}}})}});
  std::string err;
  std::shared_ptr<GltfModel> model = LoadGltfModel(dir.Write("body.glb", w.Glb()), "body.glb", err);
  EXPECT_TRUE(model) << err;
  return model;
}

using GltfDentTest = VehicleDamageTest;

TEST_F(GltfDentTest, ModelAsVehicleBodyDentsWhereItIsHit) {
  TempDir dir;
  std::shared_ptr<GltfModel> model = BoxBodyModel(dir);
  ASSERT_TRUE(model);
  ExpectFrontFacesFollowNormals(*model);
  for (const Vec3& v : model->Normals()) {
    // Flat sides face outwards from the centre.
    EXPECT_NEAR(std::max(std::fabs(v.x), std::fabs(v.z)), 1.0f, kEps);
  }

  TestVehicle car = MakeVehicle();
  Object* body = AddMeshObject(car.root, "Body", model);
  RunUntil(0.2f);
  ASSERT_EQ(car.damage->DamageableMeshes().size(), 1u);
  // A copy, not a reference: the last check compares the model with its state before the hit, and
  // a reference would compare it with itself.
  const std::vector<Vec3> before = model->Vertices();
  // Straight into the file's +z side, which is our +z side too.
  const Vec3 hit(0, 0, 1);
  car.damage->SetDamage({hit, Vec3(0, 0, -60), Vec3(0, 0, -1), 1.0f});
  // The dent is looked for after this call, which follows SetDamage; the order of the two matters
  // to the checks below.
  car.damage->FinalizeDamage();
  auto* filter = body->GetComponent<MeshFilter>();
  // The filter draws the shared model until it is changed, so a copy of its own is the sign that
  // the damage reached this mesh.
  ASSERT_TRUE(filter->HasOwnCopy()) << "the hit dented the body";
  const std::vector<Vec3>& after = filter->SharedMesh()->Vertices();
  ASSERT_EQ(after.size(), before.size());
  float deepest = 0;
  for (size_t i = 0; i < after.size(); ++i) {
    const float moved = before[i].z - after[i].z;
    // A squared distance, so 4 means 2 m. The back corner (1, 0.5, -1) is at 1 + 0.25 + 4 = 5.25
    // and must not move at all; the middle of the back, at exactly 4, is not tested.
    if ((before[i] - hit).SqrMagnitude() > 4.0f) {
      EXPECT_EQ(after[i], before[i]) << "vertex " << i << " far from the hit";
    }
    deepest = std::max(deepest, moved);
  }
  EXPECT_GT(deepest, 0.01f) << "the front was pushed in";
  EXPECT_EQ(model->Vertices(), before) << "the loaded model itself is never changed";
}

TEST_F(GltfDentTest, CarWithAModelBodyDrivenIntoAWallHasItsFrontPushedIn) {
  TempDir dir;
  std::shared_ptr<GltfModel> model = BoxBodyModel(dir);
  ASSERT_TRUE(model);
  TestVehicle car = MakeVehicle();
  Object* body = AddMeshObject(car.root, "Body", model);
  body->AddComponent<MeshCollider>()->SetConvex(true);
  Object* wall = CreateObject("Wall");
  wall->transform().SetPosition({0, 0, 3});
  // Centred at z = 3 and 1 m thick, so the face the car meets is at z = 2.5, while the body's own
  // front is 1 m ahead of its centre.
  wall->AddComponent<BoxCollider>()->SetSize({10, 4, 1});
  RunUntil(0.2f);
  car.body->SetVelocity({0, 0, 15});
  auto* filter = body->GetComponent<MeshFilter>();
  // Stops at the first frame with a dent, so the shape is judged on the first impact and not on
  // what follows. The limit of 25 frames turns a missed crash into a failure below instead of an
  // endless loop.
  for (int i = 0; i < 25 && !filter->HasOwnCopy(); ++i) Frames(1);
  ASSERT_TRUE(filter->HasOwnCopy()) << "the crash dented the body";
  const std::vector<Vec3>& before = model->Vertices();
  const std::vector<Vec3>& after = filter->SharedMesh()->Vertices();
  float front = 0, back = 0;
  for (size_t i = 0; i < before.size(); ++i) {
    // Picks the vertices on the front face at z = 1, including the front edges of the two long
    // sides. The sign counts: a vertex pushed outwards leaves the maximum at 0.
    if (before[i].z > 0.99f) front = std::max(front, before[i].z - after[i].z);
    // Here movement in either direction counts, because the back should hardly move at all.
    if (before[i].z < -0.99f) back = std::max(back, std::fabs(before[i].z - after[i].z));
  }
  EXPECT_GT(front, 0.01f) << "the side that hit the wall is pushed in";
  // Measured against the front's own dent, so the check does not depend on how hard the crash
  // turns out.
  EXPECT_LT(back, front * 0.25f) << "the far side stays (nearly) where it was";
}

}  // namespace
}  // namespace wf::test
