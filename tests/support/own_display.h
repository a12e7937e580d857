// OwnDisplay: an X server of the test's own (Xvfb on a free display number
// it picks itself), for tests that must not share the pointer, the keyboard
// focus or the server's life with other tests running at the same time.
//
//   qvtest::OwnDisplay display(1024, 768);
//   ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
//   setenv("DISPLAY", display.Name().c_str(), 1);
//
// The server is killed when the object goes (or by Kill, to lose it on purpose).
#pragma once
#include <sys/types.h>

#include <string>

namespace qvtest {

class OwnDisplay {
public:
    OwnDisplay(int width = 1024, int height = 768);
    ~OwnDisplay();
    OwnDisplay(const OwnDisplay&) = delete;
    OwnDisplay& operator=(const OwnDisplay&) = delete;

    // ":N", or empty when the server could not be started.
    const std::string& Name() const { return name_; }
    void Kill();

private:
    pid_t pid_ = -1;
    std::string name_;
};

}  // namespace qvtest
