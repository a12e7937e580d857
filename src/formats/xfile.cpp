// Our own reader of ".x" files (text, binary, and both compressed). It keeps
// the mesh data exactly as the file stores it: the vertex array in file
// order, faces with their winding, one normal and one texture coordinate per
// vertex, frame matrices as written.
#include "formats/xfile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// ---- MSZIP (raw deflate blocks sharing one history) ----

class Inflater {
public:
    // Output beyond limit bytes (in all) counts as bad data.
    Inflater(const uint8_t* p, size_t n, std::vector<uint8_t>& out, size_t limit)
        : p_(p), n_(n), out_(out), limit_(limit) {}
    // Decodes deflate blocks up to the final one; false on bad data.
    bool Run() {
        int last;
        do {
            last = Bits(1);
            int type = Bits(2);
            if (bad_) return false;
            if (type == 0) {
                if (!Stored()) return false;
            } else if (type == 1) {
                if (!Fixed()) return false;
            } else if (type == 2) {
                if (!Dynamic()) return false;
            } else {
                return false;
            }
        } while (!last);
        return !bad_;
    }

private:
    struct Huffman {
        short count[16];
        short symbol[320];
    };
    int Bits(int need) {
        long val = bitbuf_;
        while (bitcnt_ < need) {
            if (pos_ >= n_) {
                bad_ = true;
                return 0;
            }
            val |= static_cast<long>(p_[pos_++]) << bitcnt_;
            bitcnt_ += 8;
        }
        bitbuf_ = static_cast<int>(val >> need);
        bitcnt_ -= need;
        return static_cast<int>(val & ((1L << need) - 1));
    }
    bool Stored() {
        bitbuf_ = 0;
        bitcnt_ = 0;
        if (pos_ + 4 > n_) return false;
        unsigned len = p_[pos_] | (p_[pos_ + 1] << 8);
        unsigned nlen = p_[pos_ + 2] | (p_[pos_ + 3] << 8);
        pos_ += 4;
        if (len != (~nlen & 0xFFFF) || pos_ + len > n_ || out_.size() + len > limit_) return false;
        out_.insert(out_.end(), p_ + pos_, p_ + pos_ + len);
        pos_ += len;
        return true;
    }
    int Decode(const Huffman& h) {
        int code = 0, first = 0, index = 0;
        for (int len = 1; len < 16; ++len) {
            code |= Bits(1);
            if (bad_) return -1;
            int count = h.count[len];
            if (code - count < first) return h.symbol[index + (code - first)];
            index += count;
            first += count;
            first <<= 1;
            code <<= 1;
        }
        return -1;
    }
    static bool Build(Huffman& h, const short* length, int n) {
        std::memset(h.count, 0, sizeof h.count);
        for (int s = 0; s < n; ++s) h.count[length[s]]++;
        if (h.count[0] == n) return true;
        int left = 1;
        for (int len = 1; len < 16; ++len) {
            left <<= 1;
            left -= h.count[len];
            if (left < 0) return false;
        }
        short offs[16];
        offs[1] = 0;
        for (int len = 1; len < 15; ++len) offs[len + 1] = static_cast<short>(offs[len] + h.count[len]);
        for (int s = 0; s < n; ++s)
            if (length[s] != 0) h.symbol[offs[length[s]]++] = static_cast<short>(s);
        return true;
    }
    bool Codes(const Huffman& lencode, const Huffman& distcode) {
        static const short lbase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                        31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
        static const short lext[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
        static const short dbase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                                        193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
        static const short dext[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
        for (;;) {
            int sym = Decode(lencode);
            if (sym < 0) return false;
            if (sym < 256) {
                if (out_.size() >= limit_) return false;
                out_.push_back(static_cast<uint8_t>(sym));
            } else if (sym == 256) {
                return true;
            } else {
                sym -= 257;
                if (sym >= 29) return false;
                size_t len = lbase[sym] + Bits(lext[sym]);
                int ds = Decode(distcode);
                if (ds < 0 || ds >= 30) return false;
                size_t dist = dbase[ds] + Bits(dext[ds]);
                if (bad_ || dist > out_.size() || out_.size() + len > limit_) return false;
                size_t from = out_.size() - dist;
                for (size_t i = 0; i < len; ++i) out_.push_back(out_[from + i]);
            }
        }
    }
    bool Fixed() {
        // made once, safely when files are read on several threads at once
        struct FixedCodes {
            Huffman lencode, distcode;
            FixedCodes() {
                short lengths[288];
                int s = 0;
                for (; s < 144; ++s) lengths[s] = 8;
                for (; s < 256; ++s) lengths[s] = 9;
                for (; s < 280; ++s) lengths[s] = 7;
                for (; s < 288; ++s) lengths[s] = 8;
                Build(lencode, lengths, 288);
                for (s = 0; s < 30; ++s) lengths[s] = 5;
                Build(distcode, lengths, 30);
            }
        };
        static const FixedCodes codes;
        return Codes(codes.lencode, codes.distcode);
    }
    bool Dynamic() {
        static const short order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
        short lengths[320];
        int nlen = Bits(5) + 257, ndist = Bits(5) + 1, ncode = Bits(4) + 4;
        if (bad_ || nlen > 286 || ndist > 30) return false;
        int index;
        for (index = 0; index < ncode; ++index) lengths[order[index]] = static_cast<short>(Bits(3));
        for (; index < 19; ++index) lengths[order[index]] = 0;
        Huffman lencode, distcode;
        if (!Build(lencode, lengths, 19)) return false;
        index = 0;
        while (index < nlen + ndist) {
            int sym = Decode(lencode);
            if (sym < 0) return false;
            if (sym < 16) {
                lengths[index++] = static_cast<short>(sym);
            } else {
                short len = 0;
                int rep;
                if (sym == 16) {
                    if (index == 0) return false;
                    len = lengths[index - 1];
                    rep = 3 + Bits(2);
                } else if (sym == 17) {
                    rep = 3 + Bits(3);
                } else {
                    rep = 11 + Bits(7);
                }
                if (index + rep > nlen + ndist) return false;
                while (rep--) lengths[index++] = len;
            }
        }
        if (lengths[256] == 0) return false;
        if (!Build(lencode, lengths, nlen)) return false;
        if (!Build(distcode, lengths + nlen, ndist)) return false;
        return Codes(lencode, distcode);
    }

    const uint8_t* p_;
    size_t n_;
    size_t pos_ = 0;
    int bitbuf_ = 0, bitcnt_ = 0;
    bool bad_ = false;
    std::vector<uint8_t>& out_;
    size_t limit_;
};

// Compressed body: total size, then blocks of (uncompressed size, compressed
// size, "CK", deflate data), each continuing the previous block's history.
// A damaged file cannot make it grow without bound: no block may give more
// than it declares (0 read as 65536), the whole no more than the declared total, and never
// more than kMaxZipRatio times the compressed bytes (real meshes compress a
// few times; a stream that claims more is a bomb, not a mesh).
constexpr size_t kMaxZipRatio = 16;
constexpr size_t kMaxUnzipped = 256u << 20;

bool Unzip(const uint8_t* p, size_t n, std::vector<uint8_t>& out) {
    if (n < 4) return false;
    size_t total = static_cast<size_t>(p[0]) | (static_cast<size_t>(p[1]) << 8) |
                   (static_cast<size_t>(p[2]) << 16) | (static_cast<size_t>(p[3]) << 24);
    // the total counts the 16-byte header the blocks leave out
    size_t limit = std::min({total, kMaxUnzipped, n * kMaxZipRatio});
    out.reserve(std::min(limit, static_cast<size_t>(1) << 20));
    size_t pos = 4;
    while (pos + 4 <= n) {
        size_t usize = p[pos] | (p[pos + 1] << 8);
        size_t csize = p[pos + 2] | (p[pos + 3] << 8);
        pos += 4;
        if (csize < 2 || pos + csize > n || p[pos] != 'C' || p[pos + 1] != 'K') return false;
        size_t before = out.size();
        size_t blockLimit = std::min(limit, before + (usize == 0 ? 65536 : usize));
        Inflater inf(p + pos + 2, csize - 2, out, blockLimit);
        if (!inf.Run()) return false;
        pos += csize;
    }
    return true;
}

// ---- tokens ----

enum class Tok { End, Name, String, Number, NumberList, OBrace, CBrace, Sep, Guid, Other, Bad };

class Lexer {
public:
    Lexer(const uint8_t* p, size_t n, bool binary, bool doubles) : p_(p), n_(n), binary_(binary), doubles_(doubles) {}

    // The next token; numbers of binary lists are handed out one by one.
    Tok Next(std::string& text) {
        text.clear();
        return binary_ ? NextBinary(text) : NextText(text);
    }
    bool binary() const { return binary_; }
    // Bytes not read yet: every value still to come needs at least one.
    size_t Remaining() const { return n_ - pos_; }

    // A number for a data member, skipping separators.
    bool Number(double& v) {
        if (binary_ && listLeft_ > 0) return TakeListValue(v);
        std::string t;
        for (;;) {
            size_t save = pos_;
            Tok k = Next(t);
            if (k == Tok::Sep) continue;
            if (k == Tok::Number) {
                char* end = nullptr;
                v = std::strtod(t.c_str(), &end);
                return end && *end == 0;
            }
            if (k == Tok::NumberList) return TakeListValue(v);
            if (binary_ && k == Tok::Other && lastBinaryScalar_) {
                v = scalar_;
                return true;
            }
            pos_ = save;
            return false;
        }
    }
    bool Int(uint32_t& v) {
        double d;
        if (!Number(d) || d < 0 || d > 4294967295.0) return false;
        v = static_cast<uint32_t>(d);
        return true;
    }
    bool Float(float& v) {
        double d;
        if (!Number(d)) return false;
        v = static_cast<float>(d);
        return true;
    }
    // The next token that is not a separator (numbers left in a list are dropped).
    Tok Peek(std::string& text) {
        size_t save = pos_;
        uint32_t left = listLeft_;
        Tok k;
        do k = Next(text);
        while (k == Tok::Sep);
        pos_ = save;
        listLeft_ = left;
        return k;
    }
    Tok NextSignificant(std::string& text) {
        Tok k;
        do k = Next(text);
        while (k == Tok::Sep);
        return k;
    }
    // Skips to the brace that closes the current object (already inside it).
    bool SkipObject() {
        int depth = 1;
        std::string t;
        while (depth > 0) {
            Tok k = Next(t);  // a binary list's values are passed over by Next
            if (k == Tok::End || k == Tok::Bad) return false;
            if (k == Tok::OBrace) ++depth;
            if (k == Tok::CBrace) --depth;
        }
        return true;
    }

private:
    bool TakeListValue(double& v) {
        if (listLeft_ == 0) return false;
        if (pos_ + listStride_ > n_) return false;
        if (listFloat_) {
            if (listStride_ == 8) {
                double d;
                std::memcpy(&d, p_ + pos_, 8);
                v = d;
            } else {
                float f;
                std::memcpy(&f, p_ + pos_, 4);
                v = f;
            }
        } else {
            uint32_t u;
            std::memcpy(&u, p_ + pos_, 4);
            v = u;
        }
        pos_ += listStride_;
        --listLeft_;
        return true;
    }
    uint32_t U32(size_t at) const {
        return static_cast<uint32_t>(p_[at]) | (static_cast<uint32_t>(p_[at + 1]) << 8) |
               (static_cast<uint32_t>(p_[at + 2]) << 16) | (static_cast<uint32_t>(p_[at + 3]) << 24);
    }
    Tok NextBinary(std::string& text) {
        lastBinaryScalar_ = false;
        if (listLeft_ > 0) {
            // an unread list ends at the next token
            pos_ += static_cast<size_t>(listLeft_) * listStride_;
            listLeft_ = 0;
        }
        if (pos_ + 2 > n_) return Tok::End;
        unsigned t = p_[pos_] | (p_[pos_ + 1] << 8);
        pos_ += 2;
        switch (t) {
        case 1:    // name
        case 2: {  // string
            if (pos_ + 4 > n_) return Tok::Bad;
            uint32_t len = U32(pos_);
            pos_ += 4;
            if (len > n_ - pos_) return Tok::Bad;
            text.assign(reinterpret_cast<const char*>(p_ + pos_), len);
            pos_ += len;
            return t == 1 ? Tok::Name : Tok::String;
        }
        case 3:  // integer
            if (pos_ + 4 > n_) return Tok::Bad;
            scalar_ = U32(pos_);
            pos_ += 4;
            lastBinaryScalar_ = true;
            return Tok::Other;
        case 5:  // guid
            if (pos_ + 16 > n_) return Tok::Bad;
            pos_ += 16;
            return Tok::Guid;
        case 6:    // integer list
        case 7: {  // float list
            if (pos_ + 4 > n_) return Tok::Bad;
            listLeft_ = U32(pos_);
            pos_ += 4;
            listFloat_ = t == 7;
            listStride_ = (t == 7 && doubles_) ? 8 : 4;
            if (static_cast<uint64_t>(listLeft_) * listStride_ > n_ - pos_) return Tok::Bad;
            return Tok::NumberList;
        }
        case 10: return Tok::OBrace;
        case 11: return Tok::CBrace;
        case 19:
        case 20: return Tok::Sep;
        case 0: return Tok::Sep;  // the high half of a string terminator written as a DWORD
        default:
            if (t >= 12 && t <= 18) return Tok::Other;
            if (t == 31 || (t >= 40 && t <= 53)) {
                text = t == 31 ? "template" : "";
                return t == 31 ? Tok::Name : Tok::Other;
            }
            return Tok::Bad;
        }
    }
    static bool WordChar(uint8_t c) {
        return !(c <= ' ' || c == '{' || c == '}' || c == ',' || c == ';' || c == '"' || c == '<' || c == '>' ||
                 c == '#' || c == '/');
    }
    Tok NextText(std::string& text) {
        for (;;) {
            while (pos_ < n_ && p_[pos_] <= ' ') ++pos_;
            if (pos_ >= n_) return Tok::End;
            uint8_t c = p_[pos_];
            if (c == '#' || (c == '/' && pos_ + 1 < n_ && p_[pos_ + 1] == '/')) {
                while (pos_ < n_ && p_[pos_] != '\n') ++pos_;
                continue;
            }
            break;
        }
        uint8_t c = p_[pos_];
        if (c == '{') return ++pos_, Tok::OBrace;
        if (c == '}') return ++pos_, Tok::CBrace;
        if (c == ',' || c == ';') return ++pos_, Tok::Sep;
        if (c == '<') {
            while (pos_ < n_ && p_[pos_] != '>') ++pos_;
            if (pos_ < n_) ++pos_;
            return Tok::Guid;
        }
        if (c == '"') {
            ++pos_;
            size_t start = pos_;
            while (pos_ < n_ && p_[pos_] != '"') ++pos_;
            text.assign(reinterpret_cast<const char*>(p_ + start), pos_ - start);
            if (pos_ < n_) ++pos_;
            return Tok::String;
        }
        size_t start = pos_;
        while (pos_ < n_ && WordChar(p_[pos_])) ++pos_;
        if (pos_ == start) return ++pos_, Tok::Other;
        text.assign(reinterpret_cast<const char*>(p_ + start), pos_ - start);
        uint8_t f = static_cast<uint8_t>(text[0]);
        bool number = (f >= '0' && f <= '9') || f == '-' || f == '+' || f == '.';
        return number ? Tok::Number : Tok::Name;
    }

    const uint8_t* p_;
    size_t n_;
    size_t pos_ = 0;
    bool binary_, doubles_;
    uint32_t listLeft_ = 0;
    size_t listStride_ = 4;
    bool listFloat_ = false;
    bool lastBinaryScalar_ = false;
    double scalar_ = 0;
};

// ---- objects ----

// What a damaged file can make the reader hold is bounded by the file itself:
// a declared count is believed only as far as the bytes left could hold its
// values (each value takes at least one byte), arrays grow only with what is
// really read, and the number of objects and their nesting are capped.
constexpr uint32_t kMaxListEntries = 1000000;
constexpr uint32_t kMaxFaceCorners = 64;
// Vertices of one mesh, the copies that carry a second normal included. A
// mesh of more than kMaxShortIndexVertices keeps 32-bit indices (the device
// draws it in pieces); the count itself is bounded by the file like every list.
constexpr size_t kMaxMeshVertices = 2 * size_t{kMaxListEntries};
constexpr int kMaxDepth = 64;               // frames and objects inside one another
constexpr uint32_t kMaxObjects = 4096;      // frames, meshes and materials of one file

struct RawMesh {
    std::vector<float> positions;      // 3 per vertex
    std::vector<uint32_t> faceStart;   // per face, its first corner in faceCorners; one more at the end
    std::vector<uint32_t> faceCorners;
    std::vector<float> normals;        // 3 per normal
    std::vector<uint32_t> normalStart;
    std::vector<uint32_t> normalCorners;
    std::vector<float> uvs;            // 2 per vertex
    std::vector<uint32_t> faceMaterials;
    std::vector<MeshMaterial> materials;
    size_t FaceCount() const { return faceStart.empty() ? 0 : faceStart.size() - 1; }
};

class Parser {
public:
    explicit Parser(Lexer& lx) : lx_(lx) {}

    bool ParseFile(MeshFrame& root) {
        std::string t;
        for (;;) {
            Tok k = lx_.NextSignificant(t);
            if (k == Tok::End) return true;
            if (k != Tok::Name) return false;
            if (!Object(t, &root, nullptr, true)) return false;
        }
    }

private:
    // After the type name: optional instance name, '{', contents, '}'.
    bool Open(std::string& instance) {
        std::string t;
        Tok k = lx_.NextSignificant(t);
        if (k == Tok::Name) {
            instance = t;
            k = lx_.NextSignificant(t);
        }
        if (k != Tok::OBrace) return false;
        if (lx_.Peek(t) == Tok::Guid) lx_.NextSignificant(t);
        return true;
    }
    bool Close() {
        std::string t;
        return lx_.NextSignificant(t) == Tok::CBrace;
    }
    // One more object of the file; false past the caps.
    bool Count() { return ++objects_ <= kMaxObjects; }

    struct Depth {
        int& d;
        explicit Depth(int& depth) : d(depth) { ++d; }
        ~Depth() { --d; }
        bool ok() const { return d <= kMaxDepth; }
    };

    // One data object of the given type, at top level or inside a frame.
    bool Object(const std::string& type, MeshFrame* frame, RawMesh* mesh, bool topLevel) {
        Depth depth(depth_);
        if (!depth.ok()) return false;
        std::string name;
        if (type == "template") {
            std::string t;
            if (lx_.NextSignificant(t) != Tok::Name) return false;
            if (lx_.NextSignificant(t) != Tok::OBrace) return false;
            return lx_.SkipObject();
        }
        if (!Open(name)) return false;
        if (type == "Frame" && frame) {
            if (!Count()) return false;
            auto child = std::make_unique<MeshFrame>();
            child->name = name;
            if (!FrameBody(*child)) return false;
            frame->children.push_back(std::move(child));
            return true;
        }
        if (type == "FrameTransformMatrix" && frame && !topLevel) {
            for (int i = 0; i < 16; ++i)
                if (!lx_.Float(frame->transform.m[i / 4][i % 4])) return false;
            return lx_.SkipObject();
        }
        if (type == "Mesh" && frame) {
            if (!Count()) return false;
            RawMesh raw;
            if (!MeshBody(raw)) return false;
            MeshPart part;
            if (!Build(raw, part)) return false;
            frame->meshes.push_back(std::move(part));
            return true;
        }
        if (type == "Material") {
            if (!Count()) return false;
            MeshMaterial m;
            if (!MaterialBody(m)) return false;
            if (!name.empty()) named_[name] = m;
            if (mesh) mesh->materials.push_back(m);
            return true;
        }
        (void)mesh;
        return lx_.SkipObject();
    }

    bool FrameBody(MeshFrame& f) {
        std::string t;
        for (;;) {
            Tok k = lx_.NextSignificant(t);
            if (k == Tok::CBrace) return true;
            if (k == Tok::OBrace) {  // a reference
                if (!lx_.SkipObject()) return false;
                continue;
            }
            if (k != Tok::Name) return false;
            if (!Object(t, &f, nullptr, false)) return false;
        }
    }

    // A count of entries of `per` values each, believed as far as the bytes
    // left can hold them.
    bool Declared(uint32_t& n, size_t per) {
        if (!lx_.Int(n) || n > kMaxListEntries) return false;
        return static_cast<size_t>(n) * per <= lx_.Remaining();
    }

    bool FaceList(std::vector<uint32_t>& start, std::vector<uint32_t>& corners) {
        uint32_t n;
        if (!Declared(n, 1)) return false;
        start.clear();
        corners.clear();
        start.reserve(static_cast<size_t>(n) + 1);
        for (uint32_t i = 0; i < n; ++i) {
            uint32_t c;
            if (!lx_.Int(c) || c > kMaxFaceCorners) return false;
            start.push_back(static_cast<uint32_t>(corners.size()));
            for (uint32_t k = 0; k < c; ++k) {
                uint32_t v;
                if (!lx_.Int(v)) return false;
                corners.push_back(v);
            }
        }
        start.push_back(static_cast<uint32_t>(corners.size()));
        return true;
    }

    bool Floats(std::vector<float>& v, uint32_t count, int per) {
        size_t values = static_cast<size_t>(count) * per;
        if (count > kMaxListEntries || values > lx_.Remaining()) return false;
        v.resize(values);
        for (float& f : v)
            if (!lx_.Float(f)) return false;
        return true;
    }

    bool MeshBody(RawMesh& m) {
        uint32_t nv;
        if (!lx_.Int(nv) || nv > kMaxListEntries || !Floats(m.positions, nv, 3)) return false;
        if (!FaceList(m.faceStart, m.faceCorners)) return false;
        std::string t;
        for (;;) {
            Tok k = lx_.NextSignificant(t);
            if (k == Tok::CBrace) return true;
            if (k != Tok::Name) return false;
            std::string name;
            if (t == "MeshNormals") {
                if (!Open(name)) return false;
                uint32_t nn;
                if (!lx_.Int(nn) || !Floats(m.normals, nn, 3) || !FaceList(m.normalStart, m.normalCorners) ||
                    !lx_.SkipObject())
                    return false;
            } else if (t == "MeshTextureCoords") {
                if (!Open(name)) return false;
                uint32_t nt;
                if (!lx_.Int(nt) || !Floats(m.uvs, nt, 2) || !lx_.SkipObject()) return false;
            } else if (t == "MeshMaterialList") {
                if (!Open(name) || !MaterialList(m)) return false;
            } else {
                if (!Object(t, nullptr, nullptr, false)) return false;
            }
        }
    }

    bool MaterialList(RawMesh& m) {
        uint32_t nm, nf;
        if (!lx_.Int(nm) || !Declared(nf, 1)) return false;
        m.faceMaterials.resize(nf);
        for (uint32_t& i : m.faceMaterials)
            if (!lx_.Int(i)) return false;
        std::string t;
        for (;;) {
            Tok k = lx_.NextSignificant(t);
            if (k == Tok::CBrace) return true;
            if (k == Tok::OBrace) {  // {Name}: a material defined earlier
                std::string ref;
                if (lx_.NextSignificant(ref) != Tok::Name) return false;
                if (!Close()) return false;
                if (!Count()) return false;
                auto it = named_.find(ref);
                MeshMaterial mm;
                if (it != named_.end()) {
                    mm = it->second;
                } else {
                    mm.material.diffuse = mm.material.ambient = {1, 1, 1, 1};
                }
                m.materials.push_back(mm);
                continue;
            }
            if (k != Tok::Name) return false;
            if (!Object(t, nullptr, &m, false)) return false;
        }
    }

    bool MaterialBody(MeshMaterial& mm) {
        Material& m = mm.material;
        float s[3], e[3];
        if (!lx_.Float(m.diffuse.r) || !lx_.Float(m.diffuse.g) || !lx_.Float(m.diffuse.b) || !lx_.Float(m.diffuse.a) ||
            !lx_.Float(m.power) || !lx_.Float(s[0]) || !lx_.Float(s[1]) || !lx_.Float(s[2]) || !lx_.Float(e[0]) ||
            !lx_.Float(e[1]) || !lx_.Float(e[2]))
            return false;
        m.ambient = m.diffuse;
        m.specular = {s[0], s[1], s[2], 1};
        m.emissive = {e[0], e[1], e[2], 1};
        std::string t;
        for (;;) {
            Tok k = lx_.NextSignificant(t);
            if (k == Tok::CBrace) return true;
            if (k != Tok::Name) return false;
            std::string name;
            if (t == "TextureFilename" || t == "TextureFileName") {
                if (!Open(name)) return false;
                std::string file;
                if (lx_.NextSignificant(file) != Tok::String) return false;
                size_t cut = file.find_last_of("\\/");
                mm.textureFile = cut == std::string::npos ? file : file.substr(cut + 1);
                if (!lx_.SkipObject()) return false;
            } else if (!Object(t, nullptr, nullptr, false)) {
                return false;
            }
        }
    }

    // The file's mesh as a part: vertices in file order (a vertex whose faces
    // give it different normals is repeated at the end for the others).
    static bool Build(RawMesh& raw, MeshPart& part) {
        size_t nv = raw.positions.size() / 3;
        part.vertices.assign(nv, MeshVertex{});
        for (size_t i = 0; i < nv; ++i) {
            MeshVertex& v = part.vertices[i];
            v.x = raw.positions[3 * i];
            v.y = raw.positions[3 * i + 1];
            v.z = raw.positions[3 * i + 2];
            if (2 * i + 1 < raw.uvs.size()) {
                v.u = raw.uvs[2 * i];
                v.v = raw.uvs[2 * i + 1];
            }
        }
        std::vector<float>().swap(raw.positions);
        std::vector<float>().swap(raw.uvs);
        const size_t faceCount = raw.FaceCount();
        bool normals = !raw.normals.empty() && raw.normalStart.size() == raw.faceStart.size();
        std::vector<int> normalOf(nv, -1);  // normal index a file vertex carries
        std::vector<uint32_t>& corners = raw.faceCorners;  // rewritten in place where a copy takes over
        for (size_t f = 0; f < faceCount; ++f) {
            uint32_t first = raw.faceStart[f], count = raw.faceStart[f + 1] - first;
            uint32_t nFirst = normals ? raw.normalStart[f] : 0;
            uint32_t nCount = normals ? raw.normalStart[f + 1] - nFirst : 0;
            for (uint32_t k = 0; k < count; ++k) {
                uint32_t vi = corners[first + k];
                if (vi >= nv) return false;
                if (!normals) continue;
                if (k >= nCount) continue;
                uint32_t ni = raw.normalCorners[nFirst + k];
                if (static_cast<size_t>(ni) * 3 + 2 >= raw.normals.size()) return false;
                if (normalOf[vi] < 0) {
                    normalOf[vi] = static_cast<int>(ni);
                } else if (normalOf[vi] != static_cast<int>(ni) &&
                           std::memcmp(&raw.normals[3 * ni], &raw.normals[3 * normalOf[vi]], 3 * sizeof(float)) != 0) {
                    // another normal at this corner: a copy of the vertex carries it
                    if (part.vertices.size() >= kMaxMeshVertices) return false;
                    MeshVertex copy = part.vertices[vi];
                    copy.nx = raw.normals[3 * ni];
                    copy.ny = raw.normals[3 * ni + 1];
                    copy.nz = raw.normals[3 * ni + 2];
                    corners[first + k] = static_cast<uint32_t>(part.vertices.size());
                    part.vertices.push_back(copy);
                    normalOf.push_back(static_cast<int>(ni));
                    continue;
                }
                MeshVertex& v = part.vertices[vi];
                v.nx = raw.normals[3 * ni];
                v.ny = raw.normals[3 * ni + 1];
                v.nz = raw.normals[3 * ni + 2];
            }
        }
        if (part.vertices.size() > kMaxMeshVertices) return false;
        const bool wide = part.vertices.size() > kMaxShortIndexVertices;
        part.materials = raw.materials;
        if (part.materials.empty()) {
            MeshMaterial white;
            white.material.diffuse = white.material.ambient = {1, 1, 1, 1};
            part.materials.push_back(white);
        }
        std::vector<float> accum;  // face normals summed per vertex, for files without normals
        if (!normals) accum.assign(part.vertices.size() * 3, 0.0f);
        for (size_t f = 0; f < faceCount; ++f) {
            uint32_t first = raw.faceStart[f], count = raw.faceStart[f + 1] - first;
            uint32_t mat = 0;
            if (!raw.faceMaterials.empty()) mat = raw.faceMaterials[std::min(f, raw.faceMaterials.size() - 1)];
            if (mat >= part.materials.size()) mat = 0;
            for (uint32_t k = 1; k + 1 < count; ++k) {
                uint32_t a = corners[first], b = corners[first + k], c = corners[first + k + 1];
                if (wide) {
                    part.wideIndices.insert(part.wideIndices.end(), {a, b, c});
                } else {
                    part.indices.push_back(static_cast<uint16_t>(a));
                    part.indices.push_back(static_cast<uint16_t>(b));
                    part.indices.push_back(static_cast<uint16_t>(c));
                }
                part.faceMaterial.push_back(mat);
                if (!normals) {
                    const MeshVertex &va = part.vertices[a], &vb = part.vertices[b], &vc = part.vertices[c];
                    float e1x = vb.x - va.x, e1y = vb.y - va.y, e1z = vb.z - va.z;
                    float e2x = vc.x - va.x, e2y = vc.y - va.y, e2z = vc.z - va.z;
                    float n[3] = {e1y * e2z - e1z * e2y, e1z * e2x - e1x * e2z, e1x * e2y - e1y * e2x};
                    for (uint32_t vi : {a, b, c})
                        for (int j = 0; j < 3; ++j) accum[3 * vi + j] += n[j];
                }
            }
        }
        if (!normals) {
            for (size_t i = 0; i < part.vertices.size(); ++i) {
                float x = accum[3 * i], y = accum[3 * i + 1], z = accum[3 * i + 2];
                float l = std::sqrt(x * x + y * y + z * z);
                if (l > 0) {
                    part.vertices[i].nx = x / l;
                    part.vertices[i].ny = y / l;
                    part.vertices[i].nz = z / l;
                }
            }
        }
        return true;
    }

    Lexer& lx_;
    std::map<std::string, MeshMaterial> named_;
    int depth_ = 0;
    uint32_t objects_ = 0;
};

}  // namespace

namespace formats {

bool ReadXFile(const std::vector<uint8_t>& bytes, MeshFrame& root) {
    if (bytes.size() < 16 || std::memcmp(bytes.data(), "xof ", 4) != 0) return false;
    std::string format(reinterpret_cast<const char*>(bytes.data() + 8), 4);
    bool doubles = std::memcmp(bytes.data() + 12, "0064", 4) == 0;
    std::vector<uint8_t> body;
    const uint8_t* p = bytes.data() + 16;
    size_t n = bytes.size() - 16;
    bool binary;
    if (format == "txt ") {
        binary = false;
    } else if (format == "bin ") {
        binary = true;
    } else if (format == "tzip" || format == "bzip") {
        if (!Unzip(p, n, body)) return false;
        p = body.data();
        n = body.size();
        binary = format == "bzip";
    } else {
        return false;
    }
    Lexer lx(p, n, binary, doubles);
    Parser parser(lx);
    return parser.ParseFile(root);
}

}  // namespace formats
