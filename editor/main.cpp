#include "editor.h"
#include "mouse.h"
#include "program.h"

int main(int argc, char** argv) {
  startPlatform("leveledit", argc, argv);
  mouseStartUp();
  runEditor();
}
