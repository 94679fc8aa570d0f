// zigwurm: worms that eat numbers, for one to four players on one keyboard.
#include "console.h"
#include "game.h"
#include "program.h"

int main() {
  startPlatform("zigwurm");
  zigwurmMain();
  haltProgram(0);
}
