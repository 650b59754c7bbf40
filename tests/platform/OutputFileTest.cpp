/*
 * Drives COutputFile against real files, links, a FIFO and child processes, and judges it by what
 * is left on disk. Output for a regular file collects in a temporary file beside the target, and
 * the earlier contents stay readable until Commit puts the new file in place. The tests call Open,
 * Write and Commit in that order, then compare the target's text and mode and the names in its
 * directory, where a leftover temporary file would show up.
 */
#include "platform/OutputFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Gives a test a directory of its own, removed with its contents when the test leaves scope, also
// when a failed ASSERT returns early.
struct Scratch {
  std::string path;
  Scratch() {
    std::string pattern = ::testing::TempDir() + "outputfile_XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) path = pattern;
  }
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  std::string operator/(const std::string& name) const { return path + "/" + name; }
  // Lists one level only, so sub/target shows as "sub"; dot files are included, so a hidden
  // leftover is caught too.
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(path)) names.insert(entry.path().filename().string());
    return names;
  }
};

// A missing file reads as an empty string; on a FIFO the read goes on until the writing end is
// closed.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

mode_t Mode(const std::string& path) {
  struct stat status {};
  stat(path.c_str(), &status);
  return status.st_mode & 07777;
}

TEST(OutputFile, EarlierFileStaysUntilCommitThenTheNewOneTakesItsPlaceAndMode) {
  Scratch scratch;
  const std::string out = scratch / "out";
  WriteText(out, "earlier");
  // 0604 is not what a usual umask leaves for a new file, so finding it after Commit shows that it
  // was carried over.
  chmod(out.c_str(), 0604);
  COutputFile file;
  ASSERT_TRUE(file.Open(out)) << file.Reason();
  ASSERT_TRUE(file.Write(std::string(200000, 'x')));
  ASSERT_TRUE(file.Write("end", 3));
  EXPECT_EQ(ReadAll(out), "earlier");
  EXPECT_EQ(scratch.Names().size(), 2u);  // out and the temporary file beside it
  ASSERT_TRUE(file.Commit()) << file.Reason();
  EXPECT_EQ(ReadAll(out), std::string(200000, 'x') + "end");
  EXPECT_EQ(Mode(out), 0604u);
  EXPECT_EQ(scratch.Names(), (std::set<std::string>{"out"}));
}

TEST(OutputFile, NewFileGetsTheModeTheMaskLeaves) {
  Scratch scratch;
  const mode_t mask = umask(027);
  COutputFile file;
  // The umask belongs to the whole process, so it is put back before an ASSERT can return; 0666
  // without 027 leaves 0640.
  const bool written = file.Open(scratch / "new") && file.Write("a", 1) && file.Commit();
  umask(mask);
  ASSERT_TRUE(written) << file.Reason();
  EXPECT_EQ(Mode(scratch / "new"), 0640u);
}

TEST(OutputFile, DiscardedOrAbandonedOutputLeavesNothing) {
  Scratch scratch;
  const std::string out = scratch / "out";
  WriteText(out, "earlier");
  {
    COutputFile file;
    ASSERT_TRUE(file.Open(out));
    file.Write("new", 3);
    file.Discard();
    EXPECT_FALSE(file.Commit());
  }
  {
    // No Commit here: the destructor at the end of the block has to drop the output, and "never"
    // must not appear.
    COutputFile abandoned;
    ASSERT_TRUE(abandoned.Open(scratch / "never"));
    abandoned.Write("new", 3);
  }
  EXPECT_EQ(ReadAll(out), "earlier");
  EXPECT_EQ(scratch.Names(), (std::set<std::string>{"out"}));
}

TEST(OutputFile, LinkIsFollowedAndItsTargetReplaced) {
  Scratch scratch;
  fs::create_directory(scratch / "sub");
  const std::string target = scratch / "sub/target";
  WriteText(target, "earlier");
  // Relative links, one through another, and one whose target is not there yet.
  ASSERT_EQ(symlink("sub/target", (scratch / "first").c_str()), 0);
  ASSERT_EQ(symlink("first", (scratch / "second").c_str()), 0);
  ASSERT_EQ(symlink("sub/later", (scratch / "dangling").c_str()), 0);
  for (const char* link : {"second", "dangling"}) {
    COutputFile file;
    ASSERT_TRUE(file.Open(scratch / link)) << file.Reason();
    ASSERT_TRUE(file.Write(std::string("new ") + link) && file.Commit()) << file.Reason();
  }
  EXPECT_EQ(ReadAll(target), "new second");
  EXPECT_EQ(ReadAll(scratch / "sub/later"), "new dangling");
  struct stat status {};
  for (const char* link : {"first", "second", "dangling"}) {
    // lstat looks at the link itself: had Commit renamed over the link, a regular file would be
    // found here.
    ASSERT_EQ(lstat((scratch / link).c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode)) << link;
  }
  EXPECT_EQ(scratch.Names(), (std::set<std::string>{"sub", "first", "second", "dangling"}));
}

TEST(OutputFile, PathsThatCannotBeWrittenAreRefusedWithTheirReason) {
  Scratch scratch;
  const std::string readOnly = scratch / "read-only";
  WriteText(readOnly, "earlier");
  // Replacing a file by rename needs write permission on the directory only, so the refusal has to
  // come from the file's own mode.
  chmod(readOnly.c_str(), 0444);
  WriteText(scratch / "plain", "x");
  ASSERT_EQ(symlink("loop", (scratch / "loop").c_str()), 0);
  const struct {
    std::string path;
    int error;
  } cases[] = {{readOnly, EACCES},
               {scratch / "missing/out", ENOENT},
               {scratch / "plain/out", ENOTDIR},
               {scratch.path, EISDIR},
               {scratch / "loop", ELOOP},
               {"", ENOENT}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(COutputFile::CheckWritable(c.path), c.error);
    COutputFile file;
    EXPECT_FALSE(file.Open(c.path));
    EXPECT_EQ(file.Error(), c.error);
    EXPECT_EQ(file.Reason(), std::strerror(c.error));
    EXPECT_FALSE(file.Write("x", 1));
    EXPECT_FALSE(file.Commit());
  }
  EXPECT_EQ(ReadAll(readOnly), "earlier");
  EXPECT_EQ(scratch.Names(), (std::set<std::string>{"read-only", "plain", "loop"}));
}

TEST(OutputFile, FifoIsWrittenInPlace) {
  Scratch scratch;
  const std::string fifo = scratch / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string received;
  // Opening a FIFO blocks until the other end is opened too, so the reader needs its own thread;
  // it finishes only once the writing end is closed.
  std::thread reader([&] { received = ReadAll(fifo); });
  COutputFile file;
  const bool written = file.Open(fifo) && file.Write(std::string(100000, 'f')) && file.Commit();
  reader.join();
  EXPECT_TRUE(written) << file.Reason();
  EXPECT_EQ(received, std::string(100000, 'f'));
  EXPECT_EQ(scratch.Names(), (std::set<std::string>{"fifo"}));
}

// Runs body in a child process; its exit status.
template <typename Body>
int InChild(Body body) {
  // Signal settings and limits changed in the child do not reach the test process. A failed
  // expectation there would not either, so bodies report through _exit codes.
  const pid_t pid = fork();
  if (pid == 0) {
    body();
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

TEST(OutputFile, WriteFailureIsKeptAndTheTemporaryFileRemoved) {
  // A file size limit makes writes fail as on a full disk.
  Scratch scratch;
  const std::string out = scratch / "out";
  WriteText(out, "earlier");
  const int status = InChild([&] {
    // By default SIGXFSZ ends the process; ignored, it lets the write fail with EFBIG.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{1000, 1000};
    setrlimit(RLIMIT_FSIZE, &limit);
    COutputFile file;
    if (!file.Open(out)) _exit(10);
    const bool wrote = file.Write(std::string(70000, 'x'));  // beyond the buffer: written now
    // One byte would fit the buffer, so its refusal shows that the first error is kept.
    const bool more = file.Write("y", 1);
    const bool committed = file.Commit();
    // _exit runs no destructors, so the temporary file must be gone by the time Commit has
    // returned.
    _exit(!wrote && !more && !committed && file.Error() == EFBIG ? 0 : 11);
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadAll(out), "earlier");
  EXPECT_EQ(scratch.Names(), (std::set<std::string>{"out"}));
}

TEST(OutputFile, SignalRemovesTheTemporaryFiles) {
  for (const int stopSignal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(stopSignal);
    Scratch scratch;
    const std::string out = scratch / "out";
    WriteText(out, "earlier");
    const int status = InChild([&] {
      signal(stopSignal, SIG_DFL);
      COutputFile first;
      COutputFile second;
      if (!first.Open(out) || !second.Open(scratch / "other")) _exit(10);
      first.Write(std::string(100000, 'x'));
      second.Write("y", 1);
      // The child must still die of the signal itself after both temporary files are removed; exit
      // code 11 means it survived.
      raise(stopSignal);
      _exit(11);
    });
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), stopSignal);
    EXPECT_EQ(ReadAll(out), "earlier");
    EXPECT_EQ(scratch.Names(), (std::set<std::string>{"out"}));
  }
}

TEST(OutputFile, SameFileThroughLinksAndHardLinks) {
  Scratch scratch;
  const std::string file = scratch / "file";
  WriteText(file, "x");
  // Same contents as "file", so comparing text would not tell them apart; the hard link, in turn,
  // has to be recognized by file identity.
  WriteText(scratch / "other", "x");
  ASSERT_EQ(symlink("file", (scratch / "link").c_str()), 0);
  ASSERT_EQ(link(file.c_str(), (scratch / "hard").c_str()), 0);
  EXPECT_TRUE(COutputFile::SameFile(file, file));
  EXPECT_TRUE(COutputFile::SameFile(file, scratch / "link"));
  EXPECT_TRUE(COutputFile::SameFile(scratch / "hard", file));
  EXPECT_FALSE(COutputFile::SameFile(file, scratch / "other"));
  EXPECT_FALSE(COutputFile::SameFile(file, scratch / "missing"));
}

}  // namespace
