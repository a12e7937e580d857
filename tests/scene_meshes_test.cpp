// The mesh registry, mesh images, DrawMesh and the quad and shadow
// primitives, with small ".x" files the tests write (text and binary).
#include <gtest/gtest.h>
#include <sys/resource.h>

#include "fixtures/scene/scene_test_support.h"
#include "fixtures/scene/xfile_writer.h"
#include "platform/files.h"
#include "scene/meshes.h"
#include "support/ordinary_user.h"

using namespace scenetest;

namespace {

// Writes one model in either form of the file, so that the same expectations can be run against
// the text reader and the binary reader.
void WriteX(const std::string& path, const XMesh& m, bool binary) {
    if (binary)
        WriteBytes(path, XBinaryFile(m));
    else
        WriteText(path, XText(m));
}

// The test model: a quad at z = 0.5 under a root frame moved by (1, 2, 3) and a
// "meshname" frame scaled by 2, with a textured, specular, emissive material.
XMesh TestModel() {
    XMesh m = QuadMesh(0.5f);
    // Elements 12 to 14 are the fourth row of the matrix, which holds the move. They come back as
    // m[3][0] to m[3][2] after loading.
    m.rootTransform[12] = 1;
    m.rootTransform[13] = 2;
    m.rootTransform[14] = 3;
    m.frameTransform[0] = m.frameTransform[5] = m.frameTransform[10] = 2;
    m.material.diffuse[0] = 0.8f;
    m.material.diffuse[1] = 0.6f;
    m.material.diffuse[2] = 0.4f;
    m.material.diffuse[3] = 1.0f;
    m.material.power = 12;
    m.material.specular[0] = 0.1f;
    m.material.specular[1] = 0.2f;
    m.material.specular[2] = 0.3f;
    m.material.emissive[0] = 0.05f;
    m.material.texture = "skin.bmp";
    return m;
}

// A mesh file whose materials name these texture files.
void WriteMeshUsing(const std::string& path, const std::vector<std::string>& textures) {
    std::string s = "xof 0303txt 0032\nFrame meshname { Mesh m { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;\n";
    // The list gives the number of materials, one face and that face's index 0. So the triangle
    // uses the first material only, and the others count as used just by being named in the file.
    s += "MeshMaterialList { " + std::to_string(textures.size()) + "; 1; 0;;\n";
    for (const std::string& t : textures)
        s += "Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { \"" + t + "\"; } }\n";
    s += "} } }\n";
    WriteText(path, s);
}

// The mesh registry and the list of mesh images are global, so a test starts from an empty
// registry and leaves both empty. The images are released in TearDown because the device that made
// them is a member and goes away with the fixture.
class MeshRegistryTest : public ::testing::Test {
protected:
    void SetUp() override { ReleaseMeshes(); }
    void TearDown() override {
        ReleaseMeshes();
        ReleaseMeshImages();
    }
    TempCwd cwd;
    RecordingDevice device;
};

TEST_F(MeshRegistryTest, LoadsEveryMeshFileOfTheFolderAndSkipsBadOnes) {
    WriteX("Graphics/text.x", TestModel(), false);
    WriteX("Graphics/binary.x", TestModel(), true);
    WriteText("Graphics/broken.x", "this is not a mesh file\n");
    WriteText("Graphics/notes.txt", "not a mesh either");
    // The folder is given with a backslash, as the game's own paths are, although the files were
    // written with a forward slash; both must lead to the same place.
    LoadMeshes("Graphics\\");
    // Two of the four files count: notes.txt is not a mesh file by its ending, and broken.x has
    // the ending but cannot be read. Neither stops the others from loading.
    EXPECT_EQ(MeshCount, 2u);
    EXPECT_NE(FindMesh("text.x"), nullptr);
    EXPECT_NE(FindMesh("binary.x"), nullptr);
    EXPECT_NE(FindMesh("text.x"), FindMesh("binary.x"));
    EXPECT_EQ(FindMesh("broken.x"), nullptr);
    EXPECT_EQ(FindMesh("Text.x"), nullptr);  // exact, case-sensitive
    EXPECT_EQ(FindMesh("text"), nullptr);
    // A null name is allowed and finds nothing, so callers need not check it first.
    EXPECT_EQ(FindMesh(nullptr), nullptr);
    ReleaseMeshes();
    EXPECT_EQ(MeshCount, 0u);
    EXPECT_EQ(FindMesh("text.x"), nullptr);
}

// When no loading thread can be started (the process limit reached), the
// meshes are read at once instead (before, the start ended on an exception
// nothing caught). Run as an ordinary user, whom the limit binds.
TEST_F(MeshRegistryTest, MeshesLoadWhenNoLoadingThreadCanStart) {
    WriteX("Graphics/text.x", TestModel(), false);
    WriteX("Graphics/binary.x", TestModel(), true);
    qvtest::RunAsOrdinaryUser([&] {
        struct rlimit old;
        ASSERT_EQ(::getrlimit(RLIMIT_NPROC, &old), 0);
        struct rlimit none = old;
        // Only the soft limit is lowered. The hard limit stays as it was, which lets an ordinary
        // user raise the soft one again afterwards.
        none.rlim_cur = 0;
        ASSERT_EQ(::setrlimit(RLIMIT_NPROC, &none), 0);
        StartLoadingMeshes("Graphics\\");
        // The old limit is put back only after this call, so no thread can start in either half of
        // the loading. The registry is read only once loading has finished.
        FinishLoadingMeshes();
        ::setrlimit(RLIMIT_NPROC, &old);
        EXPECT_EQ(MeshCount, 2u);
        EXPECT_NE(FindMesh("binary.x"), nullptr);
    }, {plat::CurrentDirectory()});
}

TEST_F(MeshRegistryTest, EmptyFolderLeavesTheRegistryEmpty) {
    LoadMeshes("Graphics\\");
    EXPECT_EQ(MeshCount, 0u);
    EXPECT_EQ(FindMesh("bonus_1.x"), nullptr);
    // A folder that does not exist is treated like an empty one: no meshes and no failure.
    LoadMeshes("NoSuchFolder\\");
    EXPECT_EQ(MeshCount, 0u);
}

// The registry holds 50 meshes. LoadMesh does not look for a name already there, so loading the
// same file 50 times fills all the places, and the next call fails and leaves the count alone.
TEST_F(MeshRegistryTest, FiftyFirstFileIsRefused) {
    WriteX("Graphics/m.x", QuadMesh(), false);
    for (int i = 0; i < 50; ++i) ASSERT_EQ(LoadMesh("Graphics\\", "m.x"), kOk) << i;
    EXPECT_EQ(MeshCount, 50u);
    EXPECT_EQ(LoadMesh("Graphics\\", "m.x"), kFail);
    EXPECT_EQ(MeshCount, 50u);
    // With the registry full, a missing file must still come back as a failure.
    EXPECT_TRUE(Failed(LoadMesh("Graphics\\", "absent.x")));
}

// A mesh takes its place only once it has loaded, so after a failure the count and the lookup are
// as before.
TEST_F(MeshRegistryTest, FailedLoadRegistersNothing) {
    EXPECT_TRUE(Failed(LoadMesh("Graphics\\", "absent.x")));
    EXPECT_EQ(MeshCount, 0u);
    EXPECT_EQ(FindMesh("absent.x"), nullptr);
}

TEST_F(MeshRegistryTest, BrokenMeshFilesAreSkippedWithOneLineEach) {
    // The reproducers of meshes that once took the game down at start.
    const char* broken[] = {"broken_mesh_huge_alloc.x", "broken_mesh_huge_count.x", "broken_mesh_zip_bomb.x"};
    for (const char* name : broken)
        std::filesystem::copy_file(std::string(QV_FIXTURES "/gfx/") + name, std::string("Graphics/") + name);
    // One sound mesh among the broken ones shows that loading carries on past them.
    WriteX("Graphics/good.x", TestModel(), false);
    LoadMeshes("Graphics\\");
    EXPECT_EQ(MeshCount, 1u);
    EXPECT_NE(FindMesh("good.x"), nullptr);
    // Reads the whole log as it stands after loading, from the current folder.
    std::ifstream in("applog.htm", std::ios::binary);
    std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const char* name : broken) {
        size_t lines = 0;
        // Counts mentions of the name, not line ends, moving on one character after each find. Two
        // lines about one file fail the check, and so does one line that names it twice.
        for (size_t at = log.find(name); at != std::string::npos; at = log.find(name, at + 1)) ++lines;
        EXPECT_EQ(lines, 1u) << name << " in\n" << log;
        EXPECT_EQ(FindMesh(name), nullptr);
    }
}

// Runs its tests once with text files and once with binary ones; the parameter is true for binary
// and goes straight to WriteX.
class MeshFileForms : public MeshRegistryTest, public ::testing::WithParamInterface<bool> {};

TEST_P(MeshFileForms, GeometryComesOutAsTheFileHasIt) {
    const XMesh model = TestModel();
    WriteX("Graphics/model.x", model, GetParam());
    ASSERT_EQ(LoadMesh("Graphics\\", "model.x"), kOk);
    MeshFile* mesh = FindMesh("model.x");
    ASSERT_NE(mesh, nullptr);

    // Every triangle corner, in the written order, carries the file's position,
    // normal and texture coordinate (the loader may give each corner its own vertex).
    uint32_t count = 0, indexCount = 0;
    // Both calls hand back a pointer and write the number of elements through their second
    // argument, so the pointers are checked before anything is read through them.
    MeshVertex* v = mesh->FrameVertices("meshname", &count);
    uint16_t* idx = mesh->FrameIndices("meshname", &indexCount);
    ASSERT_NE(v, nullptr);
    ASSERT_NE(idx, nullptr);
    // The model's faces are a flat list of corners, three to a triangle, so its size is the number
    // of indices and not of triangles.
    ASSERT_EQ(indexCount, model.faces.size());
    for (uint32_t k = 0; k < indexCount; ++k) {
        // The index is checked against the vertex count first, since the next line reads the array
        // with it.
        ASSERT_LT(idx[k], count);
        const MeshVertex& got = v[idx[k]];
        // This is the corner's vertex number in the file. Positions lie three floats to a vertex
        // and texture coordinates two, hence 3 * f and 2 * f below.
        const uint32_t f = model.faces[k];
        EXPECT_FLOAT_EQ(got.x, model.positions[3 * f]) << k;
        EXPECT_FLOAT_EQ(got.y, model.positions[3 * f + 1]) << k;
        EXPECT_FLOAT_EQ(got.z, model.positions[3 * f + 2]) << k;
        EXPECT_FLOAT_EQ(got.nz, -1.0f) << k;
        EXPECT_NEAR(got.u, model.uvs[2 * f], 1e-6) << k;
        EXPECT_NEAR(got.v, model.uvs[2 * f + 1], 1e-6) << k;
    }
    // with one normal per vertex the array is the file's own, in file order
    ASSERT_EQ(count, 4u);
    for (uint32_t i = 0; i < count; ++i) {
        EXPECT_FLOAT_EQ(v[i].x, model.positions[3 * i]) << i;
        EXPECT_FLOAT_EQ(v[i].y, model.positions[3 * i + 1]) << i;
        EXPECT_FLOAT_EQ(v[i].z, model.positions[3 * i + 2]) << i;
    }

    // The transforms stay on their frames and are not worked into the vertices: the positions
    // compared above are the file's own, although both frames carry a transform.
    MeshFrame* root = mesh->FindFrame("Root");
    ASSERT_NE(root, nullptr);
    EXPECT_FLOAT_EQ(root->transform.m[3][0], 1);
    EXPECT_FLOAT_EQ(root->transform.m[3][1], 2);
    EXPECT_FLOAT_EQ(root->transform.m[3][2], 3);
    MeshFrame* frame = mesh->FindFrame("meshname");
    ASSERT_NE(frame, nullptr);
    EXPECT_FLOAT_EQ(frame->transform.m[0][0], 2);
    ASSERT_FALSE(frame->meshes.empty());
    ASSERT_FALSE(frame->meshes[0].materials.empty());
    const MeshMaterial& mat = frame->meshes[0].materials[0];
    EXPECT_FLOAT_EQ(mat.material.diffuse.r, 0.8f);
    EXPECT_FLOAT_EQ(mat.material.diffuse.g, 0.6f);
    EXPECT_FLOAT_EQ(mat.material.diffuse.b, 0.4f);
    EXPECT_FLOAT_EQ(mat.material.diffuse.a, 1.0f);
    EXPECT_FLOAT_EQ(mat.material.power, 12);
    EXPECT_FLOAT_EQ(mat.material.specular.g, 0.2f);
    EXPECT_FLOAT_EQ(mat.material.emissive.r, 0.05f);
    EXPECT_EQ(mat.textureFile, "skin.bmp");
    // An unknown frame name gives a null pointer, not the vertices of some other frame.
    EXPECT_EQ(mesh->FrameVertices("nosuchframe", &count), nullptr);
}

TEST_P(MeshFileForms, DrawMeshRendersTheFramesUnderTheWorldTransform) {
    const XMesh model = TestModel();
    WriteX("Graphics/model.x", model, GetParam());
    WriteBmp("Graphics/skin.bmp", 4, 4, 0x00FF00);
    ASSERT_EQ(LoadMesh("Graphics\\", "model.x"), kOk);
    // Runs after LoadMesh because only images named by the materials of loaded meshes are
    // registered.
    RegisterMeshImages(&device, "Graphics\\");
    MeshFile* mesh = FindMesh("model.x");
    // A texture is left on stage 0 on purpose, as an earlier draw would leave it, so that the
    // clearing checked below has something to clear.
    Texture* left = device.MakeTexture(2, 2, "left over");
    device.SetTexture(0, left);
    const Matrix world = MatrixTranslation(10, 0, 0);
    device.SetTransform(TransformState::World, world);
    // Drops the calls made by the preparation, so that calls[0] is the first call DrawMesh itself
    // makes.
    device.ClearLog();
    ASSERT_EQ(DrawMesh(&device, mesh), kOk);
    ASSERT_FALSE(device.calls.empty());
    EXPECT_EQ(device.calls[0].kind, RecordedCall::SetTexture);  // stage 0 cleared first
    EXPECT_EQ(device.calls[0].texture, nullptr);
    ASSERT_EQ(device.draws.size(), 1u);
    const RecordedDraw& d = device.draws[0];
    EXPECT_EQ(d.texture, TextureRegistry::Find("skin.bmp"));
    EXPECT_NE(d.texture, nullptr);
    EXPECT_FLOAT_EQ(d.material.diffuse.r, 0.8f);
    // corner (1, 1, 0.5): scaled by 2, moved by (1, 2, 3), then by the world's (10, 0, 0)
    const MeshVertex* v3 = nullptr;
    // The corner is found by its position, not by a fixed index, because the loader may order or
    // split the vertices in its own way.
    for (uint32_t k = 0; k < d.VertexCount(); ++k) {
        const MeshVertex& c = d.Vertices<MeshVertex>()[k];
        if (c.x == 1 && c.y == 1) v3 = &c;
    }
    ASSERT_NE(v3, nullptr);
    // x is 1 * 2 + 1 + 10 = 13, y is 1 * 2 + 2 = 4 and z is 0.5 * 2 + 3 = 4. The order matters:
    // with the move before the scaling, x would be (1 + 1) * 2 + 10 = 14.
    Vec3 p = TransformCoord({v3->x, v3->y, v3->z}, d.world);
    EXPECT_NEAR(p.x, 13, 1e-5);
    EXPECT_NEAR(p.y, 4, 1e-5);
    EXPECT_NEAR(p.z, 4, 1e-5);
    // states come back
    Matrix after;
    // Drawing sets the world transform for the frames, so the caller's own must be put back for
    // whatever is drawn next.
    device.GetTransform(TransformState::World, &after);
    EXPECT_EQ(after.m[3][0], 10);
}

// Turns the flag into a word, so that the test names end in "text" or "binary" and not in a
// number.
INSTANTIATE_TEST_SUITE_P(TextAndBinary, MeshFileForms, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "binary" : "text"; });

TEST_F(MeshRegistryTest, WritesIntoMeshnameShowInTheNextRender) {
    WriteX("Graphics/model.x", QuadMesh(), false);
    ASSERT_EQ(LoadMesh("Graphics\\", "model.x"), kOk);
    MeshFile* mesh = FindMesh("model.x");
    uint32_t count = 0;
    MeshVertex* v = mesh->FrameVertices("meshname", &count);
    ASSERT_NE(v, nullptr);
    ASSERT_GE(count, 4u);
    // FrameVertices hands out the mesh's own array, not a copy. A write through the pointer is
    // what the next DrawMesh draws, and it stays in the mesh after the draw.
    v[1].x = 7.5f;
    ASSERT_EQ(DrawMesh(&device, mesh), kOk);
    ASSERT_EQ(device.draws.size(), 1u);
    ASSERT_EQ(device.draws[0].VertexCount(), count);
    EXPECT_EQ(device.draws[0].Vertices<MeshVertex>()[1].x, 7.5f);
    EXPECT_EQ(mesh->FrameVertices("meshname", &count)[1].x, 7.5f);
}

TEST_F(MeshRegistryTest, TranslucentMaterialBlendsAndRestores) {
    XMesh m = QuadMesh();
    // The fourth diffuse value is the opacity. Below 1 it makes DrawMesh switch blending on for
    // this material.
    m.material.diffuse[3] = 0.5f;
    WriteX("Graphics/glass.x", m, false);
    ASSERT_EQ(LoadMesh("Graphics\\", "glass.x"), kOk);
    ASSERT_EQ(DrawMesh(&device, FindMesh("glass.x")), kOk);
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.draws[0].State(RenderState::AlphaBlendEnable), 1u);
    EXPECT_EQ(device.draws[0].State(RenderState::SrcBlend), Blend::SrcAlpha);
    EXPECT_EQ(device.draws[0].State(RenderState::DestBlend), Blend::InvSrcAlpha);
    // The draw keeps the states it was made with, while the device shows those of now: blending
    // must be off again, or later solid meshes would be blended too.
    EXPECT_EQ(device.State(RenderState::AlphaBlendEnable), 0u);
}

TEST_F(MeshRegistryTest, MissingMeshDrawsNothing) {
    // FindMesh gives null for an unknown name, and DrawMesh answers that with kNotFound before it
    // makes a single device call. The result of one can go straight into the other.
    EXPECT_EQ(DrawMesh(&device, FindMesh("bonus_1.x")), kNotFound);
    EXPECT_TRUE(device.calls.empty());
}

TEST_F(MeshRegistryTest, DrawMeshStopsWhenStageZeroCannotBeCleared) {
    WriteX("Graphics/model.x", QuadMesh(), false);
    ASSERT_EQ(LoadMesh("Graphics\\", "model.x"), kOk);
    // The first texture call of DrawMesh is the one that clears stage 0. When it fails, the
    // failure is handed back and nothing is drawn.
    device.FailNext(RecordedCall::SetTexture);
    EXPECT_EQ(DrawMesh(&device, FindMesh("model.x")), kFail);
    EXPECT_TRUE(device.draws.empty());
}

TEST_F(MeshRegistryTest, MeshImagesBmpFirstThenTgaAndReleasedTogether) {
    WriteBmp("Graphics/skin.bmp", 4, 4, 0xFF0000);
    WriteTga("Graphics/skin.tga", 4, 4, 0xFF00FF00);
    WriteBmp("Graphics/wood.bmp", 2, 2, 0x804020);
    // Starts like a bitmap but cannot be read as one, so it must fail without ending the
    // registration of the others.
    WriteText("Graphics/broken.bmp", "BM not really");
    WriteBmp("Graphics/unused.bmp", 2, 2, 0x804020);
    // the materials name them in another letter case, as Windows would find them
    WriteMeshUsing("Graphics/user.x", {"Skin.bmp", "SKIN.TGA", "wood.bmp", "broken.bmp"});
    LoadMeshes("Graphics\\");
    RegisterMeshImages(&device, "Graphics\\");
    // Four images are named and the broken one drops out, which leaves three.
    ASSERT_EQ(MeshImageCount, 4u - 1);
    EXPECT_EQ(TextureRegistry::Find("unused.bmp"), nullptr);  // no mesh uses it: never read or uploaded
    int uploads = 0;
    for (const RecordedCall& c : device.calls) uploads += c.kind == RecordedCall::CreateTexture;
    EXPECT_EQ(uploads, 3);  // each used image once
    bool seenTga = false;
    for (unsigned i = 0; i < MeshImageCount; ++i) {
        std::string name = MeshImageNames[i].c_str();
        // The length is checked first because size() - 4 would wrap round to a huge number for a
        // shorter name.
        bool tga = name.size() > 4 && name.substr(name.size() - 4) == ".tga";
        if (tga) seenTga = true;
        // Once a .tga has been seen, a .bmp may no longer follow: the list holds all bitmaps
        // before the first .tga.
        EXPECT_FALSE(!tga && seenTga) << "a .bmp after a .tga: " << name;
        EXPECT_NE(name, "broken.bmp");
    }
    // Looked up as the files are spelt on disk, although the materials wrote "Skin.bmp" and
    // "SKIN.TGA".
    Texture* bmp = TextureRegistry::Find("skin.bmp");
    Texture* tga = TextureRegistry::Find("skin.tga");
    ASSERT_NE(bmp, nullptr);
    ASSERT_NE(tga, nullptr);
    EXPECT_NE(bmp, tga);  // same base name, two images
    EXPECT_TRUE(Succeeded(ReleaseMeshImages()));
    EXPECT_EQ(MeshImageCount, 0u);
    EXPECT_EQ(TextureRegistry::Find("skin.bmp"), nullptr);
    EXPECT_EQ(TextureRegistry::Find("wood.bmp"), nullptr);
}

TEST_F(MeshRegistryTest, ImagesPastTheListAreNotRegistered) {
    std::vector<std::string> names;
    // Three images more than the list of 200 can hold.
    for (int i = 0; i < 203; ++i) {
        WriteBmp("Graphics/img" + std::to_string(i) + ".bmp", 1, 1, 0x102030);
        names.push_back("img" + std::to_string(i) + ".bmp");
    }
    WriteMeshUsing("Graphics/user.x", names);
    LoadMeshes("Graphics\\");
    RegisterMeshImages(&device, "Graphics\\");
    EXPECT_EQ(MeshImageCount, 200u);
    unsigned registered = 0;
    for (int i = 0; i < 203; ++i)
        if (TextureRegistry::Find(("img" + std::to_string(i) + ".bmp").c_str())) ++registered;
    EXPECT_EQ(registered, 200u);  // every registered image is one the list can release
    ReleaseMeshImages();
    // Goes through all 203 names, so an image that was registered but missed by the list would be
    // found here as left over.
    for (int i = 0; i < 203; ++i) EXPECT_EQ(TextureRegistry::Find(("img" + std::to_string(i) + ".bmp").c_str()), nullptr);
}

// The corners run left to right, first the near edge (z = 0) and then the far one (z = 1). The
// tests rely on this order for texture coordinates and winding.
class QuadTest : public ::testing::Test {
protected:
    RecordingDevice device;
    const Vec3 corners[4] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}};
    const Color colours[4] = {0x11223344u, 0x55667788u, 0x99AABBCCu, 0xDDEEFF00u};
};

TEST_F(QuadTest, ColoursOnlyWithTheFlag) {
    Texture* t = device.MakeTexture(4, 4, "t");
    // Colours are passed here without the flag, so they must be ignored and the quad drawn white.
    // The third draw shows that without the flag the colours may also be null.
    ASSERT_EQ(DrawQuad(&device, t, corners, 0, colours), kOk);
    ASSERT_EQ(DrawQuad(&device, t, corners, QUAD_USE_COLOURS, colours), kOk);
    ASSERT_EQ(DrawQuad(&device, nullptr, corners, 0, nullptr), kOk);
    ASSERT_EQ(device.draws.size(), 3u);
    // v is 1 along the first edge and 0 along the second, so the top of the picture lies at
    // corners 2 and 3.
    const float uv[4][2] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
    for (int k = 0; k < 4; ++k) {
        const QuadVertex& white = device.draws[0].Vertices<QuadVertex>()[k];
        const QuadVertex& coloured = device.draws[1].Vertices<QuadVertex>()[k];
        EXPECT_EQ(white.colour, 0xFFFFFFFFu);
        EXPECT_EQ(coloured.colour, colours[k]);
        EXPECT_EQ(coloured.x, corners[k].x);
        EXPECT_EQ(coloured.z, corners[k].z);
        EXPECT_EQ(coloured.u, uv[k][0]);
        EXPECT_EQ(coloured.v, uv[k][1]);
    }
    EXPECT_EQ(device.draws[0].texture, t);
    EXPECT_EQ(device.draws[2].texture, nullptr);
    // The two triangles, 2-3-0 and 1-0-3, share the diagonal from 0 to 3 and wind the same way, so
    // culling keeps or drops both together.
    EXPECT_EQ(device.draws[0].indices, std::vector<uint16_t>({2, 3, 0, 1, 0, 3}));
}

TEST_F(QuadTest, LightingOffForTheDrawOnlyAndWorldIdentity) {
    device.SetTransform(TransformState::World, MatrixTranslation(5, 5, 5));
    device.SetRenderState(RenderState::Lighting, 1);
    ASSERT_EQ(DrawQuad(&device, nullptr, corners, 0, nullptr), kOk);
    EXPECT_EQ(device.draws[0].State(RenderState::Lighting), 0u);
    // The corners are already in world space. The (5, 5, 5) left on the device must not move them,
    // so the quad is drawn under an identity world.
    EXPECT_EQ(device.draws[0].world.m[3][0], 0.0f);
    EXPECT_EQ(device.State(RenderState::Lighting), 1u);
    // A second round with lighting off to begin with: code that simply switched it on after the
    // draw would pass the first round and fail this one.
    device.SetRenderState(RenderState::Lighting, 0);
    ASSERT_EQ(DrawQuad(&device, nullptr, corners, 0, nullptr), kOk);
    EXPECT_EQ(device.State(RenderState::Lighting), 0u);
}

TEST_F(QuadTest, UprightAndFlatQuadsSurviveDefaultCulling) {
    // seen from above (flat) and from -z (upright), the corner order winds clockwise
    device.SetTransform(TransformState::Projection, MatrixPerspectiveFovLH(1.0471976f, 0.75f, 0.01f, 10));
    // The first eye stands at z = 0.4 and looks at z = 0.5, so it looks almost straight down but
    // not quite. Exactly along the up vector (0, 1, 0) the view matrix could not be worked out.
    struct {
        Vec3 eye, at;
        Vec3 c[4];
    } views[] = {
        {{0.5f, 2, 0.4f}, {0.5f, 0, 0.5f}, {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}}},
        {{0.5f, 0.5f, -2}, {0.5f, 0.5f, 0}, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}},
    };
    for (auto& view : views) {
        device.SetTransform(TransformState::View, MatrixLookAtLH(view.eye, view.at, {0, 1, 0}));
        device.ClearLog();
        ASSERT_EQ(DrawQuad(&device, nullptr, view.c, 0, nullptr), kOk);
        const RecordedDraw& d = device.draws[0];
        // Both triangles are checked, since one wound the wrong way would leave half of the quad
        // missing.
        for (int tri = 0; tri < 2; ++tri) {
            const Vec4& a = d.screen[d.indices[3 * tri]];
            const Vec4& b = d.screen[d.indices[3 * tri + 1]];
            const Vec4& c = d.screen[d.indices[3 * tri + 2]];
            // y grows downward on screen: a positive cross product is clockwise
            float cross = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
            EXPECT_GT(cross, 0) << tri;
        }
    }
}

TEST_F(QuadTest, FailedWorldTransformStopsTheQuad) {
    // Without the identity world the quad would land wherever the last transform put it, so a
    // failure there must end the call before the draw.
    device.FailNext(RecordedCall::SetTransform);
    EXPECT_EQ(DrawQuad(&device, nullptr, corners, 0, nullptr), kFail);
    EXPECT_TRUE(device.draws.empty());
}

TEST(ScrollingQuad, OffsetWithinOnePeriodForBothDirections) {
    RecordingDevice device;
    // All four corners lie at the origin, because only the texture coordinates are of interest
    // here.
    const QuadCorner c[4] = {};
    struct {
        float time, uRate, vRate, du, dv;
    } cases[] = {
        {1.0f, 0.5f, 0, 1.0f, 0},   // half a period: half the repeat (repeat 2)
        {2.5f, 0.5f, 0, 0.5f, 0},   // past one period, wrapped
        {5.0f, 0, -0.1f, 0, -1.0f},  // negative rate runs toward -repeat
    };
    // The offset is the fraction of time * rate, times the repeat of 2. For 2.5 at 0.5 that is
    // 1.25, wrapped to 0.25, so 0.5; for 5 at -0.1 it is -0.5, so -1.
    for (auto& k : cases) {
        device.ClearLog();
        ASSERT_EQ(DrawScrollingQuad(&device, nullptr, c, k.time, 2, k.uRate, k.vRate), kOk);
        const QuadVertex* v = device.draws[0].Vertices<QuadVertex>();
        // Corner 2 has texture coordinates (0, 0), so it shows the offset alone. Corner 1 has (1,
        // 1), which the repeat turns into (2, 2) before the offset is added.
        EXPECT_NEAR(v[2].u, k.du, 1e-5) << k.time;
        EXPECT_NEAR(v[2].v, k.dv, 1e-5) << k.time;
        EXPECT_NEAR(v[1].u, 2 + k.du, 1e-5) << k.time;
        EXPECT_NEAR(v[1].v, 2 + k.dv, 1e-5) << k.time;
    }
    EXPECT_EQ(device.State(RenderState::Lighting), 1u);
    EXPECT_EQ(device.State(RenderState::ColorVertex), 1u);
}

TEST(ShadowGeometry, FlattensAlongTheLightUnderTheWorldTransform) {
    RecordingDevice device;
    const MeshVertex v[4] = {{0, 1, 0, 0, 1, 0, 0.25f, 0.5f}, {1, 1, 0, 0, 1, 0, 0, 0}, {0, 2, 0, 0, 1, 0, 0, 0},
                             {1, 2, 0, 0, 1, 0, 0, 0}};
    const uint16_t idx[6] = {0, 1, 2, 1, 3, 2};
    const Matrix world = MatrixTranslation(0, 1, 0);
    device.SetTransform(TransformState::World, world);
    // The last three arguments are a point of the plane, here at height 0.5, its normal and the
    // direction in which the light travels.
    DrawShadowGeometry(&device, v, 4, idx, 6, {0, 0.5f, 0}, {0, 1, 0}, {1, -1, 0});
    ASSERT_EQ(device.draws.size(), 1u);
    const RecordedDraw& d = device.draws[0];
    const MeshVertex* out = d.Vertices<MeshVertex>();
    // (0, 2, 0) after the world lies 1.5 above the plane: it lands 1.5 along +x
    EXPECT_NEAR(out[0].x, 1.5f, 1e-5);
    EXPECT_NEAR(out[0].y, 0.5f, 1e-5);
    // Vertex 2 is at height 3 after the world transform, 2.5 above the plane, and this light moves
    // it one unit along x for each unit it falls.
    EXPECT_NEAR(out[2].x, 2.5f, 1e-5);
    EXPECT_EQ(out[0].u, 0.25f);  // texture coordinates and normals unchanged
    EXPECT_EQ(out[0].ny, 1.0f);
    EXPECT_EQ(d.indices, std::vector<uint16_t>(idx, idx + 6));
    // The world transform is already in the flattened vertices, so the draw needs an identity
    // world; otherwise the move would be applied twice.
    EXPECT_EQ(d.world.m[3][1], 0.0f);  // drawn in world space
    EXPECT_EQ(d.texture, nullptr);
    EXPECT_EQ(d.State(RenderState::ZFunc), Cmp::Always);
    // Zero and InvSrcColor together leave the colour already there times (1 - shadow colour): the
    // shadow only darkens and adds no colour of its own.
    EXPECT_EQ(d.State(RenderState::SrcBlend), Blend::Zero);
    EXPECT_EQ(d.State(RenderState::DestBlend), Blend::InvSrcColor);
    EXPECT_EQ(d.material.diffuse.g, 0.5f);
    EXPECT_EQ(d.material.ambient.b, 0.5f);
    // The depth test, the blending and the world transform are all put back, so that what is drawn
    // next is not affected.
    EXPECT_EQ(device.State(RenderState::ZFunc), Cmp::LessEqual);
    EXPECT_EQ(device.State(RenderState::AlphaBlendEnable), 0u);
    EXPECT_EQ(device.Transform(TransformState::World).m[3][1], 1.0f);  // W restored
    EXPECT_EQ(v[0].x, 0.0f);  // the caller's vertices untouched
}

TEST(ShadowGeometry, LightAlongThePlaneDoesNotBreak) {
    RecordingDevice device;
    const MeshVertex v[3] = {{0, 1, 0, 0, 1, 0, 0, 0}, {1, 1, 0, 0, 1, 0, 0, 0}, {0, 1, 1, 0, 1, 0, 0, 0}};
    const uint16_t idx[3] = {0, 1, 2};
    // The light runs along the plane, so its dot product with the normal is 0 and a plain
    // projection would divide by zero. The test asks only for finite positions, not for particular
    // ones.
    DrawShadowGeometry(&device, v, 3, idx, 3, {0, 0, 0}, {0, 1, 0}, {1, 0, 0});
    ASSERT_EQ(device.draws.size(), 1u);
    for (uint32_t k = 0; k < 3; ++k) EXPECT_TRUE(std::isfinite(device.draws[0].Vertices<MeshVertex>()[k].x));
    device.ClearLog();
    // With no vertices and no indices there is nothing to flatten, and no draw call is made.
    DrawShadowGeometry(&device, v, 0, idx, 0, {0, 0, 0}, {0, 1, 0}, {1, -1, 0});
    EXPECT_TRUE(device.draws.empty());
}

}  // namespace
