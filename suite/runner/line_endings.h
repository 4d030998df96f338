// The files the suite writes (GoogleTest's XML report above all) end their
// lines with LF on every platform.
#pragma once

namespace suite {

// Windows: files opened from here on without a mode of their own are opened
// in binary mode, so that a "\n" is written as LF, not CR LF (GoogleTest
// opens its report with fopen(path, "w")). Elsewhere nothing to do. Call it
// first in main.
void write_files_with_lf();

}  // namespace suite
