// Keeps the Wine desktop alive between test programs: a process with no window.
#include <windows.h>

int main() {
  GetDesktopWindow();
  for (;;) Sleep(60000);
}
