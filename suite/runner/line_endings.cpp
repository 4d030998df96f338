#include "runner/line_endings.h"

#ifdef _WIN32
#include <fcntl.h>
#include <stdlib.h>
#endif

namespace suite {

void write_files_with_lf() {
#ifdef _WIN32
  _fmode = _O_BINARY;  // MinGW's msvcrt import library has no _set_fmode
#endif
}

}  // namespace suite
