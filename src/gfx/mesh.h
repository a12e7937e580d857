// ".x" mesh files and the named texture registry their materials use.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formats/xfile.h"
#include "gfx/device.h"

// Named textures: images registered by file name, found by the materials of
// mesh files. One registry for the program.
namespace TextureRegistry {
// Names compare as Windows file names: letter case and any folder part ignored.
void SetSearchPath(const char* folder);  // prefix for file names ("Graphics\")
// Two file names alike but for the letter case of A..Z.
bool SameFileName(const std::string& a, const std::string& b);
// Registers name and reads its image (search path + name) into memory; a name
// already held succeeds without reading; a missing or undecodable file fails.
HResult Create(const char* fileName, uint32_t stage, bool prefer32Bit);
HResult Restore(const char* fileName, Device* device);  // makes the device texture from the image
HResult InvalidateAll();                                 // drops every device texture
HResult Destroy(const char* fileName);                   // kNotFound for an unknown name
Texture* Find(const char* fileName);  // the device texture, or nullptr
}  // namespace TextureRegistry

// A mesh part of more vertices than 16-bit indices reach, as the device
// draws it: pieces in the part's own triangle order, each of one material and
// at most kMaxShortIndexVertices vertices (the part's vertex numbers and the
// piece's own 16-bit triangle list). Made when the file is loaded.
struct MeshPiece {
    uint32_t material = 0;
    std::vector<uint32_t> vertices;
    std::vector<uint16_t> indices;
};
struct MeshPieces {
    const MeshPart* part = nullptr;
    std::vector<MeshPiece> pieces;
};

class MeshFile {
public:
    // Loads text, binary or compressed ".x" files; kOk or a negative code.
    HResult Load(const char* gamePath);
    // The vertex or index array of the first mesh of the frame with that name,
    // in the object's own storage (writable; Render draws what is there). A
    // mesh of more than 65,536 vertices has no 16-bit index array (nullptr and
    // a count of 0; its triangles are in the part's wideIndices).
    MeshVertex* FrameVertices(const char* frameName, uint32_t* count);
    uint16_t* FrameIndices(const char* frameName, uint32_t* count);
    MeshFrame* FindFrame(const char* frameName);
    // Draws every frame under the device's world transform, opaque parts first
    // and translucent ones after them (source alpha / inverse source alpha);
    // restores world, material, stage 0 texture and blend states afterwards.
    HResult Render(Device* device);
    MeshFrame* Root() { return root_.get(); }

private:
    std::unique_ptr<MeshFrame> root_;
    std::vector<MeshPieces> pieces_;  // of the parts too large for 16-bit indices
};
