// The easy and the normal worm: the easy one plays by the arena it sees now,
// looking only now and then and slipping at times, as a beginner does; the
// normal one takes the shortest way to the food where it has room to eat, and
// else gets out of harm's way, which the hard worm falls back on too.
#pragma once

#include <cstdint>

#include "computer/searches.h"

namespace platform {

// Moves are directions in the game's numbering, never straight back.
int16_t easyMove(const ArenaView& arena, Cell from, int16_t heading, uint64_t hash, uint32_t tick);
int16_t normalMove(const Survey& survey, size_t me, uint64_t hash);

// Room the worm needs where it eats: its length, grown.
int roomToEat(const WormSight& me);
// Its own tail, which moves on ahead of it; else the way with the most room.
int16_t awayFromHarm(const Passage& passage, const WormSight& me, uint64_t hash, int enough);

}  // namespace platform
