// ".x" mesh files, and the named texture registry their materials use.
//
// Files are read by our own ".x" reader (formats/xfile.h), which keeps the
// data exactly as the file has it; what it refuses is not loaded.
#include "gfx/mesh.h"

#include <cmath>
#include <cstring>

#include "gfx/mesh_registry.h"
#include "gfx/textures.h"
#include "platform/files.h"

// ---- texture registry ----

namespace {

// An entry outlives its device texture: name and path stay, so Restore can make the texture again.
// texture and device are set and cleared together, because the release needs both.
struct RegisteredTexture {
    std::string name;  // file name as registered
    std::string path;  // search path + name when it was registered
    uint32_t stage = 0;
    Image image;       // decoded at creation; freed once the device texture is made
    Texture* texture = nullptr;
    Device* device = nullptr;
};

std::string g_searchPath;
std::vector<RegisteredTexture> g_textures;

// The file-name part of a path, either separator.
std::string BaseName(const char* path) {
    std::string s = path ? path : "";
    // Only the part after the last separator identifies a texture, so files of the same name in
    // two folders share one entry.
    size_t p = s.find_last_of("\\/");
    return p == std::string::npos ? s : s.substr(p + 1);
}

// Texture names compare as Windows file names do: without regard to case.
RegisteredTexture* FindEntry(const char* fileName) {
    // The result points into g_textures and holds only until an entry is added or erased.
    std::string n = BaseName(fileName);
    for (RegisteredTexture& t : g_textures)
        if (TextureRegistry::SameFileName(t.name, n)) return &t;
    return nullptr;
}

void DropTexture(RegisteredTexture& t) {
    if (t.texture && t.device) ReleaseFileTexture(t.device, t.texture);
    t.texture = nullptr;
    t.device = nullptr;
}

}  // namespace

namespace TextureRegistry {

bool SameFileName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        // Only ASCII letters are folded, without regard to the locale; other bytes must match
        // exactly.
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

void SetSearchPath(const char* folder) { g_searchPath = folder ? folder : ""; }

HResult Create(const char* fileName, uint32_t stage, bool prefer32Bit) {
    (void)prefer32Bit;  // textures are always 32 bits per pixel
    if (!fileName || !*fileName) return kInvalidArg;
    // A name already held keeps its first path, stage and image, even if the search path has
    // changed since.
    if (FindEntry(fileName)) return kOk;
    RegisteredTexture t;
    t.name = BaseName(fileName);
    // The prefix is joined as it stands, so it must end in its own separator. The full path is
    // fixed here, and a later SetSearchPath does not change what Restore reads.
    t.path = g_searchPath + fileName;
    t.stage = stage;
    // decoded ahead on a worker thread when the caller asked for it
    bool prefetched = false;
    bool ok = TakePrefetchedImage(t.path.c_str(), t.image, &prefetched);
    // A file that was prefetched but did not decode is not tried a second time: prefetched is then
    // true and ok stays false.
    if (!prefetched) ok = LoadImageFile(t.path.c_str(), t.image);
    if (!ok) return plat::FileExists(t.path.c_str()) ? kFail : kNotFound;
    g_textures.push_back(std::move(t));
    return kOk;
}

HResult Restore(const char* fileName, Device* device) {
    if (!device) return kInvalidArg;
    RegisteredTexture* t = FindEntry(fileName);
    if (!t) return kNotFound;
    // a texture of another device went with that device
    if (t->device != device) t->texture = nullptr, t->device = nullptr;
    // After the check above, only a texture made on this same device is left to release. Giving it
    // back before acquiring keeps the entry at one hold on the shared texture.
    DropTexture(*t);
    // One level (the registry's textures have no mip chain), shared with
    // anyone else drawing the same file; the decoded pixels go once it is
    // made (a later restore reads the file again).
    TextureOptions opt;
    opt.mipLevels = 1;
    Texture* tex = AcquireFileTexture(device, t->path.c_str(), opt, &t->image);
    // The pixels are dropped on failure as well, so the next attempt starts from the file. The
    // entry then has no texture, and Find returns nullptr for it.
    t->image = Image{};
    if (!tex) return plat::FileExists(t->path.c_str()) ? kOutOfMemory : kNotFound;
    t->texture = tex;
    t->device = device;
    return kOk;
}

HResult InvalidateAll() {
    for (RegisteredTexture& t : g_textures) DropTexture(t);
    return kOk;
}

HResult Destroy(const char* fileName) {
    RegisteredTexture* t = FindEntry(fileName);
    if (!t) return kNotFound;
    DropTexture(*t);
    // Erasing shifts the entries behind this one, so t and other pointers into the vector must not
    // be used afterwards.
    g_textures.erase(g_textures.begin() + (t - g_textures.data()));
    return kOk;
}

// Unlike InvalidateAll, this clears the pointers without ReleaseFileTexture, because the textures
// went with the device. The shared file table is then told to drop its own records of that device.
void ForgetDevice(Device* device) {
    for (RegisteredTexture& t : g_textures) {
        if (t.device != device) continue;
        t.texture = nullptr;
        t.device = nullptr;
    }
    gfxfiles::ForgetDevice(device);
}

Texture* Find(const char* fileName) {
    // nullptr means either an unknown name or an entry whose device texture has not been made or
    // was dropped.
    RegisteredTexture* t = FindEntry(fileName);
    return t ? t->texture : nullptr;
}

}  // namespace TextureRegistry

// ---- mesh files ----

namespace {

// The search is depth first, a frame before its children, so the first match in that order wins
// when names repeat. The comparison is exact, letter case included.
MeshFrame* FindIn(MeshFrame* f, const char* name) {
    if (!f) return nullptr;
    if (f->name == name) return f;
    for (auto& c : f->children)
        if (MeshFrame* r = FindIn(c.get(), name)) return r;
    return nullptr;
}

// State of one walk over the frame tree, which draws either the opaque or the translucent parts.
// anyTranslucent is also filled in by the opaque walk and tells Render whether a second one is
// needed.
struct RenderPass {
    Device* device;
    bool translucent;
    const std::vector<MeshPieces>* pieces = nullptr;
    HResult result = kOk;
    bool anyTranslucent = false;
};

// Splits a part of 32-bit indices into pieces the device can draw.
MeshPieces SplitPart(const MeshPart& part) {
    MeshPieces out;
    // The pieces remember the part by address, and PiecesOf looks it up that way, so the mesh
    // lists of the tree must not be moved or resized while the pieces are in use.
    out.part = &part;
    const size_t tris = part.faceMaterial.size();
    // With fewer than three indices per face the part gets no pieces, and RenderFrame draws
    // nothing for it.
    if (part.wideIndices.size() < tris * 3) return out;
    // Maps a vertex number of the part to its place in the current piece, -1 when it is not there
    // yet. close() resets only the entries the piece used, which avoids clearing the whole table
    // for each piece.
    std::vector<int32_t> localOf(part.vertices.size(), -1);
    MeshPiece piece;
    auto close = [&]() {
        if (piece.indices.empty()) return;
        for (uint32_t v : piece.vertices) localOf[v] = -1;
        out.pieces.push_back(std::move(piece));
        piece = MeshPiece{};
    };
    for (size_t t = 0; t < tris; ++t) {
        const uint32_t mat = part.faceMaterial[t];
        const uint32_t* tri = &part.wideIndices[t * 3];
        // Counts the corners this triangle would add. A new vertex named twice by one triangle
        // counts twice, which can only close a piece early and cannot overfill it.
        size_t fresh = 0;
        for (int k = 0; k < 3; ++k) fresh += localOf[tri[k]] < 0 ? 1 : 0;
        // A piece one vertex short of the limit still takes a triangle with one new corner but is
        // closed before one with two. A change of material closes it too, even if that material
        // was used earlier, which keeps the triangles in their order.
        if (!piece.indices.empty() && (mat != piece.material || piece.vertices.size() + fresh > kMaxShortIndexVertices))
            close();
        piece.material = mat;
        // The places are looked up again here because close() may have just emptied the map;
        // corners shared with the closed piece are then added anew.
        for (int k = 0; k < 3; ++k) {
            int32_t& local = localOf[tri[k]];
            if (local < 0) {
                local = static_cast<int32_t>(piece.vertices.size());
                piece.vertices.push_back(tri[k]);
            }
            piece.indices.push_back(static_cast<uint16_t>(local));
        }
    }
    // The loop closes a piece only when another triangle follows, so the last one is stored here.
    close();
    return out;
}

void SplitFrames(const MeshFrame& f, std::vector<MeshPieces>& out) {
    for (const MeshPart& part : f.meshes)
        if (!part.wideIndices.empty()) out.push_back(SplitPart(part));
    for (const auto& c : f.children) SplitFrames(*c, out);
}

const MeshPieces* PiecesOf(const RenderPass& p, const MeshPart& part) {
    if (!p.pieces) return nullptr;
    for (const MeshPieces& m : *p.pieces)
        if (m.part == &part) return &m;
    return nullptr;
}

// Keeps the first failure and lets drawing go on, so one failing call does not stop the rest of
// the model.
void Note(RenderPass& p, HResult r) {
    if (Failed(r) && Succeeded(p.result)) p.result = r;
}

void RenderFrame(RenderPass& p, const MeshFrame& f, const Matrix& parent) {
    // The frame's own transform applies first and its parent's after it; the product is handed
    // down to the children as their parent.
    Matrix world = MatrixMultiply(f.transform, parent);
    bool worldSet = false;
    for (const MeshPart& part : f.meshes) {
        size_t tris = part.faceMaterial.size();
        if (!part.wideIndices.empty()) {
            // in pieces of 16-bit indices, each with the vertices it uses
            const MeshPieces* pieces = PiecesOf(p, part);
            if (!pieces) continue;
            std::vector<MeshVertex> local;
            for (const MeshPiece& piece : pieces->pieces) {
                // A material number outside the part's list gives no material: the piece counts as
                // opaque and is drawn with whatever the device has set.
                const MeshMaterial* mm = piece.material < part.materials.size() ? &part.materials[piece.material] : nullptr;
                bool translucent = mm && mm->material.diffuse.a < 1.0f;
                // Noted before the pass filter below, since the opaque walk skips these pieces yet
                // must report that they exist.
                if (translucent) p.anyTranslucent = true;
                if (translucent != p.translucent) continue;
                // The world transform is sent once per frame and pass, and only when something of
                // the frame is drawn in it.
                if (!worldSet) {
                    Note(p, p.device->SetTransform(TransformState::World, world));
                    worldSet = true;
                }
                if (mm) {
                    Note(p, p.device->SetMaterial(mm->material));
                    if (!mm->textureFile.empty())
                        Note(p, p.device->SetTexture(0, TextureRegistry::Find(mm->textureFile.c_str())));
                }
                local.resize(piece.vertices.size());
                // Vertices are gathered from the part at every draw, so changes made through
                // FrameVertices show up. The triangle lists were fixed at load, and later edits to
                // wideIndices have no effect here.
                for (size_t i = 0; i < piece.vertices.size(); ++i) local[i] = part.vertices[piece.vertices[i]];
                Note(p, p.device->DrawIndexedTriangles(VertexFormat::Mesh, local.data(),
                                                       static_cast<uint32_t>(local.size()), piece.indices.data(),
                                                       static_cast<uint32_t>(piece.indices.size())));
            }
            continue;
        }
        if (part.vertices.empty() || part.indices.size() < tris * 3) continue;
        size_t start = 0;
        // Neighbouring faces of one material go out in one call. Face materials 0,0,1,1,1 give two
        // draws: 6 indices from index 0, then 9 from index 6. The whole vertex array goes with
        // each, as the indices count from its start.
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
    // The old model goes before any check, so a failed load leaves the object empty and pointers
    // from FindFrame, FrameVertices or FrameIndices no longer hold. pieces_ is cleared with it
    // because it points into the old tree.
    root_.reset();
    pieces_.clear();
    if (!gamePath || !*gamePath) return kInvalidArg;
    std::vector<uint8_t> bytes;
    if (!plat::ReadWholeFile(gamePath, bytes, plat::kMaxMeshFileBytes)) return kNotFound;
    if (bytes.empty()) return kFail;
    // Our reader keeps the file's vertex array as it is (the morphing and
    // the geometry code index it as the file does).
    auto root = std::make_unique<MeshFrame>();
    // The file is read into a separate tree that becomes root_ only on success, so a half-read
    // model is not kept.
    if (formats::ReadXFile(bytes, *root)) {
        root_ = std::move(root);
        pieces_.clear();
        SplitFrames(*root_, pieces_);
        return kOk;
    }
    return kFail;
}

MeshFrame* MeshFile::FindFrame(const char* frameName) {
    if (!frameName) return nullptr;
    return FindIn(root_.get(), frameName);
}

// Only the first mesh of the frame is reachable here. count may be null; when given, it is set to
// 0 if the frame is not found or has no mesh.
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
    return f->meshes[0].indices.empty() ? nullptr : f->meshes[0].indices.data();
}

HResult MeshFile::Render(Device* device) {
    if (!device) return kInvalidArg;
    if (!root_) return kFail;
    Matrix world;
    Material material;
    uint32_t blend = 0, src = 0, dst = 0;
    // The caller's state is saved before drawing. The world transform read here is also the parent
    // of the root frame, so the caller places the model with it.
    device->GetTransform(TransformState::World, &world);
    device->GetMaterial(&material);
    Texture* texture = device->GetTexture(0);
    device->GetRenderState(RenderState::AlphaBlendEnable, &blend);
    device->GetRenderState(RenderState::SrcBlend, &src);
    device->GetRenderState(RenderState::DestBlend, &dst);

    RenderPass opaque{device, false, &pieces_};
    RenderFrame(opaque, *root_, world);
    HResult result = opaque.result;
    // Blend states are changed only when the first walk met something translucent, and so are put
    // back inside this branch. The opaque walk runs under the caller's blend states.
    if (opaque.anyTranslucent) {
        device->SetRenderState(RenderState::AlphaBlendEnable, 1);
        device->SetRenderState(RenderState::SrcBlend, Blend::SrcAlpha);
        device->SetRenderState(RenderState::DestBlend, Blend::InvSrcAlpha);
        RenderPass translucent{device, true, &pieces_};
        RenderFrame(translucent, *root_, world);
        if (Succeeded(result)) result = translucent.result;
        device->SetRenderState(RenderState::AlphaBlendEnable, blend);
        device->SetRenderState(RenderState::SrcBlend, src);
        device->SetRenderState(RenderState::DestBlend, dst);
    }
    // World, material and texture are restored in every case, since both walks may change them.
    device->SetTransform(TransformState::World, world);
    device->SetMaterial(material);
    device->SetTexture(0, texture);
    return result;
}
