// zigwurm: worms that eat numbers, for one to four players on one keyboard.
#include "console.h"
#include "game.h"
#include "program.h"

int main(int argc, char** argv) {
  readScoresWith(finalScores);
  startPlatform("zigwurm", argc, argv);
  zigwurmMain();
  haltProgram(0);
}
