// The mesh registry (every ".x" file of the graphics folder, found by file
// name), the mesh images registered for their materials, and the small
// drawing primitives of the scene: textured quads, the scrolling backdrop
// quad and planar shadows.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/fixed_text.h"
#include "gfx/device.h"
#include "gfx/mesh.h"

constexpr unsigned kMaxMeshes = 50;
constexpr unsigned kMaxMeshImages = 200;

extern std::array<std::unique_ptr<MeshFile>, kMaxMeshes> MeshSlots;
extern std::array<FixedText<255>, kMaxMeshes> MeshNames;
extern unsigned MeshCount;
// Changes whenever the registry is loaded or released, so that a cached
// FindMesh result can tell it is stale.
extern unsigned MeshRegistryGeneration;

extern std::array<FixedText<255>, kMaxMeshImages> MeshImageNames;
extern unsigned MeshImageCount;

// Loads every folder + "*.x" file (folder ends in '\'); failures are skipped.
void LoadMeshes(const char* folder);
// The same in two halves: the files are read on worker threads from Start
// on; Finish waits for them and fills the registry (and the log) in the
// folder's order. Nothing is registered in between.
void StartLoadingMeshes(const char* folder);
void FinishLoadingMeshes();
// kOk, or a negative code (kFail when the registry is full).
HResult LoadMesh(const char* folder, const char* fileName);
// Exact, case-sensitive; nullptr when that file was not loaded.
MeshFile* FindMesh(const char* name);
// Renders the whole file with stage 0 cleared first. A missing mesh
// (nullptr) draws nothing and gives kNotFound.
HResult DrawMesh(Device* device, MeshFile* mesh);
void ReleaseMeshes();

// The texture file names the materials of the loaded meshes name.
std::vector<std::string> MeshTextureNames();
// Registers the folder's "*.bmp", then "*.tga", files that a loaded mesh's
// material names (letter case aside) with the texture registry.
void RegisterMeshImages(Device* device, const char* folder);
HResult RegisterMeshImage(Device* device, const char* fileName);
// Invalidates all registry textures and destroys the registered ones; the OR
// of the results.
HResult ReleaseMeshImages();

// Quad corners: 0 (low, low), 1 (high, low), 2 (low, high), 3 (high, high).
extern const uint16_t QuadIndices[6];
extern const QuadVertex QuadTemplate[4];

constexpr uint32_t QUAD_USE_COLOURS = 1;

// One textured quad (texture may be nullptr), lighting off for the draw,
// world = identity. colours is read only with QUAD_USE_COLOURS.
HResult DrawQuad(Device* device, Texture* texture, const Vec3 corners[4], uint32_t flags, const Color colours[4]);

struct QuadCorner {
    float x = 0, y = 0, z = 0;
    Color colour = 0xFFFFFFFF;
};
// A quad whose texture repeats `repeat` times and drifts at uRate / vRate
// quad lengths per second.
HResult DrawScrollingQuad(Device* device, Texture* texture, const QuadCorner corners[4], float time, float repeat,
                          float uRate, float vRate);

// Flattens the geometry (under the current world transform) onto the plane
// along the light and darkens what is behind it; ignores depth.
void DrawShadowGeometry(Device* device, const MeshVertex* vertices, uint32_t vertexCount, const uint16_t* indices,
                        uint32_t indexCount, Vec3 planePoint, Vec3 planeNormal, Vec3 lightDirection);
