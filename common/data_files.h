// Where the programs find the files they read: the levels, the music, the
// font. Defined by platform/.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The path of the data file `name` in the first of these folders that holds
// it: the current folder; $XDG_DATA_HOME/zigwurm (~/.local/share/zigwurm), the
// player's own; the zigwurm folder in each of $XDG_DATA_DIRS
// (/usr/local/share:/usr/share); the installed tree's, found from where the
// program itself lies. When none holds it, `name` itself: opening it then
// fails in the current folder, as it always did.
std::string dataFilePath(std::string_view name);

// The folders searched after the current one, in order.
std::vector<std::string> dataFolders();

// The player's own, the first of them: $XDG_DATA_HOME/zigwurm
// (~/.local/share/zigwurm), or empty when neither variable gives an absolute
// path. What the game keeps between runs is written there.
std::string playerDataFolder();

// The player's folder of the state that the game remembers between runs:
// $XDG_STATE_HOME/zigwurm (~/.local/state/zigwurm), or empty when neither
// variable gives an absolute path.
std::string playerStateFolder();

// "LEV" + n in fewest digits + ".DAT".
std::string levelFileName(int16_t level);

// The number of the level file that a game's first level reads: 1, unless
// the command line begins elsewhere.
int16_t firstLevelFile();
// Where the level file of that name is read: as dataFilePath finds it, or in
// the one folder of levels that the command line names.
std::string levelFilePath(std::string_view name);
// The level file that the editor's command line names, or "" for LEV.DAT.
std::string namedLevelFile();
