// ".x" mesh files (DirectX), text, binary and both compressed forms, read
// from the file's bytes into plain frames and meshes. What the reader
// refuses is not loaded; whatever a file declares, the reader holds no more
// than a few times the file's size.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/types.h"

struct MeshMaterial {
    Material material;      // diffuse (with alpha), specular, power, emissive; ambient = diffuse
    std::string textureFile;  // file name only, or empty
};

// The most vertices 16-bit indices reach.
constexpr size_t kMaxShortIndexVertices = 65536;

struct MeshPart {  // one mesh of a frame
    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;          // triangle list, for up to kMaxShortIndexVertices vertices
    std::vector<uint32_t> wideIndices;      // the triangle list of a part with more (`indices` is then empty)
    std::vector<uint32_t> faceMaterial;     // per triangle, index into materials
    std::vector<MeshMaterial> materials;
    size_t IndexCount() const { return indices.empty() ? wideIndices.size() : indices.size(); }
};

struct MeshFrame {
    std::string name;
    Matrix transform;  // relative to the parent
    std::vector<MeshPart> meshes;
    std::vector<std::unique_ptr<MeshFrame>> children;
};

namespace formats {

// Parses a whole ".x" file into root's children and meshes; false when the
// bytes are not one the reader accepts (root is then left partly filled).
bool ReadXFile(const std::vector<uint8_t>& bytes, MeshFrame& root);

}  // namespace formats
