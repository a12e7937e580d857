// The INI text reader on any bytes. The names looked up come from the text
// itself (and a few fixed ones); the index must answer exactly as the plain
// scan does, and a value set must read back with every other value as before.
#include <cstdlib>
#include <string>
#include <vector>

#include "formats/ini.h"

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
    namespace ini = formats::ini;
    std::string text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> names = Names(text);

    // the index answers exactly as the plain scan of the text does
    ini::Index index;
    std::string copy = text;
    index.Build(copy);
    if (index.Text() != text) abort();
    std::vector<std::string> values;
    std::vector<int> found;
    for (size_t i = 0; i < names.size(); ++i)
        for (size_t j = 0; j < names.size(); j += 3) {
            const std::string sec = ini::TrimName(names[i].c_str()), key = ini::TrimName(names[j].c_str());
            std::string plain, indexed;
            const bool a = ini::GetValue(text, sec, key, plain);
            const bool b = index.GetValue(sec, key, indexed);
            if (a != b || plain != indexed) abort();
            found.push_back(a);
            values.push_back(plain);
        }
    if (index.SectionNames() != ini::SectionNames(text)) abort();

    // a value set reads back, and every other value reads as before
    if (names.size() > 6) {
        const std::string sec = ini::TrimName(Plain(names[5], false).c_str());
        const std::string key = ini::TrimName(Plain(names[6], false).c_str());
        const std::string value = Plain(text.substr(0, 40), true);
        if (sec.empty() || key.empty()) return 0;
        const std::string edited = ini::SetValue(text, sec, key, value.c_str());
        std::string back;
        if (!ini::GetValue(edited, sec, key, back) || back != value) abort();
        ini::Index again;
        std::string e2 = edited;
        again.Build(e2);
        size_t n = 0;
        for (size_t i = 0; i < names.size(); ++i)
            for (size_t j = 0; j < names.size(); j += 3, ++n) {
                if (Same(names[i], sec) && Same(names[j], key)) continue;
                const std::string s = ini::TrimName(names[i].c_str()), k = ini::TrimName(names[j].c_str());
                std::string v;
                const bool f = again.GetValue(s, k, v);
                if (f != static_cast<bool>(found[n]) || v != values[n]) abort();
            }
    }
    return 0;
}
