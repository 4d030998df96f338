// Stands in for a newer copy of vesk in the relay tests. It reports how it
// was started, may point the manifest at a still newer copy, and exits with
// the code it is told, all from files beside itself:
//   exit_code      the exit code (default 0)
//   next_manifest  copied over $HOME/.claude/plugins/installed_plugins.json
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string read_beside(const fs::path& self, const char* name) {
  std::ifstream in(self.parent_path() / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path self = fs::absolute(argv[0]);
  const char* child = std::getenv("VESK_HANDOFF_CHILD");
  std::cout << "copy " << self.parent_path().filename().string() << " args:";
  for (int i = 1; i < argc; ++i)
    std::cout << ' ' << argv[i];
  std::cout << std::endl;
  std::cerr << "copy " << self.parent_path().filename().string()
            << " VESK_HANDOFF_CHILD=" << (child ? child : "") << std::endl;

  const std::string manifest = read_beside(self, "next_manifest");
  if (!manifest.empty()) {
    const char* home = std::getenv("HOME");
    std::ofstream(fs::path(home) / ".claude/plugins/installed_plugins.json", std::ios::binary)
        << manifest;
  }
  const std::string code = read_beside(self, "exit_code");
  return code.empty() ? 0 : std::atoi(code.c_str());
}
