// Replays fuzz inputs through a target's LLVMFuzzerTestOneInput without
// libFuzzer, so every corpus (with the crash reproducers kept in it) runs as
// a plain test in every build:  fuzz_replay_<target> <file or folder>...
// A folder's files run in name order. Fails when nothing was given to run;
// a crash or a broken check of the target ends the program as it would in
// the fuzzer.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

bool IsFolder(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void Collect(const std::string& path, std::vector<std::string>& files) {
    if (!IsFolder(path)) {
        files.push_back(path);
        return;
    }
    std::vector<std::string> names;
    if (DIR* d = ::opendir(path.c_str())) {
        while (dirent* e = ::readdir(d))
            if (e->d_name[0] != '.') names.push_back(path + "/" + e->d_name);
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    for (const std::string& n : names)
        if (!IsFolder(n)) files.push_back(n);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) Collect(argv[i], files);
    // read first: targets change into a scratch folder of their own
    std::vector<std::pair<std::string, std::vector<uint8_t>>> inputs;
    for (const std::string& f : files) {
        std::ifstream in(f, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "cannot read %s\n", f.c_str());
            return 1;
        }
        inputs.emplace_back(f, std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}));
    }
    if (inputs.empty()) {
        std::fprintf(stderr, "no inputs to replay\n");
        return 1;
    }
    for (const auto& input : inputs) {
        std::fprintf(stderr, "%s\n", input.first.c_str());  // the one that fails is the last named
        LLVMFuzzerTestOneInput(input.second.data(), input.second.size());
    }
    std::printf("replayed %zu inputs\n", inputs.size());
    return 0;
}
