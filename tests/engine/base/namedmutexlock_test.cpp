/*
 * Tests a lock identified by name, which excludes both other processes and other threads and rests
 * on a file in the private temp folder. To prove that somebody really waits, the tests do not
 * sleep; they poll /proc/locks until the kernel lists the waiter for that file's inode. Only then
 * is the first lock released and the order of events checked. Further tests kill a process that
 * holds the lock, and try names that cannot be locked.
 */
#include "engine/base/namedmutexlock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/folders.h"

namespace Velmora::Tolk {
namespace {

namespace fs = std::filesystem;

// A name of its own per test and process, and its file removed afterwards.
class NamedMutexLockTest : public ::testing::Test {
 protected:
  std::string Name(const std::string& tag) {
    std::string name = "quarlin-test-" + tag + "-" + std::to_string(::getpid());
    created_.push_back(Platform::PrivateTempRoot() / name);
    return name;
  }
  void TearDown() override {
    for (const auto& p : created_) {
      std::error_code ec;
      fs::remove(p, ec);
    }
  }
  // The lock file exists once a lock on the name has been taken, so this is called after that.
  static ino_t InodeOf(const std::string& name) {
    struct stat st {};
    EXPECT_EQ(::stat((Platform::PrivateTempRoot() / name).c_str(), &st), 0);
    return st.st_ino;
  }
  // The kernel lists a process waiting for an flock as "-> FLOCK ... <pid> <dev>:<inode> ...".
  static bool IsWaitingOnLock(pid_t pid, ino_t inode) {
    std::ifstream locks("/proc/locks");
    // The spaces keep process 12 from matching 123; the colon and space around the inode do the
    // same for it.
    const std::string pidText = " " + std::to_string(pid) + " ";
    const std::string inodeText = ":" + std::to_string(inode) + " ";
    for (std::string line; std::getline(locks, line);) {
      // All four marks must be on one line: the arrow tells a waiter from the holder, and the
      // numbers tie the entry to this process and file.
      if (line.find("->") != std::string::npos && line.find("FLOCK") != std::string::npos &&
          line.find(pidText) != std::string::npos && line.find(inodeText) != std::string::npos) {
        return true;
      }
    }
    return false;
  }
  // Without this file no waiter would ever be seen, so the tests that poll it are skipped.
  static bool CanSeeLocks() { return std::ifstream("/proc/locks").good(); }

  std::vector<fs::path> created_;
};

TEST_F(NamedMutexLockTest, TwoProcessesTakeTurns) {
  if (!CanSeeLocks()) GTEST_SKIP() << "/proc/locks is not readable";
  const std::string name = Name("procs");
  const fs::path log = Platform::PrivateTempRoot() / (name + ".log");
  created_.push_back(log);

  // Kept on the heap so that reset() can release the lock in the middle of the test.
  auto first = std::make_unique<NamedMutexLock>(name);
  ASSERT_TRUE(first->IsHeld());
  const ino_t inode = InodeOf(name);

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    {
      // The block ends before _exit, which runs no destructors, so second is destroyed first.
      NamedMutexLock second(name);
      // The temporary stream is closed at the end of the statement, so the letter is written while
      // the lock is still held.
      std::ofstream(log, std::ios::app) << (second.IsHeld() ? "B" : "x");
    }
    ::_exit(0);
  }

  // Go on only once the child is known to wait for the lock (or has wrongly finished).
  int status = 0;
  bool childEnded = false;
  while (!IsWaitingOnLock(child, inode)) {
    // WNOHANG makes this a poll. It stops the loop from spinning forever should the child finish
    // without waiting.
    if (::waitpid(child, &status, WNOHANG) == child) {
      childEnded = true;
      break;
    }
    std::this_thread::yield();
  }
  EXPECT_FALSE(childEnded) << "the second process did not wait";
  // Written before the release, so a child that respects the lock can only append its B after this
  // A.
  std::ofstream(log, std::ios::app) << "A";
  first.reset();
  // A child already collected in the loop cannot be waited for a second time.
  if (!childEnded) {
    ASSERT_EQ(::waitpid(child, &status, 0), child);
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "AB");
}

TEST_F(NamedMutexLockTest, TwoThreadsTakeTurnsAndOtherNamesDoNotWait) {
  if (!CanSeeLocks()) GTEST_SKIP() << "/proc/locks is not readable";
  const std::string name = Name("threads");
  auto first = std::make_unique<NamedMutexLock>(name);
  ASSERT_TRUE(first->IsHeld());
  const ino_t inode = InodeOf(name);

  {
    // A different name is granted at once while the first one is held.
    NamedMutexLock other(Name("other"));
    EXPECT_TRUE(other.IsHeld());
  }

  std::atomic<bool> acquired{false};
  // Separate opens of a file conflict under flock even within one process, so this thread has to
  // wait. Both threads share one process id, which is why the poll looks for getpid().
  std::thread waiter([&] {
    NamedMutexLock second(name);
    acquired = second.IsHeld();
  });
  while (!IsWaitingOnLock(::getpid(), inode) && !acquired) std::this_thread::yield();
  EXPECT_FALSE(acquired) << "the second thread did not wait";
  first.reset();
  waiter.join();
  EXPECT_TRUE(acquired);
}

TEST_F(NamedMutexLockTest, KilledHolderFreesTheLock) {
  const std::string name = Name("killed");
  // The pipe tells the parent when the child has the lock; killing it earlier would prove nothing.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(ready[0]);
    NamedMutexLock holder(name);
    const char byte = holder.IsHeld() ? '1' : '0';
    if (::write(ready[1], &byte, 1) != 1) ::_exit(1);
    // The child never leaves this loop, so the destructor of holder does not run and only the end
    // of the process can free the lock.
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::close(ready[0]);
  EXPECT_EQ(byte, '1');
  ::kill(child, SIGKILL);
  int status = 0;
  // Once waitpid returns, the child has ended and the kernel has closed its files.
  ASSERT_EQ(::waitpid(child, &status, 0), child);

  NamedMutexLock next(name);  // would wait forever if the dead holder kept it
  EXPECT_TRUE(next.IsHeld());
}

TEST_F(NamedMutexLockTest, UnusableNamesHoldNothingAndReturnAtOnce) {
  // A folder placed where the lock file would go makes the name unusable.
  const std::string blocked = Name("dir");
  fs::create_directory(Platform::PrivateTempRoot() / blocked);
  for (const std::string& name : {blocked, std::string(), std::string(".."), std::string("a/b")}) {
    SCOPED_TRACE(name);
    NamedMutexLock lock(name);
    EXPECT_FALSE(lock.IsHeld());
    // The name is kept as given even when nothing could be locked.
    EXPECT_EQ(lock.GetName(), name);
  }
  EXPECT_STRNE(kPublisherAutomationMutexName, kPowerPointAutomationMutexName);
}

}  // namespace
}  // namespace Velmora::Tolk
