// write_plugin_manifest INSTALL_DIR: prints the plugin manifest that names
// INSTALL_DIR (handoff::plugin_manifest_json), for scripts that install a
// copy of the tool as the tests do.
#include <cstdio>
#include <iostream>

#include "handoff/manifest.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: write_plugin_manifest INSTALL_DIR\n", stderr);
    return 2;
  }
  std::cout << handoff::plugin_manifest_json(argv[1]);
  return std::cout.flush() ? 0 : 1;
}
