// ".x" mesh files on assimp, and the named texture registry.
#include "platform/mesh.h"

namespace TextureRegistry {
void SetSearchPath(const char*) {}
HResult Create(const char*, uint32_t, bool) { return kFail; }
HResult Restore(const char*, Device*) { return kFail; }
HResult InvalidateAll() { return kOk; }
HResult Destroy(const char*) { return kFail; }
Texture* Find(const char*) { return nullptr; }
}  // namespace TextureRegistry

HResult MeshFile::Load(const char*) { return kFail; }
MeshVertex* MeshFile::FrameVertices(const char*, uint32_t* count) { if (count) *count = 0; return nullptr; }
uint16_t* MeshFile::FrameIndices(const char*, uint32_t* count) { if (count) *count = 0; return nullptr; }
MeshFrame* MeshFile::FindFrame(const char*) { return nullptr; }
HResult MeshFile::Render(Device*) { return kFail; }
