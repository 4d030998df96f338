// The manifests a tool meets besides the suite's own one-record manifest:
// other plugins, several install records, some hundreds of plugins, records
// that do not count, and the tool's own directory written another way. Tables that the trampoline
// and pass-through scenarios run on top of their first case.
#pragma once

#include <filesystem>

namespace scenarios {

// In each manifest shape that names `copy_dir` first, `whoami` in `home`
// hands off to the copy there. Fails the scenario naming the shape.
void check_copy_found_in_each_manifest_shape(const std::filesystem::path& home,
                                             const std::filesystem::path& copy_dir);

// A manifest that names the copy's directory but not in the first install
// record of kiv@nubrae (another plugin's record, a first record without an
// install path) leaves no handoff pending: `whoami` hands off to nothing.
void check_no_handoff_in_each_manifest_shape(const std::filesystem::path& home,
                                             const std::filesystem::path& copy_dir);

// With the running tool's own directory, in each spelling (a trailing
// separator, '.' and '..' components, a symbolic link where the system
// allows one), in the first install record of the manifest of `home` and
// `copy_dir` (a copy) in the second, `list` does not hand off. Fails
// naming the spelling.
void check_own_directory_in_each_spelling(const std::filesystem::path& home,
                                          const std::filesystem::path& copy_dir);

}  // namespace scenarios
