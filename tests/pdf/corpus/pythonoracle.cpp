/*
 * Runs Python scripts in one child interpreter, to which requests go through one pipe and from
 * which answers come back through another. RunPython takes a lock, hands the script to a static
 * Server, and Server::Call starts the child if none is running, writes one request and reads one
 * answer. Every piece of a request and of an answer is preceded by its length in bytes, so scripts
 * and data may hold any byte. After a broken exchange the child is killed, and the next call
 * starts a new one.
 */
#include "tests/pdf/corpus/pythonoracle.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>

extern char** environ;

namespace Velmora::Testing {

namespace {

// Reads requests from standard input: a line "<script bytes> <input bytes> <argument count>",
// then for each argument a line "<bytes>" and the bytes, then the script and the input;
// answers with a line "<exit code> <output bytes>" and the output.
constexpr const char* kServer = R"PY(
import io, sys, traceback
requests = sys.stdin.buffer
answers = sys.stdout.buffer
real_in, real_out, real_argv = sys.stdin, sys.stdout, sys.argv
while True:
    header = requests.readline()
    if not header:
        break
    script_size, input_size, arg_count = (int(x) for x in header.split())
    args = []
    for _ in range(arg_count):
        size = int(requests.readline())
        args.append(requests.read(size).decode('utf-8', 'surrogateescape'))
    script = requests.read(script_size).decode('utf-8', 'surrogateescape')
    data = requests.read(input_size)
    output = io.BytesIO()
    sys.stdin = io.TextIOWrapper(io.BytesIO(data), encoding='utf-8', errors='surrogateescape')
    sys.stdout = io.TextIOWrapper(output, encoding='utf-8', errors='surrogateescape', write_through=True)
    sys.argv = ['-c'] + args
    code = 0
    try:
        exec(compile(script, '<oracle>', 'exec'), {'__name__': '__main__', '__builtins__': __builtins__})
    except SystemExit as e:
        code = e.code if isinstance(e.code, int) else (0 if e.code is None else 1)
        if e.code is not None and not isinstance(e.code, int):
            print(e.code, file=sys.stderr)
    except BaseException:
        traceback.print_exc()
        code = 1
    try:
        sys.stdout.flush()
    except Exception:
        pass
    result = output.getvalue()
    sys.stdin, sys.stdout, sys.argv = real_in, real_out, real_argv
    answers.write(b'%d %d\n' % (code, len(result)))
    answers.write(result)
    answers.flush()
)PY";

// Owns the child process and the parent's ends of both pipes. It has no lock of its own: two calls
// at once would mix their bytes, so the caller must serialise them.
class Server {
 public:
  ~Server() { Stop(); }

  bool Call(const std::string& script, const std::string& input, const std::vector<std::string>& args,
            std::string& output, int& code) {
    // Starts the child on the first call and again after Fail, which leaves pid_ at -1.
    if (pid_ <= 0 && !Start()) return false;
    // The script "print(1)" with no input and the argument "a" becomes "8 0 1", a newline, "1", a
    // newline, then "aprint(1)"; kServer must read the parts in this same order.
    std::string request = std::to_string(script.size()) + " " + std::to_string(input.size()) + " " +
                          std::to_string(args.size()) + "\n";
    for (const std::string& arg : args) request += std::to_string(arg.size()) + "\n" + arg;
    request += script;
    request += input;
    if (!WriteAll(request)) return Fail();
    std::string header;
    char c;
    while (ReadAll(&c, 1) && c != '\n') header += c;
    long long size = -1;
    // A child that died leaves the header empty or cut short, so fewer than two numbers are found.
    if (std::sscanf(header.c_str(), "%d %lld", &code, &size) != 2 || size < 0) return Fail();
    output.resize(static_cast<std::size_t>(size));
    if (size > 0 && !ReadAll(output.data(), output.size())) return Fail();
    return true;
  }

 private:
  bool Start() {
    int toChild[2], fromChild[2];
    if (::pipe(toChild) != 0) return false;
    if (::pipe(fromChild) != 0) {
      ::close(toChild[0]);
      ::close(toChild[1]);
      return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    // The child must not keep the write end of its own input: it would then never see the end of
    // file, and the wait in Stop would not return.
    posix_spawn_file_actions_addclose(&actions, toChild[1]);
    posix_spawn_file_actions_addclose(&actions, fromChild[0]);
    // Debian's interpreter, with Debian's pikepdf and PIL.
    char* argv[] = {const_cast<char*>("/usr/bin/python3"), const_cast<char*>("-c"), const_cast<char*>(kServer),
                    nullptr};
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    if (spawned != 0) {
      ::close(toChild[1]);
      ::close(fromChild[0]);
      return false;
    }
    pid_ = pid;
    to_ = toChild[1];
    from_ = fromChild[0];
    // A server that died must not end the test program through SIGPIPE.
    ::signal(SIGPIPE, SIG_IGN);
    return true;
  }

  // Closing the pipes ends the server's loop at its next header, so the wait comes after the
  // closing. With no child running it does nothing.
  void Stop() {
    if (pid_ <= 0) return;
    ::close(to_);
    ::close(from_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

  // The kill comes before Stop because a child still busy with a script would keep the wait
  // blocked. False is returned so that Call can pass it on directly.
  bool Fail() {
    ::kill(pid_, SIGKILL);
    Stop();
    return false;
  }

  bool WriteAll(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(to_, bytes.data() + done, bytes.size() - done);
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

  // A pipe may hand over fewer bytes than asked for, hence the loop; zero means that the child
  // closed its end.
  bool ReadAll(char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
      const ssize_t n = ::read(from_, data + done, size - done);
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

  // The two descriptors below are valid only while pid_ is positive.
  pid_t pid_ = -1;
  int to_ = -1;
  int from_ = -1;
};

}  // namespace

std::string RunPython(const std::string& script, const std::string& input, const std::vector<std::string>& args,
                      int* status) {
  // One mutex covers the whole exchange, from request to answer. The server is destroyed at
  // program exit, which ends the child.
  static std::mutex lock;
  static Server server;
  std::lock_guard<std::mutex> hold(lock);
  std::string output;
  int code = -1;
  if (!server.Call(script, input, args, output, code)) {
    if (status) *status = -1;
    return "";
  }
  if (status) *status = code;
  return output;
}

}  // namespace Velmora::Testing
