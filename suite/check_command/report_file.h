// The JUnit report's file: checked writable before the first scenario, an
// earlier one removed then, written at the end, with the mode of any file
// the user makes (0666 less the umask) and the bytes as given.
#pragma once

#include <filesystem>
#include <string_view>
#include <system_error>

namespace check_command {

// Makes the file's folder if missing and tries a file beside it.
std::error_code prepare_report_file(const std::filesystem::path& file);

// Removes an earlier report at the path, right before the first scenario,
// so that a check that ends without writing its own (interrupted, or
// failing before the end) leaves no report that is not its own. No report
// there is no error.
std::error_code remove_earlier_report(const std::filesystem::path& file);

// Writes a file beside it and renames it over the file.
std::error_code write_report_file(const std::filesystem::path& file, std::string_view text);

}  // namespace check_command
