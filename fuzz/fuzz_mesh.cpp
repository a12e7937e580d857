// The ".x" mesh reader on any bytes (text, binary and compressed): what it
// accepts holds indices inside its own vertex arrays.
#include <vector>

#include "formats/xfile.h"

namespace {

void Check(const MeshFrame& f) {
    for (const MeshPart& part : f.meshes)
        for (uint16_t i : part.indices)
            if (i >= part.vertices.size()) __builtin_trap();
    for (const auto& c : f.children) Check(*c);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    MeshFrame root;
    if (formats::ReadXFile(bytes, root)) Check(root);
    return 0;
}
