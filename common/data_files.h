// Where the programs find the files they read: the levels, the music, the
// font. Defined by platform/.
#pragma once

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
