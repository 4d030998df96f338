/*
 * Prints OWN_PATH, kGivenPath and WINE_PATH in that order, one per line.
 */
#include <cstdio>

extern const char* const kGivenPath;

int main() {
  std::printf("%s\n%s\n%s\n", OWN_PATH, kGivenPath, WINE_PATH);
  return 0;
}
