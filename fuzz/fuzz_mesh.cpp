// The ".x" mesh loader on any bytes (our own text, binary and compressed
// reader; what it refuses is not loaded).
#include "fuzz_support.h"
#include "platform/mesh.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qvfuzz::EnterScratchFolder();
    qvfuzz::PutFile("mesh.x", data, size);
    MeshFile mesh;
    if (mesh.Load("mesh.x") == kOk && mesh.Root()) {
        uint32_t n = 0, m = 0;
        MeshVertex* v = mesh.FrameVertices(mesh.Root()->name.c_str(), &n);
        uint16_t* idx = mesh.FrameIndices(mesh.Root()->name.c_str(), &m);
        if (v && idx)
            for (uint32_t i = 0; i < m; ++i) (void)idx[i];
    }
    return 0;
}
