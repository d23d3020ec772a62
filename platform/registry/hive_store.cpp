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

struct CachedHive {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtime{};
  timespec ctime{};  // a change of permissions moves only this
  RegistryKey root;
};

enum class LoadState { Missing, Read, Unreadable };

std::mutex g_mutex;                         // serialises the process's use of the store
// By file path, valid while the file is unchanged: same file, size, times
// and so permissions (chmod keeps the others as they were).
std::map<std::string, CachedHive> g_cache;
RegistryFault g_fault = RegistryFault::None;

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

bool SameFile(const CachedHive& c, const struct stat& st) {
  return c.dev == st.st_dev && c.ino == st.st_ino && c.size == st.st_size && SameTime(c.mtime, st.st_mtim) &&
         SameTime(c.ctime, st.st_ctim);
}

const RegistryKey& Remember(const std::string& path, const struct stat& st, RegistryKey root) {
  CachedHive& c = g_cache[path];
  c.dev = st.st_dev;
  c.ino = st.st_ino;
  c.size = st.st_size;
  c.mtime = st.st_mtim;
  c.ctime = st.st_ctim;
  c.root = std::move(root);
  return c.root;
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

// Reads the file into *root; sets *damaged when part of it was unreadable.
LoadState LoadFile(const std::string& path, RegistryKey* root, bool* damaged, struct stat* st) {
  *damaged = false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? LoadState::Missing : LoadState::Unreadable;
  std::vector<BYTE> bytes;
  bool ok = ::fstat(fd, st) == 0 && S_ISREG(st->st_mode);
  if (ok) {
    try {
      ok = ReadAll(fd, &bytes, size_t(st->st_size));
    } catch (const std::bad_alloc&) {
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

// Holds the advisory lock between processes for one write.
class FileLock {
 public:
  explicit FileLock(const std::string& path) : m_fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    if (m_fd >= 0) {
      while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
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

 private:
  int m_fd;
};

}  // namespace

std::string RegistryStoreDirectory() {
  if (const char* dir = std::getenv(kRegistryDirVariable); dir && *dir) return dir;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') return std::string(xdg) + "/zentrim/registry";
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

void RegistryRead(RegistryRoot root, const std::function<void(const RegistryKey&)>& read) {
  const std::string path = RegistryHiveFile(root);
  std::lock_guard<std::mutex> guard(g_mutex);
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    auto it = g_cache.find(path);
    if (it != g_cache.end() && SameFile(it->second, st)) {
      read(it->second.root);
      return;
    }
  }
  RegistryKey loaded;
  bool damaged = false;
  if (LoadFile(path, &loaded, &damaged, &st) == LoadState::Read) {
    // The tree read moves into the cache and is read from there.
    read(Remember(path, st, std::move(loaded)));
    return;
  }
  read(loaded);
}

DWORD RegistryWrite(RegistryRoot root, const std::function<DWORD(RegistryKey&, bool* changed)>& change) {
  const std::string dir = RegistryStoreDirectory();
  const std::string path = RegistryHiveFile(root);
  std::lock_guard<std::mutex> guard(g_mutex);
  const RegistryFault fault = g_fault;
  g_fault = RegistryFault::None;
  if (!MakeDirectories(dir)) return errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_CANTWRITE;
  FileLock lock(path + ".lock");
  if (!lock.Held()) return ERROR_ACCESS_DENIED;

  // Always the file as it is now: another process may have replaced it.
  RegistryKey tree;
  bool damaged = false;
  struct stat st;
  const LoadState state = LoadFile(path, &tree, &damaged, &st);
  if (state == LoadState::Unreadable) return ERROR_ACCESS_DENIED;
  bool changed = false;
  const DWORD result = change(tree, &changed);
  if (result != ERROR_SUCCESS || !changed) return result;

  const std::vector<BYTE> bytes = SerializeHive(tree);
  const std::string temp = path + ".tmp";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return ERROR_CANTWRITE;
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
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    ::unlink(temp.c_str());
    return ERROR_CANTWRITE;
  }
  if (::stat(path.c_str(), &st) == 0) Remember(path, st, std::move(tree));
  return ERROR_SUCCESS;
}

void RegistryInjectFault(RegistryFault fault) {
  std::lock_guard<std::mutex> guard(g_mutex);
  g_fault = fault;
}
