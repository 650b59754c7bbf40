#include "platform/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
constexpr int kMaxLinks = 40;

// ---------------------------------------------------------------------------
// Temporary files removed when SIGINT or SIGTERM stops the process. The
// handler may only use async-signal-safe calls: it walks a fixed table of
// names and unlinks each, then lets the signal take its default course.

constexpr int kSlots = 64;
std::atomic<char*> g_temporaries[kSlots];

extern "C" void RemoveTemporariesAndStop(int signal) {
  for (std::atomic<char*>& slot : g_temporaries) {
    const char* name = slot.load();
    if (name != nullptr) ::unlink(name);
  }
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// Looked at on every open: a host may have set the action back since.
void InstallHandlers() {
  for (int signal : {SIGINT, SIGTERM}) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) != 0) continue;
    // An ignored signal or a host's own handler is left alone.
    if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) continue;
    struct sigaction action {};
    action.sa_handler = RemoveTemporariesAndStop;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
  }
}

int Register(const std::string& name) {
  InstallHandlers();
  char* copy = ::strdup(name.c_str());
  if (copy == nullptr) return -1;
  for (int i = 0; i < kSlots; ++i) {
    char* expected = nullptr;
    if (g_temporaries[i].compare_exchange_strong(expected, copy)) return i;
  }
  std::free(copy);
  return -1;
}

void Unregister(int slot) {
  if (slot < 0) return;
  std::free(g_temporaries[slot].exchange(nullptr));
}

// ---------------------------------------------------------------------------
// Where a path leads

std::string Folder(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool UnderProc(const std::string& path) { return path.rfind("/proc/", 0) == 0 || path.rfind("/dev/fd/", 0) == 0; }

struct Target {
  std::string path;        // the file to replace or to write in place
  bool inPlace = false;    // not a regular file, or one reached through a descriptor link
  bool exists = false;
  struct stat status {};
};

// Finds the file the path leads to; 0 or an error number.
int Resolve(const std::string& path, Target& target) {
  if (path.empty()) return ENOENT;
  struct stat followed {};
  if (::stat(path.c_str(), &followed) == 0 && !S_ISREG(followed.st_mode)) {
    if (S_ISDIR(followed.st_mode)) return EISDIR;
    target.path = path;
    target.inPlace = true;
    target.exists = true;
    target.status = followed;
    return ::access(path.c_str(), W_OK) == 0 ? 0 : errno;
  }
  std::string current = path;
  for (int hop = 0;; ++hop) {
    if (hop > kMaxLinks) return ELOOP;
    struct stat status {};
    if (::lstat(current.c_str(), &status) != 0) {
      if (errno != ENOENT) return errno;
      break;  // a new file (a link's target may be one too)
    }
    if (!S_ISLNK(status.st_mode)) {
      if (S_ISDIR(status.st_mode)) return EISDIR;
      target.exists = true;
      target.status = status;
      break;
    }
    if (UnderProc(current)) {
      // Standard output and other open descriptors: the file stays theirs.
      target.path = path;
      target.inPlace = true;
      target.exists = true;
      target.status = followed;
      return ::access(path.c_str(), W_OK) == 0 ? 0 : errno;
    }
    std::string link(static_cast<std::size_t>(status.st_size > 0 ? status.st_size : 256) + 1, '\0');
    const ssize_t length = ::readlink(current.c_str(), link.data(), link.size());
    if (length < 0) return errno;
    if (static_cast<std::size_t>(length) >= link.size()) return ENAMETOOLONG;
    link.resize(static_cast<std::size_t>(length));
    current = link.empty() || link[0] == '/' ? link : Folder(current) + "/" + link;
  }
  target.path = current;
  if (target.exists) {
    // A file without any write permission is read-only for every user
    // (the super-user too).
    if (::access(current.c_str(), W_OK) != 0) return errno;
    if ((target.status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return EACCES;
  }
  const std::string folder = Folder(current);
  struct stat folderStatus {};
  if (::stat(folder.c_str(), &folderStatus) != 0) return errno;
  if (!S_ISDIR(folderStatus.st_mode)) return ENOTDIR;
  return ::access(folder.c_str(), W_OK | X_OK) == 0 ? 0 : errno;
}

}  // namespace

COutputFile::~COutputFile() { Discard(); }

bool COutputFile::Open(const std::string& path) {
  Discard();
  m_path = path;
  m_error = 0;
  Target target;
  const int error = Resolve(path, target);
  if (error != 0) return Fail(error);
  m_target = target.path;
  if (target.inPlace) {
    const int flags = O_WRONLY | O_CLOEXEC | (S_ISREG(target.status.st_mode) ? O_APPEND : 0);
    m_fd = ::open(target.path.c_str(), flags);
    if (m_fd < 0) return Fail(errno);
    return true;
  }
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; m_fd < 0; ++attempt) {
    m_temporary = m_target + ".tmp" + std::to_string(static_cast<long>(::getpid())) + "-" +
                  std::to_string(++counter);
    // Named for removal on a signal before it exists.
    m_slot = Register(m_temporary);
    // A new file gets the permissions the process's mask leaves of 0666.
    m_fd = ::open(m_temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (m_fd >= 0) break;
    const int openError = errno;
    Unregister(m_slot);
    m_slot = -1;
    m_temporary.clear();
    if (openError != EEXIST || attempt >= 100) return Fail(openError);
  }
  if (target.exists) {
    if (::fchmod(m_fd, target.status.st_mode & 07777) != 0) return Fail(errno);
    // The owner is kept where the process may keep it.
    if (target.status.st_uid != ::geteuid() || target.status.st_gid != ::getegid())
      (void)::fchown(m_fd, target.status.st_uid, target.status.st_gid);
  }
  return true;
}

bool COutputFile::Write(const void* data, std::size_t size) {
  if (m_fd < 0 || m_error != 0) return false;
  if (m_buffer.size() + size > kBufferSize) {
    if (!FlushBuffer()) return false;
  }
  m_buffer.append(static_cast<const char*>(data), size);
  if (m_buffer.size() >= kBufferSize) return FlushBuffer();
  return true;
}

bool COutputFile::FlushBuffer() {
  const char* next = m_buffer.data();
  std::size_t left = m_buffer.size();
  while (left > 0) {
    const ssize_t written = ::write(m_fd, next, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      return Fail(errno);
    }
    if (written == 0) return Fail(EIO);
    next += written;
    left -= static_cast<std::size_t>(written);
  }
  m_buffer.clear();
  return true;
}

bool COutputFile::Commit() {
  if (m_fd < 0 || m_error != 0) {
    if (m_error == 0) m_error = EBADF;
    return false;
  }
  if (!FlushBuffer()) return false;
  if (::fsync(m_fd) != 0) {
    // A FIFO or a terminal has nothing to flush to a disk.
    const bool nothingToSync = m_temporary.empty() && (errno == EINVAL || errno == EROFS || errno == ENOTSUP);
    if (!nothingToSync) return Fail(errno);
  }
  const int fd = m_fd;
  m_fd = -1;
  if (::close(fd) != 0 && errno != EINTR) return Fail(errno);
  if (m_temporary.empty()) return true;
  if (::rename(m_temporary.c_str(), m_target.c_str()) != 0) return Fail(errno);
  Unregister(m_slot);
  m_slot = -1;
  m_temporary.clear();
  // The new name lasts once its folder is on disk too.
  const int folder = ::open(Folder(m_target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    (void)::fsync(folder);
    ::close(folder);
  }
  return true;
}

void COutputFile::Discard() {
  Release();
  m_buffer.clear();
}

bool COutputFile::Fail(int error) {
  if (m_error == 0) m_error = error != 0 ? error : EIO;
  Release();
  return false;
}

void COutputFile::Release() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
  if (!m_temporary.empty()) ::unlink(m_temporary.c_str());
  m_temporary.clear();
  Unregister(m_slot);
  m_slot = -1;
  m_buffer.clear();
}

std::string COutputFile::Reason() const { return m_error == 0 ? std::string() : std::string(std::strerror(m_error)); }

int COutputFile::CheckWritable(const std::string& path) {
  Target target;
  return Resolve(path, target);
}

bool COutputFile::SameFile(const std::string& first, const std::string& second) {
  struct stat a {};
  struct stat b {};
  if (::stat(first.c_str(), &a) != 0 || ::stat(second.c_str(), &b) != 0) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}
