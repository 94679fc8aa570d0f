/*
 * Passes data file calls to the current source, so the source decides what such a read finds;
 * opening a plain file to write goes past it to openPlainFile.
 */
#include "file_reads.h"

#include "run/named_file.h"
#include "services/runtime.h"

int openDataFile(const std::string& path) { return platform::source().openFile(path); }

ssize_t readDataFile(int file, uint8_t* buffer, size_t size) { return platform::source().readFile(file, buffer, size); }

int closeDataFile(int file) { return platform::source().closeFile(file); }

bool dataFileMissing(const std::string& path) { return platform::source().fileMissing(path); }

int openPlainFileToWrite(const std::string& path) { return platform::openPlainFile(path, O_WRONLY); }
