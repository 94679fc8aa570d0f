// Files that are not what a program expects, for the tests of every file the
// programs open. Each case runs in a child process (a death test), so that the
// program's end is an exit status and a hang is ended by an alarm.
#pragma once

#include <grp.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace badFiles {

// A case that has not ended by then hangs.
inline constexpr unsigned hangSeconds = 20;

inline void makeDirectory(const std::string& name) { std::filesystem::create_directory(name); }

// Opening a FIFO waits for the other end, which never comes.
inline void makeFifo(const std::string& name) { ::mkfifo(name.c_str(), 0644); }

// Reading it never ends.
inline void linkToEndlessZeros(const std::string& name) {
  std::filesystem::create_symlink("/dev/zero", name);
}

// The bytes repeated until the file holds `size` bytes.
inline void writeRepeated(const std::string& name, const std::string& bytes, std::size_t size) {
  std::ofstream out(name, std::ios::binary);
  for (std::size_t written = 0; written < size; written += bytes.size())
    out.write(bytes.data(), static_cast<std::streamsize>(std::min(bytes.size(), size - written)));
}

// A file with no read or write permission. Root reads it all the same, so the
// reading must then run as user "nobody" (becomeNobody), whom the folder
// must let in.
inline void makeForbidden(const std::string& name, const std::string& bytes = "x") {
  std::ofstream(name, std::ios::binary) << bytes;
  ::chmod(name.c_str(), 0);
  ::chmod(".", 0755);
}

// Root gives the file to user "nobody"; anyone else cannot, and it stays theirs.
inline bool giveToNobody(const std::string& name) {
  const passwd* nobody = ::getpwnam("nobody");
  return nobody != nullptr && ::chown(name.c_str(), nobody->pw_uid, nobody->pw_gid) == 0;
}

// A file system of one page at ./tiny, mounted for the fixture's life where
// mounting is allowed (whyNot says why not). A test that went into it is
// taken out before it is unmounted.
struct TinyFileSystem {
  TinyFileSystem() : path(std::filesystem::absolute("tiny")) {
    std::filesystem::create_directory(path);
    if (::mount("tmpfs", path.c_str(), "tmpfs", 0, "size=4k") != 0) whyNot = std::strerror(errno);
  }
  ~TinyFileSystem() {
    if (!whyNot.empty()) return;
    if (std::filesystem::current_path().string().starts_with(path.string()))
      std::filesystem::current_path(path.parent_path());
    ::umount(path.c_str());
  }
  std::filesystem::path path;
  std::string whyNot;
};

// In the child, first of all: a case that has not ended by then hangs.
inline void armHangAlarm() { ::alarm(hangSeconds); }

// In the child: drops root for user "nobody", so that permissions hold. Says
// why and exits 99 if it cannot.
inline void becomeNobody() {
  if (::geteuid() != 0) return;
  const passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr || ::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 ||
      ::setuid(nobody->pw_uid) != 0) {
    std::fputs("cannot become user nobody\n", stderr);
    std::exit(99);
  }
}

// In the child: no file can be opened any more, until it exits (the sanitizers'
// leak check reads /proc then; it runs after this exit step, registered first).
inline void noHandleFree() {
  static rlimit before;
  ::getrlimit(RLIMIT_NOFILE, &before);
  const rlimit none{0, before.rlim_max};
  ::setrlimit(RLIMIT_NOFILE, &none);
  std::atexit([] { ::setrlimit(RLIMIT_NOFILE, &before); });
}

}  // namespace badFiles
