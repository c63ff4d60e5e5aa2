#include "tests/pdf/corpus/oraclecache.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>

#include "pdf/cos/security/md5context.h"
#include "tests/common/testpaths.h"
#include "tests/pdf/corpus/corpuscheck.h"

namespace Velmora::Testing {

namespace fs = std::filesystem;

namespace {

class Md5 {
 public:
  Md5() { Mosk::COS::Md5Init(context_); }
  Md5& Add(const std::string& text) {
    Mosk::COS::Md5Update(context_, text.data(), text.size());
    // A separator, so that ("ab", "c") and ("a", "bc") differ.
    Mosk::COS::Md5Update(context_, "", 1);
    return *this;
  }
  std::string Hex() {
    std::uint8_t digest[16];
    Mosk::COS::Md5Final(context_, digest);
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (const std::uint8_t b : digest) {
      out += kDigits[b >> 4];
      out += kDigits[b & 15];
    }
    return out;
  }

 private:
  Mosk::COS::Md5Context context_;
};

std::string FileDigest(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "missing:" + path.string();
  Mosk::COS::Md5Context context;
  Mosk::COS::Md5Init(context);
  char buffer[65536];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) Mosk::COS::Md5Update(context, buffer, static_cast<std::size_t>(in.gcount()));
  std::uint8_t digest[16];
  Mosk::COS::Md5Final(context, digest);
  std::string out;
  static constexpr char kDigits[] = "0123456789abcdef";
  for (const std::uint8_t b : digest) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

std::string Trim(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

std::string Lookup(const std::string& tool) {
  // A Debian package named directly.
  std::string version =
      Trim(RunCommand("dpkg-query -W -f='${Version}' " + ShellQuote(tool) + " 2>/dev/null"));
  if (!version.empty()) return tool + "=" + version;
  const std::string program = Trim(RunCommand("command -v " + ShellQuote(tool)));
  if (program.empty()) return tool + "=missing";
  std::error_code ec;
  const fs::path real = fs::canonical(program, ec);
  const std::string where = ec ? program : real.string();
  const std::string owner = Trim(RunCommand("dpkg-query -S " + ShellQuote(where) + " 2>/dev/null | head -n 1"));
  const std::size_t colon = owner.find(':');
  if (colon != std::string::npos) {
    std::string package = owner.substr(0, colon);
    version = Trim(RunCommand("dpkg-query -W -f='${Version}' " + ShellQuote(package) + " 2>/dev/null"));
    if (!version.empty()) return tool + "=" + package + "=" + version;
  }
  // Not from a package: the program's size and change time.
  const auto size = fs::file_size(where, ec);
  const auto time = fs::last_write_time(where, ec).time_since_epoch().count();
  return tool + "=" + where + "=" + std::to_string(size) + "=" + std::to_string(time);
}

// What the installed packages and the search path were when a version was looked up: the
// size and change time of dpkg's status file (rewritten by every install, upgrade and removal)
// and the search path; empty when dpkg keeps no status file.
std::string PackagesStamp() {
  struct stat status {};
  if (::stat("/var/lib/dpkg/status", &status) != 0) return std::string();
  const char* path = std::getenv("PATH");
  return std::to_string(status.st_size) + " " + std::to_string(status.st_mtim.tv_sec) + "." +
         std::to_string(status.st_mtim.tv_nsec) + " " + (path ? path : "");
}

// Lookup's answer, kept in the build tree for the test processes that follow: the queries of
// dpkg's file lists cost about half a second of processor time per tool, in every process that
// reads the cache. An answer that names a Debian package is kept while the packages and the
// search path stay as they were; a program from no package (whose size and time make its
// answer) or a missing one is looked up afresh in every process.
std::string StoredLookup(const std::string& tool) {
  const std::string stamp = PackagesStamp();
  // The tool's name is the entry's file name.
  const bool plainName = !tool.empty() && tool[0] != '.' && std::all_of(tool.begin(), tool.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_' || c == '+';
  });
  if (stamp.empty() || !plainName) return Lookup(tool);
  const fs::path folder = fs::path(Paths::BuildTree()) / "oracle-cache" / "tool-versions";
  const fs::path entry = folder / tool;
  {
    std::ifstream in(entry, std::ios::binary);
    std::string storedStamp, answer;
    if (std::getline(in, storedStamp) && std::getline(in, answer) && storedStamp == stamp && !answer.empty())
      return answer;
  }
  const std::string answer = Lookup(tool);
  // "tool=version" or "tool=package=version"; a program's path (a third '=') or "missing" is not kept.
  if (answer == tool + "=missing" || std::count(answer.begin(), answer.end(), '=') > 2 ||
      answer.find('\n') != std::string::npos)
    return answer;
  std::error_code ec;
  fs::create_directories(folder, ec);
  std::string temporary = (folder / (tool + ".XXXXXX")).string();
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return answer;
  ::close(fd);
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file << stamp << "\n" << answer << "\n";
    if (!file) {
      fs::remove(temporary, ec);
      return answer;
    }
  }
  fs::rename(temporary, entry, ec);
  if (ec) fs::remove(temporary, ec);
  return answer;
}

}  // namespace

const std::string& ToolVersion(const std::string& tool) {
  static std::mutex lock;
  static std::map<std::string, std::string> known;
  std::lock_guard<std::mutex> hold(lock);
  auto found = known.find(tool);
  if (found == known.end()) found = known.emplace(tool, StoredLookup(tool)).first;
  return found->second;
}

namespace {

std::string Run(const OracleCommand& oracle, const std::vector<std::string>& digests, int* status) {
  Md5 key;
  key.Add(oracle.command).Add(std::to_string(static_cast<int>(oracle.err)));
  for (const std::string& digest : digests) key.Add(digest);
  for (const std::string& tool : oracle.tools) key.Add(ToolVersion(tool));
  const std::string name = key.Hex();
  const fs::path folder = fs::path(Paths::BuildTree()) / "oracle-cache" / name.substr(0, 2);
  const fs::path entry = folder / name;

  // An entry: "<exit code>\n" and the output.
  {
    std::ifstream in(entry, std::ios::binary);
    int code = 0;
    if (in >> code && in.get() == '\n') {
      std::string out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (status) *status = code;
      return out;
    }
  }
  int code = 0;
  const std::string out = RunCommand(oracle.command, &code, oracle.err);
  if (status) *status = code;
  // A command that could not run or did not exit is not kept.
  if (code < 0) return out;
  std::error_code ec;
  fs::create_directories(folder, ec);
  std::string temporary = (folder / (name + ".XXXXXX")).string();
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return out;
  ::close(fd);
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file << code << "\n";
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    if (!file) {
      fs::remove(temporary, ec);
      return out;
    }
  }
  fs::rename(temporary, entry, ec);
  if (ec) fs::remove(temporary, ec);
  return out;
}

}  // namespace

std::string CachedOracle(const OracleCommand& oracle, int* status) {
  std::vector<std::string> digests;
  for (const fs::path& input : oracle.inputs) digests.push_back(FileDigest(input));
  return Run(oracle, digests, status);
}

std::string CachedOracle(const CorpusFile& file, const std::string& command, std::initializer_list<std::string> tools,
                         int* status, StdErr err) {
  OracleCommand oracle{command, {file.Path()}, tools, err};
  return Run(oracle, {file.Digest()}, status);
}

}  // namespace Velmora::Testing
