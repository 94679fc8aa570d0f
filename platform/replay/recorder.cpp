#include "replay/recorder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "replay/replay.h"
#include "run/file_names.h"
#include "run/named_file.h"
#include "services/runtime.h"

namespace platform {
namespace {

[[noreturn]] void cannotRecord(const std::string& program, const std::string& path, const std::string& why) {
  std::fprintf(stderr, "%s: %s: %s\n", program.c_str(), path.c_str(), why.c_str());
  std::exit(2);
}

// errno stays the answer's while the answer is noted.
template <typename Note>
void keepingErrno(Note note) {
  const int error = errno;
  note(error);
  errno = error;
}

}  // namespace

// A recording is a new file: it never replaces one, nor writes through a
// link. The header goes out at once, so that a file that takes no bytes (a
// full disk) is found out before the run begins.
Recorder::Recorder(std::unique_ptr<Source> answers, const std::string& program, const std::string& path)
    : answers_(std::move(answers)), program_(program), path_(path) {
  const NamedFile made = openNamedFile(path, noSizeLimit, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW);
  if (made.fd < 0 && made.error == EEXIST)
    cannotRecord(program, path, "there is a file of that name already, and a recording never replaces one");
  if (made.fd < 0) cannotRecord(program, path, namedFileProblem(made.error, noSizeLimit));
  file_ = made.fd;
  struct stat st;
  if (::fstat(made.fd, &st) == 0) {
    device_ = st.st_dev;
    inode_ = st.st_ino;
  }
  const RunTerms terms = answers_->terms();
  std::vector<uint8_t> header;
  encodeHeader(header, answers_->seed(), static_cast<int16_t>(terms.speedPercent), terms.firstLevel);
  write(header);
  if (!recording()) {
    removeIfEmpty();
    std::exit(2);
  }
}

Recorder::~Recorder() {
  if (recording()) ::close(file_);
}

// The first failure stops the recording with one line; the games go on.
// What is on disk stays whole pieces, so the file replays up to there.
void Recorder::stop(const std::string& why) {
  std::fprintf(stderr, "%s: %s: the recording stops: %s\n", program_.c_str(), path_.c_str(), why.c_str());
  if (::ftruncate(file_, static_cast<off_t>(written_)) != 0) {
    // Nothing more to do: the reader takes the whole games before a cut.
  }
  ::close(file_);
  file_ = -1;
  failed_ = true;
}

void Recorder::write(const std::vector<uint8_t>& bytes) {
  if (!recording()) return;
  if (written_ + bytes.size() > largestReplay) return stop("it would be larger than a replay may be");
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(file_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return stop(std::strerror(n < 0 ? errno : ENOSPC));
    done += static_cast<size_t>(n);
  }
  written_ += bytes.size();
}

void Recorder::writeGame() {
  std::vector<uint8_t> bytes;
  encodeGame(bytes, game_);
  write(bytes);
  if (recording()) ++gamesWritten_;
  game_ = RecordedGame{};
  gameFileBytes_ = 0;
  openFiles_.clear();
  inGame_ = false;
}

void Recorder::checkpoint() { game_.checkpoints.push_back({game_.looks, screenHash(runtime().screen)}); }

// A run that failed before its first game leaves nothing behind, and only
// the file this run made is removed.
void Recorder::removeIfEmpty() {
  struct stat st;
  if (gamesWritten_ == 0 && ::lstat(path_.c_str(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_)
    ::unlink(path_.c_str());
}

void Recorder::keysAsked(bool look) {
  if (recording() && inGame_ && look) {
    ++game_.looks;
    if (checkpointDue(game_.looks, levelRead_)) checkpoint();
  }
  answers_->keysAsked(look);
}

std::optional<uint8_t> Recorder::nextKey() {
  const std::optional<uint8_t> code = answers_->nextKey();
  if (!code || !recording()) return code;
  if (!inGame_) {
    lastKeyOutsideGames_ = *code;
    return code;
  }
  std::vector<RecordedKeys>& keys = game_.keys;
  if (keys.empty() || keys.back().look != game_.looks) keys.push_back({game_.looks, {}});
  keys.back().codes.push_back(*code);
  return code;
}

// A file is recorded the first time a game reads it; the game reads its
// levels more than once.
void Recorder::noteOpen(const std::string& path, int file, int error) {
  if (!recording()) return;
  if (file >= 0) levelRead_ = true;
  const std::string name = fileNameOf(path);
  for (const RecordedFile& known : game_.files)
    if (known.name == name) return;
  game_.files.push_back({name, {}, file < 0 ? FileStep::open : FileStep::none, file < 0 ? uint32_t(error) : 0});
  if (file >= 0) openFiles_[file] = game_.files.size() - 1;
}

int Recorder::openFile(const std::string& path) {
  const int file = answers_->openFile(path);
  keepingErrno([&](int error) { noteOpen(path, file, error); });
  return file;
}

ssize_t Recorder::readFile(int file, uint8_t* buffer, size_t size) {
  const ssize_t count = answers_->readFile(file, buffer, size);
  keepingErrno([&](int error) {
    if (!recording() || !openFiles_.contains(file)) return;
    RecordedFile& recorded = game_.files[openFiles_[file]];
    if (count < 0) {
      recorded.failedStep = FileStep::read;
      recorded.error = uint32_t(error);
      return;
    }
    // A level file with a line of endless length would make a recording no
    // reader takes.
    gameFileBytes_ += static_cast<uint64_t>(count);
    if (written_ + gameFileBytes_ > largestReplay)
      return stop("the files read would make it larger than a replay may be");
    recorded.bytes.insert(recorded.bytes.end(), buffer, buffer + count);
  });
  return count;
}

int Recorder::closeFile(int file) {
  const int result = answers_->closeFile(file);
  keepingErrno([&](int error) {
    if (!recording() || !openFiles_.contains(file)) return;
    if (result != 0) {
      RecordedFile& recorded = game_.files[openFiles_[file]];
      recorded.failedStep = FileStep::close;
      recorded.error = uint32_t(error);
    }
    openFiles_.erase(file);
  });
  return result;
}

bool Recorder::fileMissing(const std::string& path) {
  const bool missing = answers_->fileMissing(path);
  if (missing) keepingErrno([&](int) { noteOpen(path, -1, ENOENT); });
  return missing;
}

int16_t Recorder::randomBelow(int16_t n) {
  const int16_t value = answers_->randomBelow(n);
  if (recording()) game_.draws.push_back({n, value});
  return value;
}

void Recorder::gameStarted() {
  if (recording()) {
    inGame_ = true;
    game_.players = static_cast<int16_t>(lastKeyOutsideGames_ - '0');
  }
  answers_->gameStarted();
}

void Recorder::screenCleared() {
  if (recording() && inGame_) checkpoint();
  answers_->screenCleared();
}

void Recorder::gameEnded() {
  if (!ending_ && recording() && inGame_) {
    const GameEnd end = gameEndHere();
    game_.finished = true;
    game_.scores = end.scores;
    game_.screenHash = end.screenHash;
    writeGame();
  }
  answers_->gameEnded();
}

void Recorder::runEnding() {
  if (!ending_) {
    ending_ = true;
    // A game being set up when the run ended (its first level unreadable,
    // say) is kept too: its replay ends the same way.
    const bool settingUp = !game_.files.empty() && lastKeyOutsideGames_ >= '1' && lastKeyOutsideGames_ <= '4';
    if (settingUp && !inGame_) game_.players = static_cast<int16_t>(lastKeyOutsideGames_ - '0');
    if (recording() && (inGame_ || settingUp)) writeGame();
    std::vector<uint8_t> end;
    encodeEnd(end);
    write(end);
    if (recording() && ::close(file_) != 0) {
      failed_ = true;
      std::fprintf(stderr, "%s: %s: the recording could not be written whole\n", program_.c_str(), path_.c_str());
    }
    file_ = -1;
  }
  answers_->runEnding();
}

// A recording that stopped early turns a normal end into 2.
int Recorder::runEnded(int status) {
  status = answers_->runEnded(status);
  if (status != 0) removeIfEmpty();
  return failed_ && status == 0 ? 2 : status;
}

}  // namespace platform
