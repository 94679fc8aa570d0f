// How the programs read their data files: through the platform, so that a
// replay can give back the bytes that a recorded run read. Each call answers
// as its system call would, -1 with errno set on a failure.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

// Opens a plain file for reading without waiting; anything else (a directory,
// a FIFO, a device) is denied with EACCES.
int openDataFile(const std::string& path);
ssize_t readDataFile(int file, uint8_t* buffer, size_t size);
int closeDataFile(int file);
// Whether nothing of that name exists.
bool dataFileMissing(const std::string& path);

// Opens a file that is there for writing, without emptying it and without
// waiting; anything but a plain file is denied with EACCES. Not recorded.
int openPlainFileToWrite(const std::string& path);
