#include "computer/arena_sight.h"

#include <algorithm>
#include <cstring>

namespace platform {
namespace {

bool inBlock(Cell c, std::optional<Cell> food) {
  return food && c.column >= food->column && c.column <= food->column + 1 && c.row >= food->row &&
         c.row <= food->row + 1;
}

// A wall of the food's colour fills its cell; the digit never does.
bool filledWithFood(const IndexedScreen& screen, Cell c) {
  for (int y = cellTop(c.row); y < cellTop(c.row) + cellSize; ++y)
    for (int x = cellLeft(c.column); x < cellLeft(c.column) + cellSize; ++x)
      if (screen.pixel(x, y) != foodColour) return false;
  return true;
}

// The first pixel of the food's colour in [from, to) of a pixel row, else `to`:
// memchr, for this reads the whole playfield at every tick.
int nextFoodPixel(const uint8_t* pixels, int from, int to) {
  const void* found = std::memchr(pixels + from, foodColour, size_t(to - from));
  return found ? int(static_cast<const uint8_t*>(found) - pixels) : to;
}

// The digit's block: its top row and its leftmost column are those of the
// cells with some pixel of the food's colour that it does not fill.
std::optional<Cell> foodSeen(const IndexedScreen& screen) {
  const int left = cellLeft(firstPlayfieldColumn), right = cellLeft(lastPlayfieldColumn + 1);
  std::optional<Cell> food;
  for (int16_t row = firstPlayfieldRow; row <= lastPlayfieldRow; ++row)
    for (int y = cellTop(row); y < cellTop(row) + cellSize; ++y) {
      const uint8_t* pixels = screen.row(y);
      // One pixel of a cell tells all of it: on to the next cell.
      for (int x = nextFoodPixel(pixels, left, right); x < right;
           x = nextFoodPixel(pixels, cellLeft(columnOfPixel(x) + 1), right)) {
        const Cell cell{columnOfPixel(x), row};
        if (filledWithFood(screen, cell)) continue;
        if (!food) food = cell;
        food->column = std::min(food->column, cell.column);
      }
    }
  return food;
}

}  // namespace

bool ArenaView::isFood(Cell c) const { return inBlock(c, food); }

ArenaView viewArena(const IndexedScreen& screen) {
  ArenaView arena;
  for (int16_t row = firstRow; row <= lastRow; ++row) {
    const uint8_t* pixels = screen.row(samplePixel(firstColumn, row).y);
    for (int16_t column = firstColumn; column <= lastColumn; ++column) {
      const Cell cell{column, row};
      const uint8_t colour = pixels[samplePixel(column, row).x];
      arena.colour[size_t(row * ArenaView::columns + column)] = colour;
      if (isWormColour(colour) && inPlayfield(cell)) arena.wormCells[size_t(colour - firstWormColour)].push_back(cell);
    }
  }
  // A game's arena is on the screen when its border is: two corners and the
  // middle of the top.
  constexpr int16_t middleColumn = (firstColumn + lastColumn) / 2;
  arena.shown = arena.at({firstColumn, firstRow}) == borderColour && arena.at({lastColumn, lastRow}) == borderColour &&
                arena.at({middleColumn, firstRow}) == borderColour;
  if (arena.shown) arena.food = foodSeen(screen);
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
