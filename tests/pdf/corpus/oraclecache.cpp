#include "tests/pdf/corpus/oraclecache.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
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

}  // namespace

const std::string& ToolVersion(const std::string& tool) {
  static std::mutex lock;
  static std::map<std::string, std::string> known;
  std::lock_guard<std::mutex> hold(lock);
  auto found = known.find(tool);
  if (found == known.end()) found = known.emplace(tool, Lookup(tool)).first;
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
