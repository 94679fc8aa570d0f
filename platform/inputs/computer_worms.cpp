#include "inputs/computer_worms.h"

#include <algorithm>
#include <cstring>

#include "inputs/key_bindings.h"

namespace platform {
namespace {

constexpr uint8_t borderColour = 2, foodColour = 15, firstWormColour = 11;
constexpr int16_t growth = 7;
constexpr int cellCount = ArenaView::columns * ArenaView::rows;

// The four directions in the game's numbering, 1 to 4.
constexpr Cell stepOf[5] = {{0, 0}, {0, -1}, {1, 0}, {0, 1}, {-1, 0}};

Cell moved(Cell c, int16_t direction) {
  return {int16_t(c.column + stepOf[direction].column), int16_t(c.row + stepOf[direction].row)};
}

int16_t reverseOf(int16_t direction) { return int16_t(direction == 0 ? 0 : (direction + 1) % 4 + 1); }

size_t indexOf(Cell c) { return size_t(c.row * ArenaView::columns + c.column); }

int distance(Cell a, Cell b) { return std::abs(a.column - b.column) + std::abs(a.row - b.row); }

uint64_t mixed(uint64_t x) {
  x ^= x >> 33;
  x *= 0xFF51AFD7ED558CCDull;
  x ^= x >> 33;
  x *= 0xC4CEB9FE1A85EC53ull;
  return x ^ (x >> 33);
}

std::vector<Cell> foodCells(const ArenaView& arena) {
  if (!arena.food) return {};
  const Cell f = *arena.food;
  return {f, {int16_t(f.column + 1), f.row}, {f.column, int16_t(f.row + 1)}, {int16_t(f.column + 1), int16_t(f.row + 1)}};
}

// Which cells can be entered after how many moves: free ones at once, the
// ones a worm's body still holds once its tail has gone by.
struct Passage {
  const ArenaView& arena;
  std::array<int16_t, cellCount> freeAfter{};  // moves until the cell is free; 0 now; -1 never

  explicit Passage(const ArenaView& a) : arena(a) {
    freeAfter.fill(-1);
    for (int16_t r = 4; r <= 57; ++r)
      for (int16_t c = 2; c <= 79; ++c) {
        const size_t i = size_t(r * ArenaView::columns + c);
        if (arena.colour[i] == 0) freeAfter[i] = 0;
      }
    for (const Cell c : foodCells(arena))
      if (arena.inPlayfield(c)) freeAfter[indexOf(c)] = 0;
  }
  bool enterable(Cell c, int moves) const {
    if (!arena.inPlayfield(c)) return false;
    const int16_t after = freeAfter[indexOf(c)];
    return after >= 0 && moves >= after;
  }
};

// The index steps of the four directions in the cell arrays.
constexpr int indexStep[5] = {0, -ArenaView::columns, 1, ArenaView::columns, -1};

// Breadth-first search from `from`, whose first move may not be `forbidden`.
// Every playfield cell's neighbours lie in the arrays, and nothing outside the
// playfield can be entered, so the search needs no bounds of its own.
struct Search {
  std::array<int16_t, cellCount> steps;
  std::array<int8_t, cellCount> firstMove;

  // It stops once a cell that `wanted` takes is reached, or past `deepest` moves.
  template <typename Wanted>
  Search(const Passage& passage, Cell from, int16_t forbidden, Wanted wanted, int deepest = cellCount) {
    steps.fill(-1);
    std::array<int16_t, cellCount> queue;
    int head = 0, tail = 0;
    const int start = int(indexOf(from));
    steps[size_t(start)] = 0;
    firstMove[size_t(start)] = 0;
    queue[size_t(tail++)] = int16_t(start);
    while (head < tail) {
      const int at = queue[size_t(head++)];
      const int16_t s = steps[size_t(at)];
      if (s > 0 && wanted(Cell{int16_t(at % ArenaView::columns), int16_t(at / ArenaView::columns)})) return;
      if (s >= deepest) return;
      for (int16_t d = 1; d <= 4; ++d) {
        if (s == 0 && d == forbidden) continue;
        const int next = at + indexStep[d];
        if (next < 0 || next >= cellCount || steps[size_t(next)] >= 0) continue;
        const int16_t after = passage.freeAfter[size_t(next)];
        if (after < 0 || s + 1 < after) continue;
        steps[size_t(next)] = int16_t(s + 1);
        firstMove[size_t(next)] = int8_t(s == 0 ? d : firstMove[size_t(at)]);
        queue[size_t(tail++)] = int16_t(next);
      }
    }
  }
  int16_t to(Cell c) const { return steps[indexOf(c)]; }
};

// The cells reachable from `from`, counted up to `enough`.
int room(const Passage& passage, Cell from, int enough) {
  if (!passage.enterable(from, 1)) return 0;
  std::array<bool, cellCount> seen{};
  std::array<int16_t, cellCount> queue;
  int head = 0, tail = 0;
  seen[indexOf(from)] = true;
  queue[size_t(tail++)] = int16_t(indexOf(from));
  while (head < tail && tail < enough) {
    const int at = queue[size_t(head++)];
    for (int16_t d = 1; d <= 4; ++d) {
      const int next = at + indexStep[d];
      if (next < 0 || next >= cellCount || seen[size_t(next)] || passage.freeAfter[size_t(next)] < 0 ||
          passage.freeAfter[size_t(next)] > 1)
        continue;
      seen[size_t(next)] = true;
      queue[size_t(tail++)] = int16_t(next);
    }
  }
  return tail;
}

// The nearest food cell by the search, or none.
std::optional<Cell> nearestFood(const ArenaView& arena, const Search& search) {
  std::optional<Cell> best;
  for (const Cell c : foodCells(arena))
    if (search.to(c) > 0 && (!best || search.to(c) < search.to(*best))) best = c;
  return best;
}

int16_t mostRoom(const Passage& passage, Cell from, int16_t heading, uint64_t hash, int enough) {
  int16_t best = heading;
  int bestRoom = -1;
  for (int16_t k = 0; k < 4; ++k) {
    const int16_t d = int16_t((hash + uint64_t(k)) % 4 + 1);
    if (d == reverseOf(heading)) continue;
    const int r = room(passage, moved(from, d), enough);
    if (r > bestRoom) {
      bestRoom = r;
      best = d;
    }
  }
  return best;
}

int16_t towardsMiddle(const Passage& passage, Cell from, int16_t heading, int enough) {
  constexpr Cell middle{40, 30};
  int16_t best = 0;
  int bestDistance = 1 << 30;
  for (int16_t d = 1; d <= 4; ++d) {
    const Cell next = moved(from, d);
    if (d == reverseOf(heading) || room(passage, next, enough) < enough) continue;
    if (distance(next, middle) < bestDistance) {
      bestDistance = distance(next, middle);
      best = d;
    }
  }
  return best != 0 ? best : heading;
}

int16_t easyMove(const ArenaView& arena, Cell from, int16_t heading, uint64_t hash, uint32_t tick) {
  // A turn now and then, chosen by the hash, where it is not fatal: a slip of
  // the hand, not of the eye.
  if (hash % 40 == 0) {
    const int16_t d = int16_t(hash / 40 % 4 + 1);
    if (d != reverseOf(heading) && arena.open(moved(from, d))) return d;
  }
  // Looks only every few ticks, while the way ahead is open.
  if (tick % 3 != 0 && arena.open(moved(from, heading))) return heading;
  int16_t best = heading;
  int bestDistance = 1 << 30;
  for (int16_t k = 0; k < 4; ++k) {
    const int16_t d = int16_t((hash + uint64_t(k)) % 4 + 1);
    const Cell next = moved(from, d);
    if (d == reverseOf(heading) || !arena.open(next)) continue;
    const int toFood = arena.food ? distance(next, *arena.food) : 0;
    if (toFood < bestDistance) {
      bestDistance = toFood;
      best = d;
    }
  }
  return best;
}

}  // namespace

std::optional<Skill> skillNamed(std::string_view name) {
  if (name == "easy") return Skill::easy;
  if (name == "normal") return Skill::normal;
  if (name == "hard") return Skill::hard;
  return std::nullopt;
}

std::string_view skillName(Skill skill) {
  switch (skill) {
    case Skill::easy: return "easy";
    case Skill::normal: return "normal";
    case Skill::hard: return "hard";
    default: return "";
  }
}

bool ArenaView::isFood(Cell c) const {
  return food && c.column >= food->column && c.column <= food->column + 1 && c.row >= food->row &&
         c.row <= food->row + 1;
}

ArenaView viewArena(const IndexedScreen& screen) {
  ArenaView arena;
  for (int16_t r = 3; r <= 58; ++r) {
    const uint8_t* samples = screen.row(8 * r + 12);
    for (int16_t c = 1; c <= 80; ++c) {
      const uint8_t colour = samples[8 * c - 4];
      arena.colour[size_t(r * ArenaView::columns + c)] = colour;
      if (colour >= firstWormColour && colour < firstWormColour + 4 && r >= 4 && r <= 57 && c >= 2 && c <= 79)
        arena.wormCells[colour - firstWormColour].push_back({c, r});
    }
  }
  arena.shown = arena.at({1, 3}) == borderColour && arena.at({80, 58}) == borderColour && arena.at({40, 3}) == borderColour;
  if (!arena.shown) return arena;
  // The digit: the colour of food in a cell that it does not fill, as a wall
  // of that colour would.
  int top = -1, left = screenWidth;
  for (int y = 40; y <= 471; ++y) {
    const uint8_t* row = screen.row(y);
    for (const uint8_t* p = row + 8; (p = static_cast<const uint8_t*>(std::memchr(p, foodColour, size_t(row + 632 - p))));) {
      const int x = int(p - row);
      const Cell cell{int16_t(x / 8 + 1), int16_t((y - 8) / 8)};
      bool filled = true;
      for (int yy = 8 * cell.row + 8; yy < 8 * cell.row + 16 && filled; ++yy)
        for (int xx = 8 * cell.column - 8; xx < 8 * cell.column && filled; ++xx) filled = screen.pixel(xx, yy) == foodColour;
      if (!filled) {
        if (top < 0) top = y;
        left = std::min(left, x);
      }
      p = row + 8 * cell.column;  // on to the next cell
      if (p >= row + 632) break;
    }
  }
  if (top >= 0) arena.food = Cell{int16_t(left / 8 + 1), int16_t((top - 8) / 8)};
  return arena;
}

void WormSight::see(const std::vector<Cell>& cellsSeen, bool steeredHere) {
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
    std::array<bool, cellCount> before{};
    for (const Cell c : previous) before[indexOf(c)] = true;
    std::vector<Cell> fresh;
    for (const Cell c : mine)
      if (!before[indexOf(c)]) fresh.push_back(c);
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
  } else if (!steeredHere || heading == 0) {
    // Another's next move can only be guessed: the way it went.
    heading = moveSeen;
  }
  head = next;
  trail.push_back(*next);
  while (trail.size() > size_t(cells) + 1) trail.pop_front();
  bound = heading == 0 ? std::nullopt : std::optional<Cell>(moved(*head, heading));
}

std::optional<Cell> WormSight::committed() const { return bound; }

int16_t chooseMove(const ArenaView& arena, const WormSight& me, const std::vector<WormSight>& others, Skill skill,
                   uint64_t hash, uint32_t tick) {
  const Cell from = *me.committed();
  const int16_t heading = me.heading;
  if (skill == Skill::easy) return easyMove(arena, from, heading, hash, tick);

  Passage passage(arena);
  const int length = me.cells + 1;
  if (skill == Skill::hard) {
    // Its own body frees up from the tail: the oldest cell of its trail first.
    for (size_t k = 0; k < me.trail.size(); ++k) {
      const Cell c = me.trail[k];
      if (arena.inPlayfield(c)) passage.freeAfter[indexOf(c)] = int16_t(k + 1);
    }
    // Where another head may be next.
    for (const WormSight& other : others)
      if (const auto bound = other.committed()) {
        passage.freeAfter[indexOf(*bound)] = -1;
        for (int16_t d = 1; d <= 4; ++d)
          if (arena.inPlayfield(moved(*bound, d))) passage.freeAfter[indexOf(moved(*bound, d))] = -1;
      }
  }
  const auto isFood = [&arena](Cell c) { return arena.isFood(c); };
  const Search search(passage, from, reverseOf(heading), isFood);
  const int enough = length + growth + 1;

  if (const auto food = nearestFood(arena, search)) {
    bool contest = true;
    if (skill == Skill::hard && !others.empty()) {
      // How far the other heads are from the food, searched from the food
      // no further than this worm's own way there. At the same distance the
      // worm that steps first eats.
      const int mine = search.to(*food);
      const Search fromFood(Passage(arena), *food, 0, [](Cell) { return false; }, mine);
      for (const WormSight& other : others)
        if (const auto bound = other.committed(); bound && fromFood.to(*bound) >= 0) {
          const int theirs = fromFood.to(*bound);
          if (theirs < mine || (theirs == mine && other.player < me.player)) contest = false;
        }
      // Out of a race it cannot win it keeps clear of the other heads, two
      // cells round each, and goes on only if that leaves a way; else to the
      // middle, where the next food is nearest on the whole.
      if (!contest) {
        Passage wary = passage;
        for (const WormSight& other : others)
          if (const auto bound = other.committed())
            for (int16_t dc = -2; dc <= 2; ++dc)
              for (int16_t dr = -2; dr <= 2; ++dr) {
                const Cell near{int16_t(bound->column + dc), int16_t(bound->row + dr)};
                if (arena.inPlayfield(near) && std::abs(dc) + std::abs(dr) <= 2) wary.freeAfter[indexOf(near)] = -1;
              }
        const Search around(wary, from, reverseOf(heading), isFood);
        if (const auto reachable = nearestFood(arena, around); reachable && room(wary, *reachable, enough) >= enough)
          return around.firstMove[indexOf(*reachable)];
        return towardsMiddle(passage, from, heading, enough);
      }
    }
    // Only where the worm, grown, still has room after eating.
    if (contest && room(passage, *food, enough) >= enough) return search.firstMove[indexOf(*food)];
  }
  // Its own tail, which moves on ahead of it.
  if (me.trail.size() > 1) {
    const Cell tail = me.trail.front();
    const auto besideTail = [&tail](Cell c) { return distance(c, tail) == 1; };
    const Search toTail(passage, from, reverseOf(heading), besideTail);
    for (int16_t d = 1; d <= 4; ++d) {
      const Cell beside = moved(tail, d);
      if (arena.inPlayfield(beside) && toTail.to(beside) > 0 && room(passage, beside, enough) >= enough / 2)
        return toTail.firstMove[indexOf(beside)];
    }
  }
  return mostRoom(passage, from, heading, hash, enough * 4);
}

namespace {

struct ComputerPlayers {
  std::array<Skill, 4> skills{};
  std::array<WormSight, 4> sights;
  uint32_t looks = 0;
};
ComputerPlayers computer;

}  // namespace

void startComputerWorms(const std::array<Skill, 4>& skills) {
  computer = ComputerPlayers{};
  computer.skills = skills;
}

void computerWormsLook(const IndexedScreen& screen, uint32_t seed, KeyQueue& keys) {
  if (std::all_of(computer.skills.begin(), computer.skills.end(), [](Skill s) { return s == Skill::none; })) return;
  const ArenaView arena = viewArena(screen);
  if (!arena.shown) {
    for (WormSight& sight : computer.sights) sight = WormSight{};
    return;
  }
  ++computer.looks;
  for (int p = 0; p < 4; ++p)
  {
    computer.sights[size_t(p)].see(arena.wormCells[size_t(p)], computer.skills[size_t(p)] != Skill::none);
    computer.sights[size_t(p)].player = int16_t(p + 1);
  }
  // Every computer worm chooses; but one key a tick is taken, whoever typed
  // it, so the turn that cannot wait (going on is fatal) goes first, and the
  // others go on one more cell, knowing it.
  std::array<int16_t, 4> moves{};
  int first = -1;
  for (int p = 0; p < 4; ++p) {
    const Skill skill = computer.skills[size_t(p)];
    const WormSight& me = computer.sights[size_t(p)];
    if (skill == Skill::none || !me.committed()) continue;
    std::vector<WormSight> others;
    for (int q = 0; q < 4; ++q)
      if (q != p && computer.sights[size_t(q)].head) others.push_back(computer.sights[size_t(q)]);
    const uint64_t hash = mixed(mixed(uint64_t(seed) << 8 | uint64_t(p + 1)) ^ computer.looks);
    moves[size_t(p)] = chooseMove(arena, me, others, skill, hash, computer.looks);
    if (moves[size_t(p)] == me.heading) continue;
    const bool urgent = !arena.open(moved(*me.committed(), me.heading));
    if (first < 0 || (urgent && arena.open(moved(*computer.sights[size_t(first)].committed(),
                                                   computer.sights[size_t(first)].heading))))
      first = p;
  }
  if (first >= 0 && !keys.waiting()) {
    keys.push(steeringCodes[size_t(first)][size_t(moves[size_t(first)] - 1)]);
    computer.sights[size_t(first)].heading = moves[size_t(first)];
  }
}

}  // namespace platform
