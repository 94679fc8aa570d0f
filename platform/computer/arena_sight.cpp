#include "computer/arena_sight.h"

#include <algorithm>
#include <span>

namespace platform {
namespace {

bool inBlock(Cell c, std::optional<Cell> food) {
  return food && c.column >= food->column && c.column <= food->column + 1 && c.row >= food->row &&
         c.row <= food->row + 1;
}

static_assert(cellSize == IndexedScreen::tileSize && cellLeft(firstColumn) == 0 &&
                  IndexedScreen::tileColumns == lastColumn,
              "a row of cells is a row of the screen's tiles");

// The screen's tiles of a row of cells. Where the screen knows a tile's one
// colour, that is the cell's: the game draws walls and worms a cell at a
// time, so that is nearly every cell of the playfield, and their pixels,
// which after the tick's wait are no longer in the cache, stay unread.
std::span<const uint8_t, IndexedScreen::tileColumns> tilesOfRow(const IndexedScreen& screen, int16_t row) {
  return screen.tileColours(cellTop(row) / cellSize);
}

uint8_t samplePixelColour(const IndexedScreen& screen, Cell c) {
  const PixelPoint p = samplePixel(c.column, c.row);
  return screen.row(p.y)[p.x];
}

// What the game reads at the cell's sample pixel.
uint8_t colourAt(const IndexedScreen& screen, Cell c) {
  const uint8_t whole = tilesOfRow(screen, c.row)[size_t(cellLeft(c.column) / cellSize)];
  return whole != IndexedScreen::mixedTile ? whole : samplePixelColour(screen, c);
}

// Some pixel of the food's colour, and not all: the digit. A wall of the
// food's colour fills its cell; the digit never does.
bool partOfTheDigit(const IndexedScreen& screen, Cell c) {
  bool some = false, all = true;
  for (int y = cellTop(c.row); y < cellTop(c.row) + cellSize; ++y) {
    const uint8_t* pixels = screen.row(y) + cellLeft(c.column);
    for (int x = 0; x < cellSize; ++x) {
      const bool food = pixels[x] == foodColour;
      some = some || food;
      all = all && food;
    }
  }
  return some && !all;
}

}  // namespace

bool ArenaView::isFood(Cell c) const { return inBlock(c, food); }

ArenaView viewArena(const IndexedScreen& screen) {
  ArenaView arena;
  // A game's arena is on the screen when its border is: two corners and the
  // middle of the top.
  constexpr int16_t middleColumn = (firstColumn + lastColumn) / 2;
  arena.shown = colourAt(screen, {firstColumn, firstRow}) == borderColour &&
                colourAt(screen, {lastColumn, lastRow}) == borderColour &&
                colourAt(screen, {middleColumn, firstRow}) == borderColour;
  constexpr size_t firstTile = cellLeft(firstPlayfieldColumn) / cellSize;
  for (int16_t row = firstPlayfieldRow; row <= lastPlayfieldRow; ++row) {
    const auto tiles = tilesOfRow(screen, row).subspan<firstTile, ArenaView::columns>();
    uint8_t* colours = &arena.colour[ArenaView::indexOf({firstPlayfieldColumn, row})];
    std::copy(tiles.begin(), tiles.end(), colours);
    for (int16_t column = firstPlayfieldColumn; column <= lastPlayfieldColumn; ++column) {
      uint8_t& colour = colours[column - firstPlayfieldColumn];
      const Cell cell{column, row};
      if (colour == IndexedScreen::mixedTile) {
        colour = samplePixelColour(screen, cell);
        // The digit's block: its top row and its leftmost column are those
        // of the cells it is drawn in.
        if (arena.shown && partOfTheDigit(screen, cell)) {
          if (!arena.food) arena.food = cell;
          arena.food->column = std::min(arena.food->column, column);
        }
      }
      if (isWormColour(colour)) arena.wormCells[size_t(colour - firstWormColour)].push_back(cell);
    }
  }
  return arena;
}

void WormSight::see(const std::vector<Cell>& cellsSeen, bool steeredHere, std::optional<Cell> foodBefore) {
  std::vector<Cell> mine = cellsSeen;
  cells = int16_t(mine.size());
  if (mine.empty()) {
    *this = WormSight{};
    return;
  }
  const auto among = [](const std::vector<Cell>& cells, Cell c) { return std::find(cells.begin(), cells.end(), c) != cells.end(); };
  // The head drawn this tick: where the last one was bound for, else the one
  // cell of its colour that was not there at the last look.
  std::optional<Cell> next;
  if (bound && among(mine, *bound)) {
    next = bound;
  } else {
    Cells before{};
    for (const Cell c : previous) put(before, c);
    std::vector<Cell> fresh;
    for (const Cell c : mine)
      if (!has(before, c)) fresh.push_back(c);
    if (fresh.size() == 1) next = fresh.front();
    else if (mine.size() == 1) next = mine.front();
  }
  previous = std::move(mine);
  if (!next) return;
  int16_t moveSeen = 0;
  for (int16_t d = 1; d <= 4 && head; ++d)
    if (moved(*head, d) == *next) moveSeen = d;
  // A worm put back at its start: a trail of its own again, and its way not
  // known until it moves.
  if (moveSeen == 0) {
    trail.clear();
    heading = 0;
    length = startLength;
  } else if (!steeredHere || heading == 0) {
    // Another's next move can only be guessed: the way it went.
    heading = moveSeen;
  }
  if (moveSeen != 0 && inBlock(*next, foodBefore) && length <= longestToGrow) length += growth;
  head = next;
  trail.push_back(*next);
  while (trail.size() > size_t(cells) + 1) trail.pop_front();
  bound = heading == 0 ? std::nullopt : std::optional<Cell>(moved(*head, heading));
}

std::optional<Cell> WormSight::committed() const { return bound; }

}  // namespace platform
