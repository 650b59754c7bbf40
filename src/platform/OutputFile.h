#pragma once
// A file written whole or not at all. The bytes go to a temporary file in
// the folder of the target (the file a symbolic link leads to, when the path
// is one), which is flushed to disk and renamed over the target on Commit;
// an earlier target keeps its place until then, and the new one takes over
// its permissions. A target that is not a regular file (a device, a FIFO,
// standard output) is written in place instead. The temporary file is
// removed on every failure, when the object goes without Commit, and when
// the process is stopped by SIGINT or SIGTERM (while their action is the
// default one). Every write, flush, close and rename is checked: the first
// failure is kept with its error number, later calls do nothing.

#include <cstddef>
#include <string>

class COutputFile {
 public:
  COutputFile() = default;
  ~COutputFile();
  COutputFile(const COutputFile&) = delete;
  COutputFile& operator=(const COutputFile&) = delete;

  // Starts writing path; false (with Error) when the target is read-only,
  // its folder does not take a new file, or the file cannot be made.
  bool Open(const std::string& path);
  // Appends bytes; false once anything has failed.
  bool Write(const void* data, std::size_t size);
  bool Write(const std::string& bytes) { return Write(bytes.data(), bytes.size()); }
  // Writes out what is buffered, flushes it to disk, closes the file and
  // puts it in the target's place; false (with Error) when any step fails,
  // the target then left as it was.
  bool Commit();
  // Drops what was written: the temporary file is removed.
  void Discard();

  bool IsOpen() const { return m_fd >= 0; }
  bool Failed() const { return m_error != 0; }
  // The error number of the first failure (0 without one) and its text.
  int Error() const { return m_error; }
  std::string Reason() const;
  // The path as given to Open.
  const std::string& Path() const { return m_path; }

  // 0 when path could be written now (Open would start), else the error
  // number Open would fail with; nothing is made.
  static int CheckWritable(const std::string& path);
  // Whether both paths name one existing file (through links as well).
  static bool SameFile(const std::string& first, const std::string& second);

 private:
  bool Fail(int error);
  bool FlushBuffer();
  void Release();

  std::string m_path;       // as given
  std::string m_target;     // the file replaced (links followed)
  std::string m_temporary;  // empty when written in place
  std::string m_buffer;
  int m_fd = -1;
  int m_error = 0;
  int m_slot = -1;  // registration for removal on a signal
};
