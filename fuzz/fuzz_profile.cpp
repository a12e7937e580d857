// The INI reader on any bytes. The names looked up come from the file
// itself (and a few fixed ones); the kept-copy reader must answer exactly
// as the plain scan does, and a value written must read back.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/profile.h"

namespace {

// Candidate names: every "[...]" and every text before a '=' in the input,
// cut at line ends.
std::vector<std::string> Names(const std::string& text) {
    std::vector<std::string> names = {"", "S", "OPTIONS", "LANGUAGE", "Name"};
    size_t pos = 0;
    while (pos < text.size() && names.size() < 24) {
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        size_t open = line.find('[');
        if (open != std::string::npos) names.push_back(line.substr(open + 1, line.find(']', open) - open - 1));
        size_t eq = line.find('=');
        if (eq != std::string::npos) names.push_back(line.substr(0, eq));
        pos = end + 1;
    }
    for (std::string& n : names) n = n.c_str();  // C strings end at a zero byte
    return names;
}

// Text the writer may put in a name or value so that it reads back the same
// (names hold no '=' or ']', which would end a key or a section name).
std::string Plain(const std::string& s, bool value) {
    std::string out;
    for (char c : s)
        if (c != '\r' && c != '\n' && c != 0 && (value || (c != '=' && c != ']'))) out += c;
    // the reader trims its blanks (space, tab, vertical tab) from what it
    // reads, and a name must not start a comment or a section header
    for (;;) {
        size_t from = out.find_first_not_of(" \t\v");
        if (from == std::string::npos) return "";
        out = out.substr(from, out.find_last_not_of(" \t\v") - from + 1);
        if (value || (out[0] != ';' && out[0] != '[')) break;
        out.erase(0, 1);
    }
    if (value && out.size() >= 2 && (out[0] == '"' || out[0] == '\'') && out.back() == out[0]) out = "x" + out;
    return out;
}

// Names as a lookup compares them: a caller's name loses its spaces (only
// its spaces), ASCII case ignored.
bool Same(const std::string& a, const std::string& b) {
    auto norm = [](const std::string& s) {
        size_t from = s.find_first_not_of(' ');
        std::string t = from == std::string::npos ? "" : s.substr(from, s.find_last_not_of(' ') - from + 1);
        for (char& c : t)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        return t;
    };
    return norm(a) == norm(b);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qvfuzz::EnterScratchFolder();
    qvfuzz::PutFile("f.ini", data, size);
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> names = Names(text);

    std::vector<std::string> cached, plain;
    std::vector<int> cachedFound, plainFound;
    for (int pass = 0; pass < 2; ++pass) {
        plat::ProfileCacheEnable(pass == 0);
        auto& values = pass == 0 ? cached : plain;
        auto& found = pass == 0 ? cachedFound : plainFound;
        for (size_t i = 0; i < names.size(); ++i)
            for (size_t j = 0; j < names.size(); j += 3) {
                std::string v;
                found.push_back(plat::ProfileGetString(names[i].c_str(), names[j].c_str(), v, "f.ini"));
                values.push_back(v);
            }
        if (pass == 0) {
            // a second time from the kept copy
            for (size_t i = 0; i < names.size(); ++i) {
                std::string v;
                bool f = plat::ProfileGetString(names[i].c_str(), names[0].c_str(), v, "f.ini");
                (void)f;
            }
        }
    }
    plat::ProfileCacheEnable(true);
    if (cached != plain || cachedFound != plainFound) abort();

    std::vector<std::string> sections = plat::ProfileSectionNames("f.ini");
    plat::ProfileCacheEnable(false);
    if (sections != plat::ProfileSectionNames("f.ini")) abort();
    plat::ProfileCacheEnable(true);

    char out[16];
    plat::ProfileReadString("S", "k", "default", out, sizeof out, "f.ini");
    if (std::strlen(out) >= sizeof out) abort();

    // Every eighth input also writes a value (writes sync to disk: slow).
    if (size > 0 && (data[0] & 7) == 0 && names.size() > 6) {
        std::string sec = Plain(names[5], false), key = Plain(names[6], false);
        std::string value = Plain(text.substr(0, 40), true);
        // a key line that would be hidden by an earlier equal section stays unread: skip those
        if (!sec.empty() && !key.empty() && plat::ProfileWriteString(sec.c_str(), key.c_str(), value.c_str(), "f.ini")) {
            std::string back;
            bool again = plat::ProfileGetString(sec.c_str(), key.c_str(), back, "f.ini");
            if (!again || back != value) abort();  // what was written reads back
            // and every other value reads as before
            size_t n = 0;
            for (size_t i = 0; i < names.size(); ++i)
                for (size_t j = 0; j < names.size(); j += 3, ++n) {
                    if (Same(names[i], sec) && Same(names[j], key)) continue;
                    std::string v;
                    bool f = plat::ProfileGetString(names[i].c_str(), names[j].c_str(), v, "f.ini");
                    if (f != static_cast<bool>(cachedFound[n]) || v != cached[n]) abort();
                }
            plat::ProfileCacheEnable(false);
            std::string backPlain;
            bool againPlain = plat::ProfileGetString(sec.c_str(), key.c_str(), backPlain, "f.ini");
            plat::ProfileCacheEnable(true);
            if (again != againPlain || back != backPlain) abort();
        }
    }
    return 0;
}
