/*
 * Makes the directory with mkdtemp and remembers in previous_ where to return. path_ is filled
 * only after mkdtemp succeeds, so an empty path_ tells the destructor that there is nothing to
 * remove. The file helpers build their names from path_ through File.
 */
#include "support/temp_dir.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace qvtest {

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::error_code ec;
    previous_ = fs::current_path(ec).string();
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/qv_test_XXXXXX";
    // mkdtemp overwrites the six X's in place, so it needs a writable, null-terminated buffer.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) {
        ADD_FAILURE() << "could not make a temporary directory from " << pattern;
        return;
    }
    path_ = buf.data();
    if (chdir(path_.c_str()) != 0) ADD_FAILURE() << "could not change into " << path_;
}

TempDir::~TempDir() {
    // Leaving comes before removal, so the process does not stay in a deleted directory.
    if (!previous_.empty() && chdir(previous_.c_str()) != 0) {
        // the old directory is gone; anywhere but the one removed below
        if (chdir("/") != 0) {}
    }
    if (!path_.empty()) {
        std::error_code ec;
        // The error code form keeps a failed removal from throwing out of the destructor.
        fs::remove_all(path_, ec);
    }
}

std::string TempDir::File(const std::string& name) const { return path_ + "/" + name; }

bool TempDir::Write(const std::string& name, const std::string& content) const {
    fs::path p = File(name);
    std::error_code ec;
    if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
    std::ofstream f(p, std::ios::binary);
    f << content;
    // Flushing before the test lets a write error, such as a full disk, show in the result.
    return static_cast<bool>(f.flush());
}

std::string TempDir::Read(const std::string& name) const {
    std::ifstream f(File(name), std::ios::binary);
    if (!f) return "";
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

bool TempDir::Exists(const std::string& name) const {
    std::error_code ec;
    return fs::exists(File(name), ec);
}

}  // namespace qvtest
