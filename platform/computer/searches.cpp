/*
 * Floods the playfield a layer of cells a move, each column's rows held as the bits of one word so
 * that a move is a few shifts a column. The survey turns the arena into a passage, closes the
 * cells heads are bound for, and floods once from the food to get every worm's distances. In each
 * move of a flood, body cells open first, rival heads go next and the worm's own ways last. All of
 * them mark one shared set of taken cells, so this order settles who gets a cell wanted twice.
 */
#include "computer/searches.h"

#include <bit>

namespace platform {
namespace {

constexpr Cells nowhere{};

}  // namespace

template <typename Enterable, typename Claim>
void Front::advance(Enterable enterable, Cells& taken, Claim claim) {
  if (empty()) return;
  // One column past the front on each side is as far as a move can go. The range covers the old
  // front too, so its columns are all overwritten and nothing of the last layer is left behind.
  const int from = std::max<int>(firstPlayfieldColumn, low - 1), to = std::min<int>(lastPlayfieldColumn, high + 1);
  // Kept in locals: the claims write where the compiler cannot tell they
  // do not alias these.
  int newLow = lastPlayfieldColumn + 1, newHigh = firstPlayfieldColumn - 1;
  // Each column's new cells come from the front as it was, kept as it goes.
  uint64_t left = cells[size_t(from - 1)], here = cells[size_t(from)];
  for (int c = from; c <= to; ++c) {
    const uint64_t right = cells[size_t(c + 1)], before = taken[size_t(c)];
    // A lone cell at row 5 gives rows 4, 5 and 6 of its own column and row 5 of both neighbours;
    // in a way's front its own row then drops out, being taken already.
    const uint64_t fresh = (here | here << 1 | here >> 1 | left | right) & enterable(size_t(c)) & ~before;
    taken[size_t(c)] = before | fresh;
    cells[size_t(c)] = fresh;
    claim(c, fresh);
    if (fresh != 0) {
      newLow = std::min(newLow, c);
      newHigh = c;
    }
    left = here;
    here = right;
  }
  // With no new cell these stay crossed, low above high, which is what empty() tests.
  low = int16_t(newLow);
  high = int16_t(newHigh);
}

int Front::count() const {
  int total = 0;
  for (int c = low; c <= high; ++c) total += std::popcount(cells[size_t(c)]);
  return total;
}

Flood::Flood(const Passage& passage, Cell from, int16_t heading)
    : passage_(passage), open_(passage.open), clearOfHeads_(true) {
  // Put in directly, because add() refuses a cell that is not open and the survey closes each
  // head's next cell.
  put(taken_, from);
  release(moves_ = 1);
  for (int16_t k = 0; k < 4; ++k) {
    // Directions run from 1 to 4: heading 2 tries 2, 3, 4 and 1, less the one that turns back.
    const int16_t d = int16_t((heading + k + 3) % 4 + 1);
    if (!turnsBack(heading, d)) add(moved(from, d), d);
  }
}

Flood::Flood(const Passage& passage, std::span<const Cell> starts, int moves, Kind kind)
    : passage_(passage), open_(passage.open), counting_(kind != plain), contested_(kind == contested) {
  if (contested_)
    for (int16_t c = firstPlayfieldColumn; c <= lastPlayfieldColumn; ++c)
      for (uint64_t rows = passage.nearHeads[0][size_t(c)]; rows != 0; rows &= rows - 1)
        rivals_.add({c, int16_t(std::countr_zero(rows))});
  // The moves before the start are played out first. For a start at move 3, bodies open and rivals
  // spread for moves 1, 2 and 3, so add() refuses a start that a rival has reached by then.
  for (int m = 1; m <= moves; ++m) {
    release(m);
    advanceRivals(m);
  }
  moves_ = moves;
  for (const Cell c : starts) add(c, 0);
}

const Cells& Flood::nearHeads(int moves) const {
  const bool near = clearOfHeads_ && moves < int(passage_.nearHeads.size());
  return near ? passage_.nearHeads[size_t(moves)] : nowhere;
}

void Flood::release(int moves) {
  for (size_t b = 0; b < passage_.bodies.size(); ++b) {
    const Passage::Body& body = passage_.bodies[b];
    // released_ keeps the place in each body, so the cells must stand in order of their moves:
    // with moves 2, 4, 4 and 7, release(4) goes past three and stops.
    for (int16_t& next = released_[b]; next < body.count && body.cells[size_t(next)].move <= moves; ++next)
      if (!has(passage_.closed, body.cells[size_t(next)].cell)) put(open_, body.cells[size_t(next)].cell);
  }
}

// The other heads go where this worm may not, the cells closed beside them.
void Flood::advanceRivals(int moves) {
  if (contested_ && moves > 0)
    rivals_.advance([this](size_t c) { return open_[c] | passage_.closed[c]; }, taken_, [](int, uint64_t) {});
}

void Flood::add(Cell c, int16_t firstMove) {
  if (!has(open_, c) || has(taken_, c) || has(nearHeads(moves_), c)) return;
  // Only the last way is compared, so all cells of one first move must be added in a row.
  if (wayCount_ == 0 || ways_[size_t(wayCount_ - 1)].firstMove != firstMove)
    ways_[size_t(wayCount_++)].firstMove = firstMove;
  Way& way = ways_[size_t(wayCount_ - 1)];
  way.front.add(c);
  put(way.reached, c);
  put(taken_, c);
  ++count_;
}

bool Flood::spread() {
  release(moves_ + 1);
  advanceRivals(moves_ + 1);
  const Cells& kept = nearHeads(moves_ + 1);
  bool grew = false;
  // An earlier way marks its cells in taken_ before a later one advances, which is how it wins a
  // tie.
  for (int w = 0; w < wayCount_; ++w) {
    Way& way = ways_[size_t(w)];
    way.front.advance([this, &kept](size_t c) { return open_[c] & ~kept[c]; }, taken_,
                      [&way](int c, uint64_t fresh) { way.reached[size_t(c)] |= fresh; });
    if (counting_) count_ += way.front.count();
    grew = grew || !way.front.empty();
  }
  if (grew) ++moves_;
  return grew;
}

int room(const Passage& passage, Cell from, int moves, int enough, Flood::Kind kind) {
  // The kind must be a counting one, as a plain flood's count stays at its starts. The last layer
  // may overshoot: at 47 of 50 wanted, a layer of 6 makes 53 and the result is 50.
  Flood flood(passage, {&from, 1}, moves, kind);
  while (flood.count() < enough && flood.spread()) {
  }
  return std::min(flood.count(), enough);
}

Survey::Survey(const ArenaView& a, std::span<const WormSight> w)
    : arena(a), worms(w.first(std::min(w.size(), size_t(steeringPlayers)))) {
  // Row by row, as the view holds the colours.
  for (int16_t r = firstPlayfieldRow; r <= lastPlayfieldRow; ++r) {
    const uint8_t* colours = &arena.colour[ArenaView::indexOf({firstPlayfieldColumn, r})];
    for (int16_t c = firstPlayfieldColumn; c <= lastPlayfieldColumn; ++c)
      passage.open[size_t(c)] |= uint64_t(colours[c - firstPlayfieldColumn] == 0) << r;
  }
  // The food may be drawn on a worm, whose cells are drawn again over it:
  // those stay the worm's, which they are again once the food is eaten.
  if (arena.food)
    for (const Cell c : foodBlock(*arena.food))
      if (!isWormColour(arena.at(c))) put(passage.open, c);
  // Closed after the food is opened, or a head's next cell on the food would be open again.
  for (const WormSight& worm : worms)
    if (worm.committed()) passage.close(*worm.committed());
  for (auto& beside : toFoodBeside) beside.fill(-1);
  if (!arena.food) return;
  std::array<Cell, 4 * steeringPlayers> cells{};
  for (size_t i = 0; i < worms.size(); ++i)
    for (int16_t d = 1; d <= 4 && worms[i].committed(); ++d)
      cells[4 * i + size_t(d - 1)] = moved(*worms[i].committed(), d);
  const auto block = foodBlock(*arena.food);
  // Without freed bodies a way is as long in either direction, so one flood out of the food serves
  // all the cells beside the worms.
  Flood fromFood(passage, block, 0);
  const auto ways = arrivals(fromFood, cells, passage);
  for (size_t i = 0; i < worms.size(); ++i)
    for (int16_t d = 1; d <= 4; ++d) toFoodBeside[i][size_t(d)] = int16_t(ways[4 * i + size_t(d - 1)].moves);
}

const FreeCells& Survey::freeCells() const {
  if (!freeCells_) freeCells_.emplace(passage.open);
  return *freeCells_;
}

int movesToFood(const Survey& survey, size_t i) {
  const WormSight& worm = survey.worms[i];
  if (survey.arena.isFood(*worm.committed())) return 0;
  int best = -1;
  for (int16_t d = 1; d <= 4; ++d) {
    const int steps = survey.toFoodBeside[i][size_t(d)];
    // The extra move is the one from the worm's next cell to the cell beside it: distances of 4
    // and 2 give 3.
    if (!turnsBack(worm.heading, d) && steps >= 0 && (best < 0 || steps + 1 < best)) best = steps + 1;
  }
  return best;
}

}  // namespace platform
