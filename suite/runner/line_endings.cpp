#include "runner/line_endings.h"

#ifdef _WIN32
#include <fcntl.h>
#include <stdlib.h>
#endif

namespace suite {

void write_files_with_lf() {
#ifdef _WIN32
  _set_fmode(_O_BINARY);
#endif
}

}  // namespace suite
