#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("plcc %s\n", RK_VERSION_TEXT);
    return 0;
  }
  std::printf("plcc %s\n", RK_VERSION_TEXT);
  return 0;
}
