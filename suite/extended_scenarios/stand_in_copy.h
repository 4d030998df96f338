// The suite's stand-in (stand_ins/stand_in.cpp) as the copy a chain root
// relays to: installed under the tool's own file name, with the mode that
// says how it misbehaves, and read back from the files it leaves beside
// itself.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace scenarios {

// The stand-in: in an installed kit, in its folder of programs; else where
// the build put it.
std::filesystem::path stand_in_exe();

// Defined in a source that the build generates: where the build put it,
// relative to the scenario executable's folder.
extern const std::string_view BUILT_STAND_IN_EXE;

// Installs the stand-in as a newer copy while a tool may be running: copies
// it into `dir` under the tool's file name with its mode beside it
// ("hands-back", "exits 7", ...), then points the manifest of `home` at
// `dir`. Returns the copy's path. Fails the scenario with "failed to copy
// the stand-in: <error>".
std::filesystem::path install_stand_in(const std::filesystem::path& home,
                                       const std::filesystem::path& dir, std::string_view mode);

// The process ids of the stand-in's starts so far, in order.
std::vector<std::int64_t> stand_in_starts(const std::filesystem::path& dir);

// The file a slow-to-stop stand-in writes as it ends.
std::filesystem::path stand_in_end_marker(const std::filesystem::path& dir);
// The file a stand-in that notes its call writes: `arg WORD` and
// `env NAME=VALUE` lines.
std::filesystem::path stand_in_call(const std::filesystem::path& dir);
// The file a waiting stand-in waits for.
std::filesystem::path stand_in_go_marker(const std::filesystem::path& dir);

}  // namespace scenarios
