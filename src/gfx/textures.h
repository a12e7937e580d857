// Textures of image files: decoding a file (our own BMP and TGA readers,
// PNG and JPG through SDL2_image), decoding ahead on worker threads, and the
// table of file textures shared by everything that draws a file.
#pragma once
#include <string>
#include <vector>

#include "formats/image.h"
#include "gfx/device.h"

// Reads BMP (also RLE and 16-bit), TGA (also RLE and colour-mapped), PNG, JPG.
// With `sheet`, a sheet of cells is kept only down to its rows in use (a TGA
// is decoded only that far; out.keptRows tells).
bool LoadImageFile(const char* gamePath, Image& out, const formats::SheetRows& sheet = {});

// Textures of image files, shared by everything that draws a file (the
// sprite manager, the mesh texture registry): one texture per device, path
// (as written) and mip chain length, counted; the last release frees it.
// decoded, when given, holds the file's pixels already decoded (they are
// taken, and freed once uploaded); otherwise pixels decoded ahead by
// PrefetchImages are used, or the file is read now. nullptr when the file
// cannot be read (nothing is held then).
Texture* AcquireFileTexture(Device* device, const char* gamePath, const TextureOptions& options,
                            Image* decoded = nullptr);
void ReleaseFileTexture(Device* device, Texture* texture);
// How many holders a shared texture has (0 for one this table does not hold).
int FileTextureHolders(Device* device, Texture* texture);

// Decodes image files on worker threads, ahead of their use; a later
// TakePrefetchedImage (or AcquireFileTexture) of the same path waits for its
// file and takes the pixels. Files nobody will take are dropped (after their
// decode ends) by DropPrefetchedImages.
void PrefetchImages(const std::vector<std::string>& gamePaths);
// The same, a file with the rows of cells to keep of it (a font sheet).
struct ImageRequest {
    std::string path;
    formats::SheetRows sheet;
};
void PrefetchImages(const std::vector<ImageRequest>& requests);
// found: whether the path was prefetched at all (the result says whether it decoded).
bool TakePrefetchedImage(const char* gamePath, Image& out, bool* found = nullptr);
void DropPrefetchedImages(const std::vector<std::string>& gamePaths);
// Waits for every decode still running and drops what nobody took: every
// way out of the program that skips the loading's end calls it (a start-up
// that fails), so no worker outlives what it reads.
void DropAllPrefetchedImages();
// How many prefetch workers are running or not yet joined (tests).
size_t PrefetchWorkers();
// A thread that decoded images ends: what the image library kept for it
// (its error text) is freed.
void ImageDecoderThreadEnds();
