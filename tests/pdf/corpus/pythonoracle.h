#pragma once
// Python scripts run in one python3 process that lives as long as the test program, so that
// a script run on every file of a folder (over qpdf's JSON, through pikepdf, …) pays Python's
// start-up and its imports once rather than once per file.
//
// Each script runs as `python3 -c SCRIPT ARGS…` would run it: in a fresh global namespace
// named "__main__", with sys.argv set, standard input reading `input` and standard output
// given back (text in UTF-8, undecodable bytes passed through). Standard error goes to the
// test's own. sys.exit sets the exit code; an uncaught exception prints its trace and gives 1.
#include <string>
#include <vector>

namespace Velmora::Testing {

// The output of `script` run with `input` on standard input; `status` gets its exit code,
// or -1 when the python3 process could not be started or died (it is started again on the
// next call).
std::string RunPython(const std::string& script, const std::string& input = "",
                      const std::vector<std::string>& args = {}, int* status = nullptr);

}  // namespace Velmora::Testing
