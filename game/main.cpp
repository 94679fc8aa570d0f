// zigwurm: worms that eat numbers, for one to four players on one keyboard.
#include "console.h"
#include "game.h"
#include "program.h"

int main(int argc, char** argv) {
  readScoresWith(finalScores, finalLevel);
  startPlatform("zigwurm", argc, argv);
  do zigwurmMain();
  while (nextRunChosen());
  haltProgram(0);
}
