// Hushden.exe: the arguments in UTF-8, then the program.
#include "base/log.h"
#include "app/startup.h"
#include "winlayer/winlayer.h"

int main(int argc, char** argv) {
  int code = hushden::run_hushden(hushden::program_arguments(argc, argv));
  hushden::close_log();
  return code;
}
