#include "editor.h"
#include "mouse.h"
#include "program.h"

int main() {
  startPlatform("leveledit");
  mouseStartUp();
  runEditor();
}
