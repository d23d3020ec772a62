#include "platform/registry/hive_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>

namespace {

// The store's generation: a 64-bit count in the lock file beside the hive,
// raised under the exclusive lock by every write before its rename and read
// under the shared lock. Writers that predate it leave it alone, so the
// file's stamp is checked too. The lock file's identity is part of it: a
// lock file made anew starts counting again.
struct Generation {
  bool known = false;  // false: no lock file could be read
  dev_t dev = 0;
  ino_t ino = 0;
  uint64_t count = 0;
  bool operator==(const Generation& o) const {
    return known && o.known && dev == o.dev && ino == o.ino && count == o.count;
  }
};

struct CachedHive {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtime{};
  timespec ctime{};  // a change of permissions moves only this
  Generation generation;
  bool damaged = false;  // read from a damaged file: a write reads it again and keeps it aside
  RegistryKey root;
};

enum class LoadState { Missing, Read, Unreadable };

std::mutex g_mutex;  // serialises the process's use of the store
// By file path, valid while the generation and the file are unchanged: same
// file, size, times and so permissions (chmod keeps the others as they were).
// A file replaced by one of the same length within one timestamp tick can
// keep all of these (the file system may give the new file the old inode):
// only the generation tells such a change.
std::map<std::string, CachedHive> g_cache;
RegistryFault g_fault = RegistryFault::None;
bool g_holdStamp = false;

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

bool SameStamp(const CachedHive& c, const struct stat& st) {
  if (g_holdStamp) return true;
  return c.dev == st.st_dev && c.ino == st.st_ino && c.size == st.st_size && SameTime(c.mtime, st.st_mtim) &&
         SameTime(c.ctime, st.st_ctim);
}

// The cached tree of the file when it is known to be current, else null.
const CachedHive* Current(const std::string& path, const Generation& generation, bool allowUnknown) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return nullptr;
  auto it = g_cache.find(path);
  if (it == g_cache.end() || !SameStamp(it->second, st)) return nullptr;
  if (it->second.generation == generation) return &it->second;
  // Without a generation to compare, the stamp is all there is.
  return allowUnknown && !generation.known ? &it->second : nullptr;
}

const RegistryKey& Remember(const std::string& path, const struct stat& st, const Generation& generation, bool damaged,
                            RegistryKey root) {
  CachedHive& c = g_cache[path];
  c.dev = st.st_dev;
  c.ino = st.st_ino;
  c.size = st.st_size;
  c.mtime = st.st_mtim;
  c.ctime = st.st_ctim;
  c.generation = generation;
  c.damaged = damaged;
  c.root = std::move(root);
  return c.root;
}

DWORD OpenFailure(int error) {
  if (error == EMFILE || error == ENFILE) return ERROR_TOO_MANY_OPEN_FILES;
  if (error == ENOMEM) return ERROR_OUTOFMEMORY;
  return ERROR_ACCESS_DENIED;
}

Generation ReadGeneration(int fd) {
  Generation g;
  struct stat st;
  if (::fstat(fd, &st) != 0) return g;
  BYTE bytes[8] = {};
  ssize_t n;
  do {
    n = ::pread(fd, bytes, sizeof bytes, 0);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return g;
  g.known = true;
  g.dev = st.st_dev;
  g.ino = st.st_ino;
  // A lock file shorter than the count (new, or kept by an older writer) counts 0.
  if (n == static_cast<ssize_t>(sizeof bytes)) {
    for (int i = 0; i < 8; ++i) g.count |= uint64_t{bytes[i]} << (8 * i);
  }
  return g;
}

bool WriteGeneration(int fd, uint64_t count) {
  BYTE bytes[8];
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<BYTE>(count >> (8 * i));
  ssize_t n;
  do {
    n = ::pwrite(fd, bytes, sizeof bytes, 0);
  } while (n < 0 && errno == EINTR);
  return n == static_cast<ssize_t>(sizeof bytes);
}

bool ReadAll(int fd, std::vector<BYTE>* out, size_t size) {
  out->resize(size);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, out->data() + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;  // shrank meanwhile: parse what is there
    done += size_t(n);
  }
  out->resize(done);
  return true;
}

bool WriteAll(int fd, const std::vector<BYTE>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

// Reads the file into *root; sets *damaged when part of it was unreadable
// and *error (when given) to the reason it could not be read.
LoadState LoadFile(const std::string& path, RegistryKey* root, bool* damaged, struct stat* st, DWORD* error = nullptr) {
  *damaged = false;
  if (error) *error = ERROR_ACCESS_DENIED;
  // Only a regular file is read. Anything else (a pipe nobody writes, a
  // device) is unreadable without being opened, and the open cannot wait
  // for a partner should one be put there meanwhile (fstat below tells).
  struct stat before;
  if (::stat(path.c_str(), &before) == 0 && !S_ISREG(before.st_mode)) return LoadState::Unreadable;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return LoadState::Missing;
    if (error) *error = OpenFailure(errno);
    return LoadState::Unreadable;
  }
  std::vector<BYTE> bytes;
  bool ok = ::fstat(fd, st) == 0 && S_ISREG(st->st_mode);
  if (ok) {
    try {
      ok = ReadAll(fd, &bytes, size_t(st->st_size));
    } catch (const std::bad_alloc&) {
      if (error) *error = ERROR_OUTOFMEMORY;
      ok = false;
    }
  }
  ::close(fd);
  if (!ok) return LoadState::Unreadable;
  *root = ParseHive(bytes.data(), bytes.size(), damaged);
  return LoadState::Read;
}

bool MakeDirectories(const std::string& dir) {
  for (size_t i = 1; i <= dir.size(); ++i) {
    if (i == dir.size() || dir[i] == '/') {
      const std::string part = dir.substr(0, i);
      if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
  }
  struct stat st;
  return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The lock file opened for reading, or -1 with errno set. Opening for
// reading could wait for a writer of a pipe put in the file's place: only a
// regular file is opened, and without waiting.
int OpenShared(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    errno = EACCES;
    return -1;
  }
  return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

// Holds the advisory lock between processes: exclusive for one write
// (creating the lock file), shared for one read (of an existing one).
class FileLock {
 public:
  FileLock(const std::string& path, bool exclusive)
      : m_fd(exclusive ? ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600) : OpenShared(path)),
        m_error(m_fd < 0 ? errno : 0) {
    if (m_fd >= 0) {
      while (::flock(m_fd, exclusive ? LOCK_EX : LOCK_SH) != 0 && errno == EINTR) {
      }
    }
  }
  ~FileLock() {
    if (m_fd >= 0) {
      ::flock(m_fd, LOCK_UN);
      ::close(m_fd);
    }
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool Held() const { return m_fd >= 0; }
  int Fd() const { return m_fd; }
  int Error() const { return m_error; }

 private:
  int m_fd;
  int m_error;
};

}  // namespace

std::string RegistryStoreDirectory() {
  if (const char* dir = std::getenv(kRegistryDirVariable); dir && *dir) return dir;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/')
    return std::string(xdg) + "/zentrim/registry";
  const char* home = std::getenv("HOME");
  if (!home || !*home) {
    const passwd* pw = ::getpwuid(::getuid());
    home = pw ? pw->pw_dir : "/tmp";
  }
  return std::string(home) + "/.config/zentrim/registry";
}

std::string RegistryHiveFile(RegistryRoot root) {
  return RegistryStoreDirectory() + (root == RegistryRoot::CurrentUser ? "/current_user.hive" : "/local_machine.hive");
}

DWORD RegistryRead(RegistryRoot root, const std::function<void(const RegistryKey&)>& read) {
  const std::string path = RegistryHiveFile(root);
  std::lock_guard<std::mutex> guard(g_mutex);
  const FileLock lock(path + ".lock", false);
  Generation generation;
  if (lock.Held()) generation = ReadGeneration(lock.Fd());
  // A missing lock file: no writer has been here since the file was made.
  // With no descriptor left for it, the stamp alone decides.
  const bool stampOnly = !lock.Held() && (lock.Error() == ENOENT || lock.Error() == EMFILE || lock.Error() == ENFILE);
  if (const CachedHive* cached = Current(path, generation, stampOnly)) {
    read(cached->root);
    return ERROR_SUCCESS;
  }
  RegistryKey loaded;
  bool damaged = false;
  struct stat st;
  DWORD error = ERROR_SUCCESS;
  const LoadState state = LoadFile(path, &loaded, &damaged, &st, &error);
  if (state == LoadState::Read) {
    // The tree read moves into the cache and is read from there; a tree read
    // without a generation is kept only where the stamp is all there is.
    if (generation.known || stampOnly) {
      read(Remember(path, st, generation, damaged, std::move(loaded)));
    } else {
      g_cache.erase(path);
      read(loaded);
    }
    return ERROR_SUCCESS;
  }
  // Lacking descriptors or memory is said; any other unreadable store reads
  // as empty (and refuses writes).
  if (state == LoadState::Unreadable && (error == ERROR_TOO_MANY_OPEN_FILES || error == ERROR_OUTOFMEMORY))
    return error;
  read(loaded);
  return ERROR_SUCCESS;
}

DWORD RegistryWrite(RegistryRoot root, const std::function<DWORD(RegistryKey&, bool* changed)>& change) {
  const std::string dir = RegistryStoreDirectory();
  const std::string path = RegistryHiveFile(root);
  std::lock_guard<std::mutex> guard(g_mutex);
  const RegistryFault fault = g_fault;
  g_fault = RegistryFault::None;
  if (!MakeDirectories(dir)) return errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_CANTWRITE;
  FileLock lock(path + ".lock", true);
  if (!lock.Held()) return OpenFailure(lock.Error());
  const Generation generation = ReadGeneration(lock.Fd());

  // The file as it is now: the cached tree when no write has been made
  // since it was read (nothing changed), else the file read again.
  RegistryKey tree;
  bool damaged = false;
  struct stat st;
  LoadState state = LoadState::Read;
  const CachedHive* cached = Current(path, generation, false);
  if (cached && !cached->damaged) {
    tree = cached->root.Clone();
  } else {
    DWORD error = ERROR_SUCCESS;
    state = LoadFile(path, &tree, &damaged, &st, &error);
    if (state == LoadState::Unreadable) return error;
  }
  bool changed = false;
  const DWORD result = change(tree, &changed);
  if (result != ERROR_SUCCESS || !changed) return result;

  const std::vector<BYTE> bytes = SerializeHive(tree);
  const std::string temp = path + ".tmp";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return errno == EMFILE || errno == ENFILE ? ERROR_TOO_MANY_OPEN_FILES : ERROR_CANTWRITE;
  const bool written = WriteAll(fd, bytes) && ::fsync(fd) == 0;
  ::close(fd);
  if (!written) {
    ::unlink(temp.c_str());
    return ERROR_CANTWRITE;
  }
  if (fault == RegistryFault::StopBeforeRename) return ERROR_CANTWRITE;
  if (damaged && state == LoadState::Read) {
    // A second name for the damaged file; the rename below then only drops the first.
    const std::string kept = path + ".damaged";
    ::unlink(kept.c_str());
    if (::link(path.c_str(), kept.c_str()) != 0) ::rename(path.c_str(), kept.c_str());
  }
  // Raised before the rename: a crash between the two makes readers read
  // the file again, never keep an old tree.
  Generation next = generation;
  next.count = generation.count + 1;
  if (!WriteGeneration(lock.Fd(), next.count)) next.known = false;
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    ::unlink(temp.c_str());
    g_cache.erase(path);
    return ERROR_CANTWRITE;
  }
  if (next.known && ::stat(path.c_str(), &st) == 0) {
    Remember(path, st, next, false, std::move(tree));
  } else {
    g_cache.erase(path);
  }
  return ERROR_SUCCESS;
}

void RegistryTestHoldStamp(bool hold) {
  std::lock_guard<std::mutex> guard(g_mutex);
  g_holdStamp = hold;
}

void RegistryInjectFault(RegistryFault fault) {
  std::lock_guard<std::mutex> guard(g_mutex);
  g_fault = fault;
}
