// ".x" mesh files, and the named texture registry their materials use.
//
// Files are read by our own ".x" reader (mesh_xfile.h), which keeps the data
// exactly as the file has it. Files it cannot read go to assimp. assimp's X
// importer turns the file into OpenGL's right-handed convention:
// it negates z of positions, normals and frame transforms, flips v and
// reverses the winding of every face. The game works in the file's own
// left-handed Direct3D space, so each of these is undone here, exactly
// (sign flips and reversed index order; v as 1 - v). assimp also splits a
// mesh by material and gives every face corner its own vertex; the parts of
// one frame are joined again, in the importer's order.
#include "platform/mesh.h"

#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/scene.h>

#include <cmath>
#include <cstring>

#include "platform/files.h"
#include "platform/mesh_registry.h"
#include "platform/mesh_xfile.h"

// ---- texture registry ----

namespace {

struct RegisteredTexture {
    std::string name;  // file name as registered
    uint32_t stage = 0;
    Image image;       // decoded at creation; the device texture is made from it
    Texture* texture = nullptr;
    Device* device = nullptr;
};

std::string g_searchPath;
std::vector<RegisteredTexture> g_textures;

// The file-name part of a path, either separator.
std::string BaseName(const char* path) {
    std::string s = path ? path : "";
    size_t p = s.find_last_of("\\/");
    return p == std::string::npos ? s : s.substr(p + 1);
}

bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

// Texture names compare as Windows file names do: without regard to case.
RegisteredTexture* FindEntry(const char* fileName) {
    std::string n = BaseName(fileName);
    for (RegisteredTexture& t : g_textures)
        if (SameName(t.name, n)) return &t;
    return nullptr;
}

}  // namespace

namespace TextureRegistry {

void SetSearchPath(const char* folder) { g_searchPath = folder ? folder : ""; }

HResult Create(const char* fileName, uint32_t stage, bool prefer32Bit) {
    (void)prefer32Bit;  // textures are always 32 bits per pixel
    if (!fileName || !*fileName) return kInvalidArg;
    if (FindEntry(fileName)) return kOk;
    RegisteredTexture t;
    t.name = BaseName(fileName);
    t.stage = stage;
    std::string path = g_searchPath + fileName;
    if (!LoadImageFile(path.c_str(), t.image)) return plat::FileExists(path.c_str()) ? kFail : kNotFound;
    g_textures.push_back(std::move(t));
    return kOk;
}

HResult Restore(const char* fileName, Device* device) {
    if (!device) return kInvalidArg;
    RegisteredTexture* t = FindEntry(fileName);
    if (!t) return kNotFound;
    if (t->texture && t->device == device) device->ReleaseTexture(t->texture);
    // a texture of another device went with that device
    t->texture = nullptr;
    t->device = nullptr;
    TextureOptions opt;
    opt.mipLevels = 1;
    Texture* tex = device->CreateTexture(t->image, opt);
    if (!tex) return kOutOfMemory;
    t->texture = tex;
    t->device = device;
    return kOk;
}

HResult InvalidateAll() {
    for (RegisteredTexture& t : g_textures) {
        if (t.texture && t.device) t.device->ReleaseTexture(t.texture);
        t.texture = nullptr;
        t.device = nullptr;
    }
    return kOk;
}

HResult Destroy(const char* fileName) {
    RegisteredTexture* t = FindEntry(fileName);
    if (!t) return kNotFound;
    if (t->texture && t->device) t->device->ReleaseTexture(t->texture);
    g_textures.erase(g_textures.begin() + (t - g_textures.data()));
    return kOk;
}

void ForgetDevice(Device* device) {
    for (RegisteredTexture& t : g_textures) {
        if (t.device != device) continue;
        t.texture = nullptr;
        t.device = nullptr;
    }
}

Texture* Find(const char* fileName) {
    RegisteredTexture* t = FindEntry(fileName);
    return t ? t->texture : nullptr;
}

}  // namespace TextureRegistry

// ---- mesh files ----

namespace {

// assimp's row-major column-vector matrix, converted back to the file's
// left-handed row-vector matrix: undo the z flip (S M S with S = diag(1,1,-1,1))
// and transpose.
Matrix FromAssimp(const aiMatrix4x4& a) {
    const float* p = &a.a1;
    Matrix m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float v = p[r * 4 + c];
            if ((r == 2) != (c == 2)) v = -v;
            m.m[c][r] = v;
        }
    return m;
}

ColorValue ColourOf(const aiMaterial* mat, const char* key, unsigned type, unsigned index, ColorValue fallback) {
    aiColor4D c;
    if (mat->Get(key, type, index, c) != AI_SUCCESS) return fallback;
    return {c.r, c.g, c.b, c.a};
}

MeshMaterial ConvertMaterial(const aiMaterial* mat) {
    MeshMaterial out;
    Material& m = out.material;
    m.diffuse = ColourOf(mat, AI_MATKEY_COLOR_DIFFUSE, {1, 1, 1, 1});
    m.ambient = m.diffuse;
    ColorValue s = ColourOf(mat, AI_MATKEY_COLOR_SPECULAR, {0, 0, 0, 1});
    ColorValue e = ColourOf(mat, AI_MATKEY_COLOR_EMISSIVE, {0, 0, 0, 1});
    m.specular = {s.r, s.g, s.b, 1};
    m.emissive = {e.r, e.g, e.b, 1};
    float power = 0;
    if (mat->Get(AI_MATKEY_SHININESS, power) == AI_SUCCESS) m.power = power;
    aiString tex;
    if (mat->GetTexture(aiTextureType_DIFFUSE, 0, &tex) == AI_SUCCESS && tex.length > 0)
        out.textureFile = BaseName(tex.C_Str());
    return out;
}

void Normalise(float& x, float& y, float& z) {
    float l = std::sqrt(x * x + y * y + z * z);
    if (l > 0) x /= l, y /= l, z /= l;
}

// Appends one assimp mesh to a part: vertices in their order, faces with
// their winding restored, polygons fanned from their first corner.
bool AppendMesh(const aiMesh* am, uint32_t material, MeshPart& part) {
    size_t base = part.vertices.size();
    if (base + am->mNumVertices > 65536) return false;
    const aiVector3D* uv = am->mTextureCoords[0];
    for (unsigned i = 0; i < am->mNumVertices; ++i) {
        MeshVertex v{};
        v.x = am->mVertices[i].x;
        v.y = am->mVertices[i].y;
        v.z = -am->mVertices[i].z;
        if (am->mNormals) {
            v.nx = am->mNormals[i].x;
            v.ny = am->mNormals[i].y;
            v.nz = -am->mNormals[i].z;
        }
        if (uv) {
            v.u = uv[i].x;
            v.v = 1.0f - uv[i].y;
        }
        part.vertices.push_back(v);
    }
    for (unsigned f = 0; f < am->mNumFaces; ++f) {
        const aiFace& face = am->mFaces[f];
        unsigned n = face.mNumIndices;
        if (n < 3) continue;
        // the file's corner order is the reverse of assimp's
        auto corner = [&](unsigned k) { return static_cast<uint16_t>(base + face.mIndices[n - 1 - k]); };
        for (unsigned k = 1; k + 1 < n; ++k) {
            uint16_t a = corner(0), b = corner(k), c = corner(k + 1);
            part.indices.push_back(a);
            part.indices.push_back(b);
            part.indices.push_back(c);
            part.faceMaterial.push_back(material);
            if (!am->mNormals) {
                // no normals in the file: the face normal, front side (clockwise) out
                MeshVertex &va = part.vertices[a], &vb = part.vertices[b], &vc = part.vertices[c];
                float e1x = vb.x - va.x, e1y = vb.y - va.y, e1z = vb.z - va.z;
                float e2x = vc.x - va.x, e2y = vc.y - va.y, e2z = vc.z - va.z;
                float nx = e1y * e2z - e1z * e2y, ny = e1z * e2x - e1x * e2z, nz = e1x * e2y - e1y * e2x;
                Normalise(nx, ny, nz);
                for (MeshVertex* v : {&va, &vb, &vc}) {
                    if (v->nx == 0 && v->ny == 0 && v->nz == 0) {
                        v->nx = nx;
                        v->ny = ny;
                        v->nz = nz;
                    }
                }
            }
        }
    }
    return true;
}

bool ConvertNode(const aiScene* scene, const aiNode* node, MeshFrame& frame) {
    frame.name = node->mName.C_Str();
    frame.transform = FromAssimp(node->mTransformation);
    for (unsigned i = 0; i < node->mNumMeshes; ++i) {
        const aiMesh* am = scene->mMeshes[node->mMeshes[i]];
        if (!am || am->mNumVertices == 0) continue;
        const aiMaterial* amat = am->mMaterialIndex < scene->mNumMaterials ? scene->mMaterials[am->mMaterialIndex] : nullptr;
        // one part per frame, unless 16-bit indices cannot reach
        if (frame.meshes.empty() || frame.meshes.back().vertices.size() + am->mNumVertices > 65536)
            frame.meshes.emplace_back();
        MeshPart& part = frame.meshes.back();
        uint32_t mi = static_cast<uint32_t>(part.materials.size());
        MeshMaterial mm;
        aiString matName;
        // assimp's stand-in for a mesh without materials has no name: white
        if (amat && amat->Get(AI_MATKEY_NAME, matName) != AI_SUCCESS) amat = nullptr;
        if (amat) {
            mm = ConvertMaterial(amat);
        } else {
            mm.material.diffuse = mm.material.ambient = {1, 1, 1, 1};
        }
        part.materials.push_back(mm);
        if (!AppendMesh(am, mi, part)) return false;
    }
    for (unsigned i = 0; i < node->mNumChildren; ++i) {
        auto child = std::make_unique<MeshFrame>();
        if (!ConvertNode(scene, node->mChildren[i], *child)) return false;
        frame.children.push_back(std::move(child));
    }
    return true;
}

MeshFrame* FindIn(MeshFrame* f, const char* name) {
    if (!f) return nullptr;
    if (f->name == name) return f;
    for (auto& c : f->children)
        if (MeshFrame* r = FindIn(c.get(), name)) return r;
    return nullptr;
}

struct RenderPass {
    Device* device;
    bool translucent;
    HResult result = kOk;
    bool anyTranslucent = false;
};

void Note(RenderPass& p, HResult r) {
    if (Failed(r) && Succeeded(p.result)) p.result = r;
}

void RenderFrame(RenderPass& p, const MeshFrame& f, const Matrix& parent) {
    Matrix world = MatrixMultiply(f.transform, parent);
    bool worldSet = false;
    for (const MeshPart& part : f.meshes) {
        size_t tris = part.faceMaterial.size();
        if (part.vertices.empty() || part.indices.size() < tris * 3) continue;
        size_t start = 0;
        while (start < tris) {
            uint32_t mi = part.faceMaterial[start];
            size_t end = start + 1;
            while (end < tris && part.faceMaterial[end] == mi) ++end;
            const MeshMaterial* mm = mi < part.materials.size() ? &part.materials[mi] : nullptr;
            bool translucent = mm && mm->material.diffuse.a < 1.0f;
            if (translucent) p.anyTranslucent = true;
            if (translucent == p.translucent) {
                if (!worldSet) {
                    Note(p, p.device->SetTransform(TransformState::World, world));
                    worldSet = true;
                }
                if (mm) {
                    Note(p, p.device->SetMaterial(mm->material));
                    if (!mm->textureFile.empty())
                        Note(p, p.device->SetTexture(0, TextureRegistry::Find(mm->textureFile.c_str())));
                }
                Note(p, p.device->DrawIndexedTriangles(VertexFormat::Mesh, part.vertices.data(),
                                                       static_cast<uint32_t>(part.vertices.size()),
                                                       part.indices.data() + start * 3,
                                                       static_cast<uint32_t>((end - start) * 3)));
            }
            start = end;
        }
    }
    for (const auto& c : f.children) RenderFrame(p, *c, world);
}

}  // namespace

HResult MeshFile::Load(const char* gamePath) {
    root_.reset();
    if (!gamePath || !*gamePath) return kInvalidArg;
    std::vector<uint8_t> bytes;
    if (!plat::ReadWholeFile(gamePath, bytes)) return kNotFound;
    if (bytes.empty()) return kFail;
    // Our reader keeps the file's vertex array as it is (the morphing and
    // the geometry code index it as the file does).
    auto root = std::make_unique<MeshFrame>();
    if (xfile::Read(bytes, *root)) {
        root_ = std::move(root);
        return kOk;
    }
    // What it cannot read, assimp may.
    root = std::make_unique<MeshFrame>();
    if (!meshdetail::LoadWithAssimp(bytes, *root)) return kFail;
    root_ = std::move(root);
    return kOk;
}

bool meshdetail::LoadWithAssimp(const std::vector<uint8_t>& bytes, MeshFrame& root) {
    // No post-processing; the conversions the importer makes are undone.
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFileFromMemory(bytes.data(), bytes.size(), 0, "x");
    if (!scene || !scene->mRootNode) return false;
    return ConvertNode(scene, scene->mRootNode, root);
}

MeshFrame* MeshFile::FindFrame(const char* frameName) {
    if (!frameName) return nullptr;
    return FindIn(root_.get(), frameName);
}

MeshVertex* MeshFile::FrameVertices(const char* frameName, uint32_t* count) {
    MeshFrame* f = FindFrame(frameName);
    if (!f || f->meshes.empty()) {
        if (count) *count = 0;
        return nullptr;
    }
    if (count) *count = static_cast<uint32_t>(f->meshes[0].vertices.size());
    return f->meshes[0].vertices.data();
}

uint16_t* MeshFile::FrameIndices(const char* frameName, uint32_t* count) {
    MeshFrame* f = FindFrame(frameName);
    if (!f || f->meshes.empty()) {
        if (count) *count = 0;
        return nullptr;
    }
    if (count) *count = static_cast<uint32_t>(f->meshes[0].indices.size());
    return f->meshes[0].indices.data();
}

HResult MeshFile::Render(Device* device) {
    if (!device) return kInvalidArg;
    if (!root_) return kFail;
    Matrix world;
    Material material;
    uint32_t blend = 0, src = 0, dst = 0;
    device->GetTransform(TransformState::World, &world);
    device->GetMaterial(&material);
    Texture* texture = device->GetTexture(0);
    device->GetRenderState(RenderState::AlphaBlendEnable, &blend);
    device->GetRenderState(RenderState::SrcBlend, &src);
    device->GetRenderState(RenderState::DestBlend, &dst);

    RenderPass opaque{device, false};
    RenderFrame(opaque, *root_, world);
    HResult result = opaque.result;
    if (opaque.anyTranslucent) {
        device->SetRenderState(RenderState::AlphaBlendEnable, 1);
        device->SetRenderState(RenderState::SrcBlend, Blend::SrcAlpha);
        device->SetRenderState(RenderState::DestBlend, Blend::InvSrcAlpha);
        RenderPass translucent{device, true};
        RenderFrame(translucent, *root_, world);
        if (Succeeded(result)) result = translucent.result;
        device->SetRenderState(RenderState::AlphaBlendEnable, blend);
        device->SetRenderState(RenderState::SrcBlend, src);
        device->SetRenderState(RenderState::DestBlend, dst);
    }
    device->SetTransform(TransformState::World, world);
    device->SetMaterial(material);
    device->SetTexture(0, texture);
    return result;
}
