// ".x" mesh files: the data comes out as the file has it (left-handed, v
// down, the file's winding), in text, binary and compressed files; rendering
// order and state restoration; the named texture registry.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gfx/device_record.h"
#include "gfx/mesh.h"
#include "gfx/mesh_registry.h"

namespace {

// Builds small mesh files in a temporary folder, loads them through MeshFile and compares frames,
// vertices, indices and materials with values worked out by hand. Render tests draw into a
// RecordingDevice and read back its log of draws and its state afterwards. The text below is the
// reference input: the binary test has its own triangle, while the compressed files must give the
// same vertices as this text. TextureRegistry is global, so the fixture empties it after each
// test.
const char* kTextX = R"(xof 0303txt 0032

Material RedMat {
  1.000000;0.000000;0.000000;0.500000;;
  12.000000;
  0.100000;0.200000;0.300000;;
  0.010000;0.020000;0.030000;;
  TextureFilename {
    "textures\\Stone.BMP";
  }
}

Frame Root {
  FrameTransformMatrix {
    1.0,0.0,0.0,0.0,
    0.0,1.0,0.0,0.0,
    0.0,0.0,1.0,0.0,
    1.0,2.0,3.0,1.0;;
  }
  Frame meshname {
    FrameTransformMatrix {
      0.0,1.0,0.0,0.0,
      -1.0,0.0,0.0,0.0,
      0.0,0.0,1.0,0.0,
      0.0,0.0,5.0,1.0;;
    }
    Mesh quad {
      5;
      0.0;0.0;0.0;,
      1.0;0.0;0.0;,
      1.0;1.0;0.0;,
      0.0;1.0;0.5;,
      2.0;2.0;2.0;;
      2;
      4;0,3,2,1;,
      3;1,2,4;;
      MeshNormals {
        2;
        0.0;0.0;-1.0;,
        0.0;1.0;0.0;;
        2;
        4;0,0,0,0;,
        3;1,1,1;;
      }
      MeshTextureCoords {
        5;
        0.0;0.0;,
        1.0;0.0;,
        1.0;1.0;,
        0.0;0.25;,
        0.5;0.75;;
      }
      MeshMaterialList {
        2;
        2;
        0,
        1;;
        {RedMat}
        Material {
          0.0;1.0;0.0;1.0;;
          0.0;
          0.0;0.0;0.0;;
          0.0;0.0;0.0;;
        }
      }
    }
  }
}
)";

// Appends values to a byte vector, low byte first. Each call returns the object, so a file can be
// written as one chain in the order its bytes appear.
struct Bytes {
    std::vector<uint8_t> b;
    Bytes& raw(const std::string& s) { b.insert(b.end(), s.begin(), s.end()); return *this; }
    // Only the low 16 bits are kept, which lets u32 pass the whole value for its low half and the
    // shifted value for its high half.
    Bytes& u16(uint32_t v) { b.push_back(uint8_t(v)); b.push_back(uint8_t(v >> 8)); return *this; }
    Bytes& u32(uint32_t v) { return u16(v).u16(v >> 16); }
    // Copies the bit pattern of the float; a cast to an integer would convert the value instead.
    Bytes& f32(float f) { uint32_t v; std::memcpy(&v, &f, 4); return u32(v); }
    // binary .x tokens
    Bytes& name(const std::string& s) { return u16(1).u32(uint32_t(s.size())).raw(s); }
    // A token without data. The files built here use 10 where text has an opening brace and 11
    // where it has a closing one.
    Bytes& tok(uint32_t t) { return u16(t); }
    // A list is its token, the number of entries, then the entries with no separators, so
    // ints({3}) writes 6, 1, 3.
    Bytes& ints(std::initializer_list<uint32_t> l) { u16(6).u32(uint32_t(l.size())); for (uint32_t v : l) u32(v); return *this; }
    Bytes& floats(std::initializer_list<float> l) { u16(7).u32(uint32_t(l.size())); for (float v : l) f32(v); return *this; }
};

class MeshTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running at the same time out of each other's files.
        dir_ = std::filesystem::temp_directory_path() / ("qv_mesh_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        // The registry outlives the test and its devices, so textures and names left here would be
        // seen by the next test. Destroying a name that this test never created only returns a
        // failure, which is ignored.
        TextureRegistry::InvalidateAll();
        for (const char* n : {"stone.bmp", "a.bmp", "A.tga"}) TextureRegistry::Destroy(n);
        TextureRegistry::SetSearchPath("");
        std::filesystem::remove_all(dir_);
    }
    std::string Write(const std::string& name, const std::vector<uint8_t>& b) {
        std::string p = (dir_ / name).string();
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a caller can load it.
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
        return p;
    }
    std::string WriteText(const std::string& name, const std::string& s) {
        return Write(name, std::vector<uint8_t>(s.begin(), s.end()));
    }
    // Writes an uncompressed 24-bit bitmap filled with one grey, enough for tests that look only
    // at size and identity.
    std::string WriteBmp(const std::string& name, int w, int h) {
        Bytes b;
        // Bitmap rows are padded to a multiple of 4 bytes: a width of 2 gives 6 bytes rounded up
        // to 8, a width of 4 gives exactly 12.
        int stride = (w * 3 + 3) & ~3;
        // Pixels start at 54, after a 14-byte file header and a 40-byte info header; a 2 by 2
        // image takes 54 + 16 = 70 bytes.
        b.raw("BM").u32(54 + stride * h).u32(0).u32(54);
        b.u32(40).u32(w).u32(h).u16(1).u16(24).u32(0).u32(0).u32(0).u32(0).u32(0).u32(0);
        b.b.resize(54 + stride * h, 0x7F);
        return Write(name, b.b);
    }
    std::filesystem::path dir_;
};

void ExpectVertex(const MeshVertex& v, float x, float y, float z, float nx, float ny, float nz, float u, float vv) {
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
    EXPECT_NEAR(v.nx, nx, 1e-6f);
    EXPECT_NEAR(v.ny, ny, 1e-6f);
    EXPECT_NEAR(v.nz, nz, 1e-6f);
    EXPECT_NEAR(v.u, u, 1e-6f);
    EXPECT_NEAR(v.v, vv, 1e-6f);
}

TEST_F(MeshTest, TextFileComesOutAsWrittenInLeftHandedSpace) {
    MeshFile mesh;
    ASSERT_EQ(mesh.Load(WriteText("a.x", kTextX).c_str()), kOk);
    MeshFrame* root = mesh.FindFrame("Root");
    ASSERT_NE(root, nullptr);
    EXPECT_FLOAT_EQ(root->transform.m[3][0], 1);
    EXPECT_FLOAT_EQ(root->transform.m[3][1], 2);
    EXPECT_FLOAT_EQ(root->transform.m[3][2], 3);
    MeshFrame* f = mesh.FindFrame("meshname");
    ASSERT_NE(f, nullptr);
    const float want[4][4] = {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 5, 1}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(f->transform.m[r][c], want[r][c]) << r << "," << c;
    EXPECT_EQ(mesh.FindFrame("nothing"), nullptr);

    ASSERT_EQ(f->meshes.size(), 1u);
    const MeshPart& p = f->meshes[0];
    uint32_t n = 0;
    MeshVertex* v = mesh.FrameVertices("meshname", &n);
    // The pointer is the mesh's own storage and not a copy, which the render tests rely on when
    // they edit vertices in place.
    ASSERT_EQ(v, p.vertices.data());
    // The file's five vertices in its order, then copies of 1 and 2 for the
    // triangle that gives them another normal.
    ASSERT_EQ(n, 7u);
    ExpectVertex(v[0], 0, 0, 0, 0, 0, -1, 0, 0);
    ExpectVertex(v[1], 1, 0, 0, 0, 0, -1, 1, 0);
    ExpectVertex(v[2], 1, 1, 0, 0, 0, -1, 1, 1);
    ExpectVertex(v[3], 0, 1, 0.5f, 0, 0, -1, 0, 0.25f);
    ExpectVertex(v[4], 2, 2, 2, 0, 1, 0, 0.5f, 0.75f);
    ExpectVertex(v[5], 1, 0, 0, 0, 1, 0, 1, 0);
    ExpectVertex(v[6], 1, 1, 0, 0, 1, 0, 1, 1);
    // Winding as written: the quad 0,3,2,1 fanned from its first corner.
    EXPECT_EQ(p.indices, (std::vector<uint16_t>{0, 3, 2, 0, 2, 1, 5, 6, 4}));
    uint32_t ni = 0;
    EXPECT_EQ(mesh.FrameIndices("meshname", &ni), p.indices.data());
    // The quad gives two triangles and the second face one, so 3 * 3 indices.
    EXPECT_EQ(ni, 9u);

    // Materials: diffuse with alpha, ambient = diffuse, specular and power, emissive, texture file name.
    ASSERT_EQ(p.faceMaterial, (std::vector<uint32_t>{0, 0, 1}));
    // Material numbers are held per triangle, not per face of the file: the quad's 0 appears twice
    // after fanning, followed by the single 1.
    ASSERT_EQ(p.materials.size(), 2u);
    const Material& red = p.materials[0].material;
    EXPECT_FLOAT_EQ(red.diffuse.r, 1);
    EXPECT_FLOAT_EQ(red.diffuse.a, 0.5f);
    EXPECT_FLOAT_EQ(red.ambient.a, 0.5f);
    EXPECT_FLOAT_EQ(red.power, 12);
    EXPECT_FLOAT_EQ(red.specular.g, 0.2f);
    EXPECT_FLOAT_EQ(red.emissive.b, 0.03f);
    // The folder is dropped and the letter case kept, so any lookup by this name has to ignore
    // case.
    EXPECT_EQ(p.materials[0].textureFile, "Stone.BMP");
    EXPECT_FLOAT_EQ(p.materials[1].material.diffuse.g, 1);
    EXPECT_EQ(p.materials[1].textureFile, "");
}

TEST_F(MeshTest, BinaryAndCompressedFilesLoadTheSame) {
    // Binary: a frame with a transform and a triangle without normals.
    Bytes b;
    b.raw("xof 0303bin 0032");
    b.name("Frame").name("meshname").tok(10);
    b.name("FrameTransformMatrix").tok(10).floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1}).tok(11);
    // The integer lists carry counts as well as indices: 3 vertices, nine floats for them, then 1
    // face with 3 corners 0, 1, 2.
    b.name("Mesh").tok(10).ints({3}).floats({0, 0, 0, 0, 1, 0, 1, 0, 0.25f}).ints({1, 3, 0, 1, 2});
    b.name("MeshTextureCoords").tok(10).ints({3}).floats({0, 0, 0, 1, 1, 0.5f}).tok(11);
    // Closes the mesh, then the frame.
    b.tok(11).tok(11);
    MeshFile bin;
    ASSERT_EQ(bin.Load(Write("b.x", b.b).c_str()), kOk);
    MeshFrame* f = bin.FindFrame("meshname");
    ASSERT_NE(f, nullptr);
    EXPECT_FLOAT_EQ(f->transform.m[3][2], 6);
    uint32_t n = 0;
    MeshVertex* v = bin.FrameVertices("meshname", &n);
    ASSERT_EQ(n, 3u);
    // No normals in the file: the face normal on the clockwise (front) side.
    float len = std::sqrt(0.25f * 0.25f + 1);
    // The edges from corner 0 are (0,1,0) and (1,0,0.25); their cross product is (0.25,0,-1),
    // which is divided by its length.
    ExpectVertex(v[0], 0, 0, 0, 0.25f / len, 0, -1 / len, 0, 0);
    ExpectVertex(v[2], 1, 0, 0.25f, 0.25f / len, 0, -1 / len, 1, 0.5f);
    EXPECT_EQ(f->meshes[0].indices, (std::vector<uint16_t>{0, 1, 2}));
    // No material: white.
    EXPECT_FLOAT_EQ(f->meshes[0].materials[0].material.diffuse.g, 1);

    // Compressed text: the same file in MSZIP blocks (stored deflate blocks).
    std::string text = kTextX;
    // The 16-byte signature is never compressed, so it is cut off here and replaced by the tzip
    // one.
    std::string body = text.substr(16);
    Bytes z;
    // The size field counts the whole unpacked file including those 16 bytes, hence text.size()
    // and not body.size().
    z.raw("xof 0303tzip0032").u32(uint32_t(text.size()));
    for (size_t i = 0; i < body.size(); i += 1000) {
        std::string chunk = body.substr(i, 1000);
        // Each block states its unpacked size, then its packed size: 1000 bytes of text become
        // 1007, with 2 for the CK mark and 5 for the stored block header.
        z.u16(uint32_t(chunk.size())).u16(uint32_t(chunk.size() + 5 + 2)).raw("CK");
        z.b.push_back(1);  // final stored block
        // A stored deflate block gives its length and then the complement of that length, so 1000
        // is followed by 0xFC17.
        z.u16(uint32_t(chunk.size())).u16(uint32_t(~chunk.size() & 0xFFFF)).raw(chunk);
    }
    MeshFile zip, txt;
    ASSERT_EQ(zip.Load(Write("z.x", z.b).c_str()), kOk);
    ASSERT_EQ(txt.Load(WriteText("t.x", text).c_str()), kOk);
    uint32_t nz = 0, nt = 0;
    MeshVertex* vz = zip.FrameVertices("meshname", &nz);
    MeshVertex* vt = txt.FrameVertices("meshname", &nt);
    ASSERT_EQ(nz, nt);
    // The same text parsed twice must give the same bits, so no tolerance is needed.
    EXPECT_EQ(std::memcmp(vz, vt, nz * sizeof(MeshVertex)), 0);

    // Real deflate (fixed and dynamic Huffman codes) in three MSZIP blocks,
    // each continuing the history of the one before: made from the same text
    // with zlib.
    MeshFile real;
    ASSERT_EQ(real.Load(QV_FIXTURES "/gfx/mesh_compressed.x"), kOk);
    uint32_t nr = 0;
    MeshVertex* vr = real.FrameVertices("meshname", &nr);
    ASSERT_EQ(nr, nt);
    EXPECT_EQ(std::memcmp(vr, vt, nr * sizeof(MeshVertex)), 0);
    EXPECT_EQ(real.FindFrame("meshname")->meshes[0].materials[0].textureFile, "Stone.BMP");
    // a corrupted stream fails
    std::vector<uint8_t> bad;
    std::ifstream in(QV_FIXTURES "/gfx/mesh_compressed.x", std::ios::binary);
    bad.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Starting at byte 40 leaves the signature whole, so the file is still taken as compressed and
    // the failure has to come from the damaged data.
    for (size_t i = 40; i < bad.size(); i += 7) bad[i] ^= 0x5A;
    MeshFile broken;
    EXPECT_TRUE(Failed(broken.Load(Write("broken.x", bad).c_str())));
}

// One object takes a missing file, a file cut inside a vertex, one without a signature and an
// empty one. After these failures it must still answer queries and refuse to render.
TEST_F(MeshTest, LoadFailures) {
    MeshFile m;
    EXPECT_TRUE(Failed(m.Load((dir_ / "missing.x").string().c_str())));
    EXPECT_TRUE(Failed(m.Load(WriteText("bad.x", "xof 0303txt 0032\nFrame { Mesh { 3; 0;0;").c_str())));
    EXPECT_TRUE(Failed(m.Load(WriteText("junk.x", "hello").c_str())));
    EXPECT_TRUE(Failed(m.Load(WriteText("empty.x", "").c_str())));
    // The count pointer may be null.
    EXPECT_EQ(m.FrameVertices("meshname", nullptr), nullptr);
    RecordingDevice d;
    EXPECT_TRUE(Failed(m.Render(&d)));
    EXPECT_TRUE(d.draws.empty());
}

// Cuts the text and the compressed file at every fifth byte, starting with an empty file. A cut
// file may load or fail; the rule is that a mesh reported as loaded can also be rendered.
TEST_F(MeshTest, TruncatedFilesFailWithoutHarm) {
    std::string text = kTextX;
    std::vector<uint8_t> zip;
    std::ifstream in(QV_FIXTURES "/gfx/mesh_compressed.x", std::ios::binary);
    zip.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    for (const std::vector<uint8_t>& whole : {std::vector<uint8_t>(text.begin(), text.end()), zip}) {
        for (size_t n = 0; n < whole.size(); n += 5) {
            std::vector<uint8_t> part(whole.begin(), whole.begin() + n);
            MeshFile m;
            HResult r = m.Load(Write("cut.x", part).c_str());
            if (Succeeded(r)) {
                RecordingDevice d;
                EXPECT_EQ(m.Render(&d), kOk) << n;  // whatever loaded draws
            }
        }
    }
}

TEST_F(MeshTest, RenderDrawsOpaqueThenTranslucentAndRestoresState) {
    TextureRegistry::SetSearchPath((dir_.string() + "/").c_str());
    // The name on disk is lower case while the material says Stone.BMP, so the match below has to
    // ignore case.
    WriteBmp("stone.bmp", 4, 2);
    RecordingDevice d;
    // Create only registers the name; the device texture exists after Restore, and Find returns
    // null until then.
    ASSERT_EQ(TextureRegistry::Create("stone.bmp", 0, true), kOk);
    ASSERT_EQ(TextureRegistry::Restore("stone.bmp", &d), kOk);
    Texture* stone = TextureRegistry::Find("stone.bmp");
    ASSERT_NE(stone, nullptr);

    MeshFile mesh;
    ASSERT_EQ(mesh.Load(WriteText("a.x", kTextX).c_str()), kOk);
    // The texture, transform, material and blend factors set from here on differ from what the
    // mesh uses, so a value that Render failed to put back would show.
    Texture* before = d.MakeTexture(8, 8, "before");
    Matrix w = MatrixTranslation(0, 0, 10);
    Material mat;
    mat.diffuse = {0.1f, 0.2f, 0.3f, 1};
    d.SetTransform(TransformState::World, w);
    d.SetMaterial(mat);
    d.SetTexture(0, before);
    d.SetRenderState(RenderState::SrcBlend, Blend::One);
    d.SetRenderState(RenderState::DestBlend, Blend::InvSrcColor);
    d.ClearLog();

    ASSERT_EQ(mesh.Render(&d), kOk);
    // One draw for each material. The translucent material comes first in the file, so this order
    // shows that the passes are sorted by alpha.
    ASSERT_EQ(d.draws.size(), 2u);
    const RecordedDraw& opaque = d.draws[0];
    const RecordedDraw& glass = d.draws[1];
    EXPECT_EQ(opaque.indices.size(), 3u);  // the green triangle
    EXPECT_FLOAT_EQ(opaque.material.diffuse.g, 1);
    EXPECT_EQ(opaque.State(RenderState::AlphaBlendEnable), 0u);
    EXPECT_EQ(opaque.texture, before);  // no texture of its own: stage 0 untouched
    EXPECT_EQ(glass.indices.size(), 6u);
    EXPECT_EQ(glass.texture, stone);    // found by file name, any case and folder
    EXPECT_EQ(glass.State(RenderState::AlphaBlendEnable), 1u);
    EXPECT_EQ(glass.State(RenderState::SrcBlend), Blend::SrcAlpha);
    EXPECT_EQ(glass.State(RenderState::DestBlend), Blend::InvSrcAlpha);
    // world = frame * parent frame * device world
    Matrix expect = MatrixMultiply(MatrixMultiply(mesh.FindFrame("meshname")->transform, mesh.FindFrame("Root")->transform), w);
    // The translations add up to (0,0,5) + (1,2,3) + (0,0,10) = (1,2,18); the parent and device
    // matrices have no rotation, so the quarter turn of the mesh frame stays as it is.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(opaque.world.m[r][c], expect.m[r][c]);
    // restored
    EXPECT_FLOAT_EQ(d.Transform(TransformState::World).m[3][2], 10);
    Material now;
    d.GetMaterial(&now);
    EXPECT_FLOAT_EQ(now.diffuse.b, 0.3f);
    EXPECT_EQ(d.GetTexture(0), before);
    EXPECT_EQ(d.State(RenderState::AlphaBlendEnable), 0u);
    EXPECT_EQ(d.State(RenderState::SrcBlend), Blend::One);
    EXPECT_EQ(d.State(RenderState::DestBlend), Blend::InvSrcColor);

    // Vertices written in place are what the next render draws.
    uint32_t n = 0;
    MeshVertex* v = mesh.FrameVertices("meshname", &n);
    // Vertex 4 is used only by the green triangle, which is the first draw.
    v[4].x = 42;
    d.ClearLog();
    ASSERT_EQ(mesh.Render(&d), kOk);
    EXPECT_FLOAT_EQ(d.draws[0].Vertices<MeshVertex>()[4].x, 42);
}

// A mesh of 116,397 vertices (as large as a published DirectX sample) is
// what the file holds, not a refusal: it keeps its whole vertex array and is
// drawn in pieces of at most 65,536 vertices, every triangle once, in the
// file's order, with its material's pass (opaque first, then translucent).
TEST_F(MeshTest, MeshesBeyondSixteenBitIndicesLoadAndDrawInPieces) {
    // There are 116,395 faces. Integer division makes kHalf 29,098 * 3 = 87,294, so about three
    // quarters are opaque, not half.
    constexpr uint32_t kVertices = 116397, kFaces = kVertices - 2, kHalf = kFaces / 4 * 3;  // opaque ones
    std::string x = "xof 0303txt 0032\nFrame big {\nMesh m {\n" + std::to_string(kVertices) + ";\n";
    // x and y together are unique to each vertex (i = 1234 gives 234 and 2), so a position
    // identifies its vertex even after a piece has renumbered it.
    for (uint32_t i = 0; i < kVertices; ++i)
        x += std::to_string(i % 500) + ";" + std::to_string(i / 500) + ";" + std::to_string(i % 7) +
             (i + 1 < kVertices ? ";,\n" : ";;\n");
    x += std::to_string(kFaces) + ";\n";
    // a strip of triangles, every other one turned, from both ends of the array
    for (uint32_t f = 0; f < kFaces; ++f) {
        // Even faces climb from the start and odd ones come down from the end: 0,1,2, then
        // 116396,0,1, then 1,2,3. The modulo wraps the last corners to the start. Neighbouring
        // triangles thus use distant vertices, and a piece cannot be one contiguous run of the
        // array.
        const uint32_t a = f % 2 ? kVertices - 1 - f / 2 : f / 2, b = (a + 1) % kVertices, c = (a + 2) % kVertices;
        x += "3;" + std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c) +
             (f + 1 < kFaces ? ";,\n" : ";;\n");
    }
    x += "MeshMaterialList { 2; " + std::to_string(kFaces) + "; ";
    // Faces below kHalf take the first material with alpha 1, the rest the second with alpha 0.5.
    for (uint32_t f = 0; f < kFaces; ++f) x += (f < kHalf ? "0" : "1") + std::string(f + 1 < kFaces ? "," : ";;");
    x += "\nMaterial { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; }\nMaterial { 0;0;1;0.5;; 0; 0;0;0;; 0;0;0;; }\n}\n}\n}\n";

    MeshFile mesh;
    ASSERT_EQ(mesh.Load(WriteText("big.x", x).c_str()), kOk);
    uint32_t count = 0;
    MeshVertex* vertices = mesh.FrameVertices("big", &count);
    ASSERT_EQ(count, kVertices);
    // A 16-bit index reaches 65,535 at most, so the call returns null and also resets count, which
    // still held the vertex count.
    EXPECT_EQ(mesh.FrameIndices("big", &count), nullptr);  // no 16-bit list reaches them
    EXPECT_EQ(count, 0u);
    const MeshPart& part = mesh.FindFrame("big")->meshes[0];
    ASSERT_EQ(part.wideIndices.size(), kFaces * 3u);

    RecordingDevice d;
    ASSERT_EQ(mesh.Render(&d), kOk);
    // The opaque faces touch about 87,300 different vertices, more than one piece may hold, so
    // they need two draws or more; the translucent ones add at least one.
    ASSERT_GE(d.draws.size(), 3u);
    // the drawn triangles, as positions, against the file's in its order
    std::vector<std::array<float, 9>> drawn[2], wanted[2];
    for (uint32_t f = 0; f < kFaces; ++f) {
        std::array<float, 9> t;
        for (int k = 0; k < 3; ++k) {
            const MeshVertex& v = vertices[part.wideIndices[3 * f + k]];
            t[3 * k] = v.x, t[3 * k + 1] = v.y, t[3 * k + 2] = v.z;
        }
        wanted[f < kHalf ? 0 : 1].push_back(t);
    }
    bool translucentSeen = false;
    for (const RecordedDraw& draw : d.draws) {
        EXPECT_LE(draw.VertexCount(), 65536u);
        const bool translucent = draw.material.diffuse.a < 1.0f;
        if (!translucent) {
            EXPECT_FALSE(translucentSeen) << "opaque pieces come first";
        }
        // Stays set once a translucent piece has been seen, so an opaque piece anywhere later
        // fails the check above.
        translucentSeen = translucentSeen || translucent;
        EXPECT_EQ(draw.State(RenderState::AlphaBlendEnable), translucent ? 1u : 0u);
        const MeshVertex* v = draw.Vertices<MeshVertex>();
        for (size_t i = 0; i + 2 < draw.indices.size(); i += 3) {
            std::array<float, 9> t;
            for (int k = 0; k < 3; ++k) {
                // Stops the test before an index beyond this piece's own vertices is used to read
                // from them.
                ASSERT_LT(draw.indices[i + k], draw.VertexCount());
                const MeshVertex& p = v[draw.indices[i + k]];
                t[3 * k] = p.x, t[3 * k + 1] = p.y, t[3 * k + 2] = p.z;
            }
            drawn[translucent ? 1 : 0].push_back(t);
        }
    }
    // Vector equality covers count, order and exact coordinates, so a lost, repeated or moved
    // triangle fails here.
    EXPECT_TRUE(drawn[0] == wanted[0]);
    EXPECT_TRUE(drawn[1] == wanted[1]);
    // a change written into the vertex array shows in the next render
    vertices[part.wideIndices[0]].x = 4242;
    d.ClearLog();
    ASSERT_EQ(mesh.Render(&d), kOk);
    // Pieces number their vertices anew, so the edited vertex is found through the first index of
    // the first draw, not by its place in the whole array.
    EXPECT_FLOAT_EQ(d.draws[0].Vertices<MeshVertex>()[d.draws[0].indices[0]].x, 4242);
}

// Follows names through their states: Create registers a readable image, Restore uploads it to a
// device, InvalidateAll drops the textures but keeps the names, and Destroy removes both.
TEST_F(MeshTest, TextureRegistryLifecycle) {
    TextureRegistry::SetSearchPath((dir_.string() + "/").c_str());
    WriteBmp("a.bmp", 2, 2);
    // The content is a bitmap despite the extension, and Create accepts it below, so the name does
    // not decide how the image is decoded.
    WriteBmp("A.tga", 4, 4);  // same base name, another image
    WriteText("bad.tga", "no image");
    RecordingDevice d;
    EXPECT_EQ(TextureRegistry::Create("a.bmp", 0, true), kOk);
    EXPECT_EQ(TextureRegistry::Create("a.bmp", 0, true), kOk);  // already held
    EXPECT_EQ(TextureRegistry::Find("a.bmp"), nullptr);         // not restored yet
    EXPECT_TRUE(Failed(TextureRegistry::Create("none.bmp", 0, true)));
    EXPECT_TRUE(Failed(TextureRegistry::Create("bad.tga", 0, true)));
    EXPECT_EQ(TextureRegistry::Create("A.tga", 0, true), kOk);
    // A name that Create refused leaves no entry behind, so there is nothing to restore.
    EXPECT_TRUE(Failed(TextureRegistry::Restore("none.bmp", &d)));
    EXPECT_TRUE(Failed(TextureRegistry::Restore("bad.tga", &d)));
    ASSERT_EQ(TextureRegistry::Restore("a.bmp", &d), kOk);
    ASSERT_EQ(TextureRegistry::Restore("A.tga", &d), kOk);
    // Lookup ignores case but the extension counts: widths 2 and 4 tell the two images apart.
    Texture* t = TextureRegistry::Find("A.BMP");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Width(), 2);
    EXPECT_EQ(TextureRegistry::Find("a.tga")->Width(), 4);
    EXPECT_EQ(d.LiveTextures(), 2u);
    // the decoded pixels are not kept once uploaded: a restore after an
    // invalidation reads the file again (and fails while it is gone)
    std::filesystem::rename(dir_ / "a.bmp", dir_ / "away.bmp");
    ASSERT_EQ(TextureRegistry::InvalidateAll(), kOk);
    EXPECT_EQ(d.LiveTextures(), 0u);
    EXPECT_EQ(TextureRegistry::Find("a.bmp"), nullptr);
    // Entries are not bound to the device that first held them; a restore can go to another one.
    RecordingDevice d2;
    // The failed restore keeps the entry, since the same call works without a new Create once the
    // file is back.
    EXPECT_EQ(TextureRegistry::Restore("a.bmp", &d2), kNotFound);
    std::filesystem::rename(dir_ / "away.bmp", dir_ / "a.bmp");
    ASSERT_EQ(TextureRegistry::Restore("a.bmp", &d2), kOk);
    EXPECT_EQ(d2.LiveTextures(), 1u);
    // a device that goes away takes its textures with it
    {
        RecordingDevice d3;
        // The device is destroyed at the closing brace while its texture is still registered. Find
        // must then return null instead of a dangling pointer, and InvalidateAll must cope with
        // the device being gone.
        ASSERT_EQ(TextureRegistry::Restore("A.tga", &d3), kOk);
    }
    EXPECT_EQ(TextureRegistry::Find("A.tga"), nullptr);
    EXPECT_EQ(TextureRegistry::InvalidateAll(), kOk);
    // InvalidateAll also dropped the texture on d2, so it is uploaded again to give Destroy a live
    // one to release.
    ASSERT_EQ(TextureRegistry::Restore("a.bmp", &d2), kOk);
    EXPECT_EQ(TextureRegistry::Destroy("a.bmp"), kOk);
    EXPECT_EQ(d2.LiveTextures(), 0u);
    // The name is gone after the first Destroy, so a second one fails, and so does a restore.
    EXPECT_TRUE(Failed(TextureRegistry::Destroy("a.bmp")));
    EXPECT_TRUE(Failed(TextureRegistry::Restore("a.bmp", &d2)));
}

}  // namespace
