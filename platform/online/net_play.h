// Online play: the game of this machine in a session of two to four. The
// host runs the title; every machine plays each game from the host's seed,
// pace and files, and the key queue of each tick gets every machine's keys,
// so the game code never knows. A joining machine steers its own player with
// its player 1 keys and first pad.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "settings/options.h"

namespace platform {

// Ends of an online game that are not the player's choice: this machine
// could not host or join, was refused, lost its host, or went out of step.
inline constexpr int onlineFailed = 200;

// Hosts or joins as the command line asks, before a recording starts: a
// joiner takes the host's pace and first level. One that cannot ends the
// program with one line and status onlineFailed.
void startOnline(const std::string& program, const Options& options);

// Whenever the host is polled: the session takes what came, answers pings
// and passes keys on.
void pollOnline();
// The device menu is answered: from here the session answers the keys.
void noteOnlineTitle();
void noteOnlineGameEnd();
// The program ends: the others are told.
void endOnline();

bool onlineAnswersKeys();
bool onlineKeyWaiting(bool look);
uint8_t onlineNextKey();

// A joiner's files are the host's, and every machine's in a game.
bool onlineAnswersFiles();
int onlineOpen(const std::string& path);
ssize_t onlineRead(int file, uint8_t* buffer, size_t size);
int onlineClose(int file);
bool onlineFileMissing(const std::string& path);

}  // namespace platform
