// How every plcc command writes its output: whole or not at all, through a
// link into its target, never over its own input or a read-only file, with
// the system's reason when it cannot.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "PlccTestSupport.h"

namespace {

using namespace plcc_test;
namespace fs = std::filesystem;

// A folder of its own for one test, removed with its content at the end.
struct Scratch {
  std::string path;
  Scratch() {
    std::string pattern = ::testing::TempDir() + "plcc_output_XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) path = pattern;
  }
  ~Scratch() {
    if (path.empty()) return;
    std::error_code ignored;
    // A read-only file or folder a test made must not stop the clean-up.
    for (const auto& entry : fs::recursive_directory_iterator(path, ignored))
      fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path, ignored);
  }
  std::string operator/(const std::string& name) const { return path + "/" + name; }
  // The names in the folder (hidden ones too).
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(path)) names.insert(entry.path().filename().string());
    return names;
  }
};

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A small CODESYS text export for import.
const char kExport[] =
    "(* @NESTEDCOMMENTS := 'Yes' *)\n(* @PATH := '\\/' *)\n(* @OBJECTFLAGS := '0, 8' *)\n"
    "PROGRAM P\nVAR\n\tx : INT;\nEND_VAR\n(* @END_DECLARATION := '0' *)\nx := x + 1;\nEND_PROGRAM\n";

// One command that writes OUT from FILE: its input is made in the scratch
// folder, the command line is what follows plcc.
struct Writer {
  const char* command;
  const char* input;  // name of FILE in the scratch folder
  std::string Prepare(const Scratch& scratch) const {
    const std::string path = scratch / input;
    if (std::string(command) == "import")
      WriteText(path, kExport);
    else
      WriteText(path, ReadAll(DemoPath()));
    return path;
  }
};

const Writer kWriters[] = {{"save", "demo.st"}, {"import", "p.EXP"}, {"export", "demo.st"}};

struct Child {
  pid_t pid = -1;
  int output = -1;  // standard output and error of the child
};

// Starts plcc with the arguments; a file size limit (bytes, 0 for none) is
// set in the child with SIGXFSZ ignored, so that a write beyond it fails as
// on a full disk.
Child Start(const std::vector<std::string>& args, rlim_t fileSizeLimit = 0) {
  Child child;
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return child;
  child.pid = fork();
  if (child.pid == 0) {
    dup2(pipeEnds[1], 1);
    dup2(pipeEnds[1], 2);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    // A shell that started the tests in the background may have left these ignored.
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    if (fileSizeLimit != 0) {
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{fileSizeLimit, fileSizeLimit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(RK_PLCC_PATH));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(RK_PLCC_PATH, argv.data());
    _exit(127);
  }
  close(pipeEnds[1]);
  child.output = pipeEnds[0];
  return child;
}

struct Finished {
  std::string out;
  int status = 0;
};

Finished Wait(Child& child) {
  Finished result;
  char buffer[4096];
  ssize_t n;
  while ((n = read(child.output, buffer, sizeof buffer)) > 0) result.out.append(buffer, static_cast<std::size_t>(n));
  close(child.output);
  waitpid(child.pid, &result.status, 0);
  return result;
}

Finished RunPlcc(const std::vector<std::string>& args, rlim_t fileSizeLimit = 0) {
  Child child = Start(args, fileSizeLimit);
  return Wait(child);
}

int ExitCode(const Finished& run) { return WIFEXITED(run.status) ? WEXITSTATUS(run.status) : -1; }

std::vector<std::string> WriteArgs(const Writer& writer, const std::string& file, const std::string& out) {
  return {writer.command, file, out};
}

mode_t Mode(const std::string& path) {
  struct stat status {};
  stat(path.c_str(), &status);
  return status.st_mode & 07777;
}

TEST(PlccOutputFile, WriteFailureNamesTheFileAndTheReasonAndKeepsTheEarlierOut) {
  // Writes beyond 32 bytes fail as on a full disk: each command says so with
  // the system's reason, exits 1, and the earlier OUT is left whole.
  for (const Writer& writer : kWriters) {
    SCOPED_TRACE(writer.command);
    Scratch scratch;
    const std::string file = writer.Prepare(scratch);
    const std::string out = scratch / "out";
    const std::string earlier = "earlier output\n";
    WriteText(out, earlier);
    const Finished run = RunPlcc(WriteArgs(writer, file, out), 32);
    EXPECT_EQ(ExitCode(run), 1) << run.out;
    EXPECT_NE(run.out.find(out + ": error: cannot be written (File too large)\n"), std::string::npos) << run.out;
    EXPECT_EQ(ReadAll(out), earlier);
    EXPECT_EQ(scratch.Names(), (std::set<std::string>{writer.input, "out"}));
  }
}

TEST(PlccOutputFile, ListFileWriteFailureFailsTheBuild) {
  Scratch scratch;
  const std::string lists = scratch / "lists";
  fs::create_directory(lists);
  const std::string earlier = "earlier list\n";
  WriteText(lists + "/ST.lst", earlier);
  const Finished run = RunPlcc({"build", DemoPath(), "--lists", lists}, 32);
  EXPECT_EQ(ExitCode(run), 1) << run.out;
  EXPECT_NE(run.out.find(lists + "/ST.lst: error: cannot be written (File too large)\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("build failed"), std::string::npos) << run.out;
  EXPECT_EQ(ReadAll(lists + "/ST.lst"), earlier);
  for (const auto& entry : fs::directory_iterator(lists))
    EXPECT_EQ(entry.path().filename(), "ST.lst") << "left behind: " << entry.path();
}

TEST(PlccOutputFile, ListsIntoAnUnusableFolderFailBeforeTheBuild) {
  Scratch scratch;
  const std::string plain = scratch / "plain";
  WriteText(plain, "a file, not a folder\n");
  const struct {
    std::string folder;
    const char* reason;
  } cases[] = {{plain, "Not a directory"}, {plain + "/below", "Not a directory"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    const Finished run = RunPlcc({"build", DemoPath(), "--lists", c.folder});
    EXPECT_EQ(ExitCode(run), 1) << run.out;
    EXPECT_EQ(run.out, c.folder + ": error: cannot be written (" + c.reason + ")\n");
  }
  EXPECT_EQ(ReadAll(plain), "a file, not a folder\n");
}

TEST(PlccOutputFile, ListsAreWrittenWholeAndNothingElseIsLeft) {
  Scratch scratch;
  const std::string lists = scratch / "lists";
  const Finished run = RunPlcc({"build", DemoPath(), "--lists", lists});
  ASSERT_EQ(ExitCode(run), 0) << run.out;
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(lists)) names.insert(entry.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"ST.lst", "FBD.lst", "LD.lst", "SFC.lst", "MACRO.lst", "Deps.lst"}));
  EXPECT_NE(ReadAll(lists + "/ST.lst").find("Sorter"), std::string::npos);
}

TEST(PlccOutputFile, OutNamingFileIsRefusedBeforeAnythingIsRead) {
  // Directly and through a link: exit 2 and FILE as it was.
  for (const Writer& writer : kWriters) {
    for (const bool throughLink : {false, true}) {
      SCOPED_TRACE(std::string(writer.command) + (throughLink ? " through a link" : ""));
      Scratch scratch;
      const std::string file = writer.Prepare(scratch);
      const std::string before = ReadAll(file);
      std::string out = file;
      if (throughLink) {
        out = scratch / "link";
        ASSERT_EQ(symlink(file.c_str(), out.c_str()), 0);
      }
      const Finished run = RunPlcc(WriteArgs(writer, file, out));
      EXPECT_EQ(ExitCode(run), 2) << run.out;
      EXPECT_NE(run.out.find("is the same file as FILE"), std::string::npos) << run.out;
      EXPECT_EQ(ReadAll(file), before);
    }
  }
}

TEST(PlccOutputFile, OneOutRuleForEveryCommand) {
  for (const Writer& writer : kWriters) {
    SCOPED_TRACE(writer.command);
    Scratch scratch;
    const std::string file = writer.Prepare(scratch);
    const std::string fresh = scratch / "fresh";
    ASSERT_EQ(ExitCode(RunPlcc(WriteArgs(writer, file, fresh))), 0);
    const std::string written = ReadAll(fresh);
    ASSERT_FALSE(written.empty());

    // A link is followed: its target is replaced, the link stays.
    const std::string target = scratch / "target";
    const std::string link = scratch / "link";
    WriteText(target, "earlier\n");
    ASSERT_EQ(symlink("target", link.c_str()), 0);
    Finished run = RunPlcc(WriteArgs(writer, file, link));
    EXPECT_EQ(ExitCode(run), 0) << run.out;
    struct stat status {};
    ASSERT_EQ(lstat(link.c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    EXPECT_EQ(ReadAll(target).size(), written.size());

    // An existing OUT keeps its permissions.
    const std::string kept = scratch / "kept";
    WriteText(kept, "earlier\n");
    chmod(kept.c_str(), 0640);
    run = RunPlcc(WriteArgs(writer, file, kept));
    EXPECT_EQ(ExitCode(run), 0) << run.out;
    EXPECT_EQ(Mode(kept), 0640u);
    EXPECT_EQ(ReadAll(kept).size(), written.size());

    // A read-only OUT is refused with its reason, also through a link.
    const std::string readOnly = scratch / "read-only";
    const std::string readOnlyLink = scratch / "read-only-link";
    WriteText(readOnly, "earlier\n");
    chmod(readOnly.c_str(), 0444);
    ASSERT_EQ(symlink("read-only", readOnlyLink.c_str()), 0);
    for (const std::string& out : {readOnly, readOnlyLink}) {
      run = RunPlcc(WriteArgs(writer, file, out));
      EXPECT_EQ(ExitCode(run), 1) << run.out;
      EXPECT_NE(run.out.find(out + ": error: cannot be written (Permission denied)\n"), std::string::npos) << run.out;
    }
    EXPECT_EQ(ReadAll(readOnly), "earlier\n");
    EXPECT_EQ(Mode(readOnly), 0444u);

    EXPECT_EQ(scratch.Names(), (std::set<std::string>{writer.input, "fresh", "target", "link", "kept", "read-only",
                                                       "read-only-link"}));
  }
}

TEST(PlccOutputFile, FifoIsWrittenInPlace) {
  for (const Writer& writer : kWriters) {
    SCOPED_TRACE(writer.command);
    Scratch scratch;
    const std::string file = writer.Prepare(scratch);
    const std::string fresh = scratch / "fresh";
    ASSERT_EQ(ExitCode(RunPlcc(WriteArgs(writer, file, fresh))), 0);
    const std::string fifo = scratch / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The reading end is open before plcc starts, and a writing end is held
    // until it ends: the reader sees the end even when plcc never opens the
    // FIFO.
    const int readEnd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(readEnd, 0);
    const int heldEnd = open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(heldEnd, 0);
    fcntl(readEnd, F_SETFL, 0);
    std::string received;
    std::thread reader([&] {
      char buffer[4096];
      ssize_t n;
      while ((n = read(readEnd, buffer, sizeof buffer)) > 0) received.append(buffer, static_cast<std::size_t>(n));
    });
    const Finished run = RunPlcc(WriteArgs(writer, file, fifo));
    close(heldEnd);
    reader.join();
    close(readEnd);
    EXPECT_EQ(ExitCode(run), 0) << run.out;
    EXPECT_EQ(received.size(), ReadAll(fresh).size());
    struct stat status {};
    ASSERT_EQ(lstat(fifo.c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    EXPECT_EQ(scratch.Names(), (std::set<std::string>{writer.input, "fresh", "fifo"}));
  }
}

// A module whose native document runs to megabytes: one program with a long
// ST body.
std::string LargeModule() {
  std::string text = "PROGRAM Large\nVAR\n  a : INT;\nEND_VAR\n{ CODE:ST }\n";
  for (int i = 0; i < 250000; ++i) text += "a := a + 1;\n";
  return text + "END_PROGRAM\n";
}

// Waits until some file in the folder is written to (or made), then stops
// the child; false when the child ended first.
bool StopOnFirstWrite(const std::string& folder, pid_t pid) {
  const int watch = inotify_init1(IN_CLOEXEC);
  if (watch < 0) return false;
  inotify_add_watch(watch, folder.c_str(), IN_MODIFY | IN_CREATE);
  bool stopped = false;
  for (;;) {
    pollfd events{watch, POLLIN, 0};
    if (poll(&events, 1, 50) > 0) {
      kill(pid, SIGSTOP);
      stopped = true;
      break;
    }
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid) break;
  }
  close(watch);
  return stopped;
}

TEST(PlccOutputFile, SaveStoppedWhileWritingLeavesTheEarlierOutWhole) {
  const int signals[] = {SIGTERM, SIGINT};
  for (const int stopSignal : signals) {
    SCOPED_TRACE(strsignal(stopSignal));
    Scratch scratch;
    const std::string large = scratch / "large.st";
    WriteText(large, LargeModule());
    const std::string out = scratch / "out.xml";
    ASSERT_EQ(ExitCode(RunPlcc({"save", DemoPath(), out})), 0);
    const std::string earlier = ReadAll(out);

    // The child is stopped at its first write into the folder, then given
    // the signal. Should it finish before it is stopped, it runs again.
    bool signalled = false;
    for (int attempt = 0; attempt < 5 && !signalled; ++attempt) {
      Child child = Start({"save", large, out});
      const bool stopped = StopOnFirstWrite(scratch.path, child.pid);
      if (stopped) {
        // Stopped in the middle: the new document is still beside OUT.
        EXPECT_EQ(scratch.Names().size(), 3u);
        kill(child.pid, stopSignal);
        kill(child.pid, SIGCONT);
      }
      const Finished run = Wait(child);
      signalled = stopped && WIFSIGNALED(run.status) && WTERMSIG(run.status) == stopSignal;
      if (!signalled) {
        // Finished before the signal: the large document replaced the earlier one.
        ASSERT_EQ(ExitCode(run), 0) << run.out;
        ASSERT_EQ(ExitCode(RunPlcc({"save", DemoPath(), out})), 0);
      }
    }
    ASSERT_TRUE(signalled);
    EXPECT_EQ(ReadAll(out), earlier);
    EXPECT_EQ(scratch.Names(), (std::set<std::string>{"large.st", "out.xml"}));
  }
}

}  // namespace
