#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "app/app.h"
#include "platform/large_heap_pages.h"

int main(int argc, char* argv[]) {
  vantory::preferLargeHeapPages();
#if defined(__linux__)
  // Without any display server (a console session, a CI machine) fall back to the off-screen
  // platform instead of aborting, so the program still starts and runs its timers.
  bool answerOnly = false;  // --version and --help need no platform at all
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg(argv[i]);
    answerOnly = answerOnly || arg == "--version" || arg == "--help" || arg == "-h";
  }
  if (!answerOnly && std::getenv("QT_QPA_PLATFORM") == nullptr && std::getenv("DISPLAY") == nullptr &&
      std::getenv("WAYLAND_DISPLAY") == nullptr) {
    std::fputs("vantory: no display found, running off-screen\n", stderr);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
#endif
  return vantory::appMain(argc, argv);
}
