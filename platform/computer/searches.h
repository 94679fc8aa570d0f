// The computer worms' searches: breadth-first floods over the playfield's
// cell sets, in which a body's cells open as its tail leaves them and other
// heads may race a worm to the cells it wants. Everything a worm decides is
// asked of these, so they work a whole layer of cells at a time, and what all
// the worms of a look need is worked out once, in the survey.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "computer/arena_sight.h"
#include "computer/cells.h"
#include "controls/steering.h"

namespace platform {

// Which cells a worm may enter, and from which move on: the open ones at
// once, a body's once its tail has gone by, the closed ones never.
struct Passage {
  struct Freed {
    int16_t move;
    Cell cell;
  };
  // A body's cells in the order its tail leaves them.
  struct Body {
    std::array<Freed, 128> cells;
    int16_t count = 0;
  };
  Cells open{}, closed{};
  Cells bodyCells{};  // the bodies' cells together
  std::array<Body, steeringPlayers> bodies;
  // Where other heads may be after none to three moves: none, the cells they
  // are bound for. A worm's first moves keep out of where they may be by
  // then, so that no two heads come face to face and both need the one key
  // of a tick to turn.
  std::array<Cells, 4> nearHeads{};

  // Whether a way may ever come to `c`.
  bool mayOpen(Cell c) const { return has(open, c) || (has(bodyCells, c) && !has(closed, c)); }
  void close(Cell c) {
    put(closed, c);
    if (inPlayfield(c)) open[size_t(c.column)] &= ~(uint64_t(1) << c.row);
  }
};

// A flood's newest cells, and the columns they lie in.
struct Front {
  Cells cells{};
  int16_t low = lastPlayfieldColumn + 1, high = firstPlayfieldColumn - 1;

  bool empty() const { return low > high; }
  void add(Cell c) {
    put(cells, c);
    low = std::min(low, c.column);
    high = std::max(high, c.column);
  }
  // A move on, into the cells of each column `c` that `enterable(c)` gives and
  // `taken` does not hold, which `taken` then holds; `claim` is given each
  // column's new cells.
  template <typename Enterable, typename Claim>
  void advance(Enterable enterable, Cells& taken, Claim claim);
  // Counted once a move, not in the advance: most floods need no count.
  int count() const;
};

// A breadth-first flood over a passage, a layer of cells a move. From a
// worm's next cell it keeps each first move's way apart, so that a cell
// reached tells the first move of a shortest way there; a cell two ways reach
// at once goes to the way tried first.
class Flood {
 public:
  // From a worm's next cell, entered now: its first move never turns back
  // from `heading`, and `heading` is tried first, so that of equal ways the
  // straight one wins and costs no key. Its first moves keep clear of other
  // heads.
  Flood(const Passage& passage, Cell from, int16_t heading);
  // How a flood from cells at once goes: `counted`, counting the cells it
  // reaches; `contested`, counted too, with the other heads of the passage
  // flooding from now, and what they reach first, or at once, theirs.
  enum Kind { plain, counted, contested };
  // From `starts` together, entered at move `moves`.
  Flood(const Passage& passage, std::span<const Cell> starts, int moves, Kind kind = plain);

  // The next layer; false when there is none.
  bool spread();
  int moves() const { return moves_; }
  int count() const { return count_; }
  bool reached(Cell c) const { return wayTo(c) != nullptr; }
  // The first move of the way that reached `c`.
  int16_t firstMoveTo(Cell c) const { return wayTo(c) ? wayTo(c)->firstMove : 0; }

 private:
  struct Way {
    int16_t firstMove = 0;
    Cells reached{};
    Front front;
  };

  void release(int moves);
  void advanceRivals(int moves);
  void add(Cell c, int16_t firstMove);
  const Way* wayTo(Cell c) const {
    for (int w = 0; w < wayCount_; ++w)
      if (has(ways_[size_t(w)].reached, c)) return &ways_[size_t(w)];
    return nullptr;
  }
  const Cells& nearHeads(int moves) const;

  const Passage& passage_;
  Cells open_, taken_{};
  std::array<Way, 4> ways_;
  int wayCount_ = 0;
  Front rivals_;
  std::array<int16_t, steeringPlayers> released_{};  // of each body's cells
  int moves_ = 0, count_ = 0;
  bool counting_ = false, clearOfHeads_ = false, contested_ = false;
};

// How a flood came to a cell: after how many moves (-1 it did not), by which
// first move.
struct Arrival {
  int moves = -1;
  int16_t firstMove = 0;
};

// Spreads `flood` until it has reached each of `cells` that a way may reach.
template <size_t n>
std::array<Arrival, n> arrivals(Flood& flood, const std::array<Cell, n>& cells, const Passage& passage) {
  std::array<Arrival, n> ways;
  size_t left = 0;
  for (const Cell c : cells) left += passage.mayOpen(c) ? 1 : 0;
  do {
    for (size_t i = 0; i < n; ++i)
      if (ways[i].moves < 0 && flood.reached(cells[i])) {
        ways[i] = {flood.moves(), flood.firstMoveTo(cells[i])};
        --left;
      }
  } while (left > 0 && flood.spread());
  return ways;
}

// The cells a worm entering `from` at move `moves` can reach, counted up to
// `enough`.
int room(const Passage& passage, Cell from, int moves, int enough, Flood::Kind kind = Flood::counted);

// The free cells of every other row, where the next food may come, counted
// from the top left, so that those of any rows and columns are four lookups:
// the hard worms' waiting places ask for thousands.
class FreeCells {
 public:
  // The counted rows are every other one from the playfield's first.
  static constexpr int rows = (lastPlayfieldRow - firstPlayfieldRow) / 2 + 1;
  // How many counted rows lie above `row`.
  static int rowsBefore(int row) { return (row - firstPlayfieldRow + 1) / 2; }
  static int rowOf(int counted) { return firstPlayfieldRow + 2 * counted; }

  explicit FreeCells(const Cells& open) {
    before_[0].fill(0);
    for (size_t i = 0; i < size_t(rows); ++i) {
      before_[i + 1][0] = 0;
      for (size_t c = 0, inRow = 0; c < open.size(); ++c) {
        inRow += open[c] >> rowOf(int(i)) & 1;
        before_[i + 1][c + 1] = int16_t(before_[i][c + 1] + inRow);
      }
    }
  }
  // Of the counted rows from `first` up to `end`, in `columns` (none when
  // they are an empty range).
  int between(int first, int end, std::pair<int, int> columns) const {
    if (columns.first > columns.second) return 0;
    const auto corner = [this](int i, int c) { return before_[size_t(i)][size_t(c)]; };
    return corner(end, columns.second + 1) - corner(first, columns.second + 1) - corner(end, columns.first) +
           corner(first, columns.first);
  }

 private:
  std::array<std::array<int16_t, std::tuple_size_v<Cells> + 1>, rows + 1> before_;
};

// What every computer worm reads from one look, worked out once for all.
struct Survey {
  const ArenaView& arena;
  std::span<const WormSight> worms;
  // Bodies as walls, and the cells heads are bound for as theirs already.
  Passage passage;
  // For each worm, the moves to the food from each cell beside its next one;
  // -1 never.
  std::array<std::array<int16_t, 5>, steeringPlayers> toFoodBeside;

  Survey(const ArenaView& a, std::span<const WormSight> w);
  // Worked out when a hard worm first looks for a place to wait.
  const FreeCells& freeCells() const;

 private:
  mutable std::optional<FreeCells> freeCells_;
};

// Moves until worm `i`'s head enters the food, by the survey: 0 when it is
// bound there; -1 when it cannot.
int movesToFood(const Survey& survey, size_t i);

}  // namespace platform
