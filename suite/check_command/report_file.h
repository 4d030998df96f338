// The JUnit report's file: checked before the first scenario, where an
// earlier report is removed, and written at the end as a new file renamed
// over the path, with the mode of any file the user makes (0666 less the
// umask) and the bytes as given.
#pragma once

#include <filesystem>
#include <string_view>
#include <system_error>

namespace check_command {

// Makes the file's folder if missing; refuses a path where anything but a
// regular file stands (a FIFO, a device, a socket, a directory, a symbolic
// link: the error says which), and one where no report can be put. Puts
// one there and removes it, and so the earlier report, so that a check
// that ends without writing its own (interrupted, or failing before the
// end) leaves no report that is not its own: call it right before the
// first scenario.
std::error_code prepare_report_file(const std::filesystem::path& file);

// Writes a new file of an unpredictable name beside it, made exclusively,
// and renames it over the file; a failure is the system's own error.
std::error_code write_report_file(const std::filesystem::path& file, std::string_view text);

}  // namespace check_command
