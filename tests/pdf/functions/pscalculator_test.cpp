// The PostScript calculator: operator semantics and refusals as one table, hostile
// programs, and a set of programs compared with ghostscript on the same inputs.
#include "pdf/functions/pscalculator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "pdf/error.h"
#include "pdf/limits.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"

namespace Velmora::Mosk::DAL {
namespace {

// This process's own folder for the files handed to the oracles.
// Runs `program` on a stack holding `inputs` (as reals); the stack printed ("i7 r0.5 true")
// or "error <code>".
std::string RunProgram(const std::string& program, const std::vector<double>& inputs = {}) {
  // Parsing and running share one try block, so a refusal from either comes back as the same
  // "error <code>" text and a table row needs only one expected string. Other exception types pass
  // through to the test framework.
  try {
    std::vector<std::string> lexes;
    SplitToLexes(program, lexes);
    PSOperators ops;
    std::size_t position = 0;
    // LexesToOps moves position forward from 0 to the closing brace. Nothing here looks at lexes
    // beyond it, so "{ 1 2 add } 3 4" still gives i3.
    LexesToOps(lexes, position, ops);
    PSStack stack;
    // Inputs go on in order, so the last one ends up on top of the stack.
    for (const double v : inputs) stack.push_back(PSOperand::Real(v));
    ExecuteOps(ops, stack);
    std::ostringstream out;
    for (const PSOperand& o : stack) {
      // Comparing addresses puts a space before each operand except the bottom one. With an empty
      // stack the loop body does not run, so front() is not called and the result is an empty
      // string.
      if (&o != &stack.front()) out << ' ';
      // The prefix keeps integer 7 (i7) apart from real 7 (r7). Reals print with the stream's
      // default six significant digits, so 2147483648.0 reads r2.14748e+09.
      if (o.type == PSOperand::kInteger) out << 'i' << o.intValue;
      else if (o.type == PSOperand::kReal) out << 'r' << o.realValue;
      else out << (o.boolValue ? "true" : "false");
    }
    return out.str();
  } catch (const Error& e) {
    return "error " + std::to_string(e.GetCode());
  }
}

TEST(PSCalculatorTest, LexesSplitAtSpacesAndBraces) {
  std::vector<std::string> a, b;
  SplitToLexes("{ 1 2 add }", a);
  // The same program without spaces around the braces, and with a tab and CR LF as separators,
  // must split into the same five lexes.
  SplitToLexes("{1\t2\r\nadd}", b);
  EXPECT_EQ(a, (std::vector<std::string>{"{", "1", "2", "add", "}"}));
  EXPECT_EQ(a, b);
}

TEST(PSCalculatorTest, OperatorsAndRefusals) {
  std::string hundredAndOne = "{";
  // The loop includes its upper bound, so it writes kMaxCalculatorStack + 1 pushes, and the last
  // one no longer fits.
  for (int i = 0; i <= Limits::kMaxCalculatorStack; ++i) hundredAndOne += " 1";
  hundredAndOne += " }";
  std::string deepBlocks = "{ true";
  // Nests one block more than kMaxCalculatorBlockDepth inside the program's own braces. The braces
  // balance, so depth alone is what makes the program refused.
  for (int i = 0; i < Limits::kMaxCalculatorBlockDepth + 1; ++i) deepBlocks += " { true";
  deepBlocks += " 1";
  for (int i = 0; i < Limits::kMaxCalculatorBlockDepth + 1; ++i) deepBlocks += " } if";
  deepBlocks += " pop }";
  std::string deepestAllowed = "{";
  // Exactly kMaxCalculatorBlockDepth blocks, each with a true before it, so every if is taken and
  // the innermost 7 is reached.
  for (int i = 0; i < Limits::kMaxCalculatorBlockDepth; ++i) deepestAllowed += " true {";
  deepestAllowed += " 7";
  for (int i = 0; i < Limits::kMaxCalculatorBlockDepth; ++i) deepestAllowed += " } if";
  deepestAllowed += " }";

  // Results list the stack from the bottom up. In these rows 31 goes with malformed or too deep
  // blocks, 32 with unknown lexes, 33 with too few operands, 34 with a full stack, 35 with a wrong
  // operand type, and 36 and 37 with values an operator cannot take. Integer results that overflow
  // become reals, as in 2147483647 1 add. Roll counts work modulo the group size: 2147483647 and
  // -2147483648 both leave 1 modulo 3, so both rows equal a roll by 1.
  const std::pair<std::string, std::string> cases[] = {
      {"{ 3 4 add }", "i7"},
      {"{ 3 4.0 add }", "r7"},
      {"{ 1 2 div }", "r0.5"},
      {"{ 7 2 idiv }", "i3"},
      {"{ -7 2 mod }", "i-1"},
      {"{ 2147483647 1 add }", "r2.14748e+09"},
      {"{ -2147483648 neg }", "r2.14748e+09"},
      {"{ 16#FF }", "i255"},
      {"{ 2#1010 }", "i10"},
      {"{ 16#-10 }", "i-16"},
      {"{ -16#10 }", "error 32"},
      {"{ 8#9 }", "error 32"},
      {"{ 99#1 }", "error 32"},
      {"{ 0.5 .5 -3. 1e-3 2.E3 }", "r0.5 r0.5 r-3 r0.001 r2000"},
      {"{ inf }", "error 32"},
      {"{ nan }", "error 32"},
      {"{ 1 1 atan }", "r45"},
      {"{ -1 0 atan }", "r270"},
      {"{ 0 -1 atan }", "r180"},
      {"{ 0 0 atan }", "error 36"},
      {"{ 90 sin }", "r1"},
      {"{ 0 cos }", "r1"},
      {"{ -2.5 round -2.4 round -2.6 round 2.5 round }", "r-2 r-2 r-3 r3"},
      {"{ -1.5 cvi -1.5 truncate 3 truncate }", "i-1 r-1 i3"},
      {"{ 3000000000.0 cvi }", "error 36"},
      {"{ -2147483649.0 cvi }", "error 36"},
      {"{ 8 -1 bitshift 1 3 bitshift }", "i4 i8"},
      {"{ 1 32 bitshift -1 -32 bitshift 1 2147483647 bitshift }", "i0 i0 i0"},
      {"{ -1 -1 bitshift }", "i2147483647"},
      {"{ -8 0.5 exp }", "error 37"},
      {"{ -8 2 exp }", "r64"},
      {"{ 1 0 div }", "rinf"},
      {"{ 0 ln }", "error 36"},
      {"{ -1 log }", "error 36"},
      {"{ -1 sqrt }", "error 36"},
      {"{ 1 0 idiv }", "error 37"},
      {"{ 1 0 mod }", "error 37"},
      {"{ -2147483648 -1 idiv }", "error 37"},
      {"{ -2147483648 -1 mod }", "i0"},
      {"{ 1.0 2 idiv }", "error 35"},
      {"{ 1 2 3 3 1 roll }", "i3 i1 i2"},
      {"{ 1 2 3 3 -1 roll }", "i2 i3 i1"},
      {"{ 1 2 3 3 2147483647 roll }", "i3 i1 i2"},
      {"{ 1 2 3 3 -2147483648 roll }", "i3 i1 i2"},
      {"{ 1 2 0 5 roll }", "i1 i2"},
      {"{ 1 2 -1 1 roll }", "error 36"},
      {"{ 1 2 3 1 roll }", "error 33"},
      {"{ 1 2 3 0 index }", "i1 i2 i3 i3"},
      {"{ 1 2 3 2 index }", "i1 i2 i3 i1"},
      {"{ 1 5 index }", "error 33"},
      {"{ 1 -1 index }", "error 33"},
      {"{ 1 2 2 copy }", "i1 i2 i1 i2"},
      {"{ 1 0 copy }", "i1"},
      {"{ 1 -1 copy }", "error 36"},
      {"{ 1 2 copy }", "error 33"},
      {"{ true { 1 } if }", "i1"},
      {"{ false { 1 } { 2 } ifelse }", "i2"},
      {"{ 1 { 2 } if }", "error 35"},
      {"{ { 1 } { 2 } { 3 } ifelse }", "error 31"},
      {"{ { 1 } 2 }", "error 31"},
      {"{ 1 { 2 } ifelse }", "error 31"},
      {"{ 1 2 add", "error 31"},
      {"", "error 31"},
      {"{ 1 2 foo }", "error 32"},
      {"{ 1 % comment\n }", "error 32"},
      {"{ true 1 add }", "error 35"},
      {"{ true false and true true xor 1 not false not }", "false false i-2 true"},
      {"{ 1 true and }", "error 35"},
      {"{ 1 1.0 eq 1 2 ne true true eq }", "true true true"},
      {"{ 1 true eq }", "error 35"},
      {"{ true false gt }", "error 35"},
      {"{ 2 1 ge 1 2 gt 1 1 le 2 1 lt }", "true false true false"},
      {"{ add }", "error 33"},
      {"{ pop }", "error 33"},
      {"{ 1 dup 2 copy 4 copy 8 copy 16 copy 32 copy 64 copy }", "error 34"},
      {hundredAndOne, "error 34"},
      {deepBlocks, "error 31"},
      {deepestAllowed, "i7"},
      {"{ 1 2 add } 3 4", "i3"},
      {"1 2 add }", "i3"},
      {"{ -3 abs -3.5 abs 4 neg 2.5 neg 2 cvr 2.5 ceiling 2.5 floor }", "i3 r3.5 i-4 r-2.5 r2 r3 r2"},
      {"{ 100 log 1 ln 4 sqrt 2 3 exp }", "r2 r0 r2 r8"},
  };
  // EXPECT_EQ lets the remaining rows run after a mismatch, and the program text in the message
  // tells which row failed.
  for (const auto& [program, expected] : cases) EXPECT_EQ(RunProgram(program), expected) << program;
}

TEST(PSCalculatorTest, CopiesBlocksDeeplyAndRefusesOverDeepOnes) {
  std::vector<std::string> lexes;
  SplitToLexes("{ 0.5 gt { 1 } { 2 } ifelse }", lexes);
  PSOperators ops;
  std::size_t position = 0;
  LexesToOps(lexes, position, ops);
  // Parsing stops on the closing brace, the last lex, not past it.
  EXPECT_EQ(position, lexes.size() - 1);
  const PSOperators copy = ops;
  // Clearing the source before the run shows that the copy owns its nested blocks. With 0.7 on the
  // stack, 0.5 gt pushes true and the first block leaves 1.
  ops.clear();
  PSStack stack{PSOperand::Real(0.7)};
  ExecuteOps(copy, stack);
  ASSERT_EQ(stack.size(), 1u);
  EXPECT_EQ(stack[0].intValue, 1);

  // A list built in memory past the block limit is refused when copied and when run.
  PSOperator deep(PSOperator::kIf);
  // Each turn wraps the operator built so far in the first block of a new one. It has to be moved,
  // because a copy past the limit throws the very error expected below.
  for (int i = 0; i < Limits::kMaxCalculatorBlockDepth + 2; ++i) {
    PSOperator outer(PSOperator::kIf);
    outer.block1.push_back(std::move(deep));
    deep = std::move(outer);
  }
  try {
    PSOperator copied(deep);
    // FAIL ends the test at once, so a copy that succeeds cannot slip through to the next check.
    FAIL() << "copied";
  } catch (const Error& e) {
    EXPECT_EQ(e.GetCode(), ERR_PS_STRUCTURE);
  }
  PSOperators list;
  // Moved in as well, so that the refusal comes from ExecuteOps and not from copying.
  list.push_back(std::move(deep));
  PSStack trueStack;
  // Every level pops a boolean: give enough.
  for (int i = 0; i < Limits::kMaxCalculatorBlockDepth + 4; ++i) trueStack.push_back(PSOperand::Boolean(true));
  try {
    ExecuteOps(list, trueStack);
    FAIL() << "ran";
  } catch (const Error& e) {
    EXPECT_EQ(e.GetCode(), ERR_PS_STRUCTURE);
  }
  // A boolean has no conversion to a number, so AsReal throws.
  EXPECT_THROW(PSOperand::Boolean(true).AsReal(), Error);
}

// Programs of real tint transforms and shading functions, and programs written to exercise
// every operator, with their input count.
struct Program {
  // How many values must be on the stack before text runs. It drives both the generated PostScript
  // and our own input list.
  int inputs;
  const char* text;
};
// Each program that is compared must run without error for all 257 inputs. That is why one adds
// 0.001 before ln: at input 0 a bare ln would be refused.
const Program kPrograms[] = {
    {1, "{ dup }"},
    {1, "{ dup 0.84 mul exch 0 exch dup 0.2 mul exch 0.1 mul }"},
    {1, "{ 1 exch sub dup dup }"},
    {1, "{ dup 0 mul exch dup 0.5 mul exch dup 0.82 mul exch 0.12 mul }"},
    {2, "{ exch dup 0.5 mul exch 0.3 mul 3 -1 roll dup 0.9 mul 4 1 roll 0.1 mul add }"},
    {2, "{ 2 copy add 2 div 3 1 roll mul }"},
    {1, "{ 360 mul sin 2 div 0.5 add }"},
    {1, "{ 360 mul cos abs }"},
    {1, "{ dup 0.5 gt { 1 exch sub } if 2 mul }"},
    {1, "{ dup 0.25 lt { 4 mul } { dup 0.75 lt { 0.5 sub abs 2 mul } { 1 exch sub 4 mul } ifelse } ifelse }"},
    {2, "{ 2 copy gt { exch } if pop }"},
    {2, "{ dup mul exch dup mul add sqrt }"},
    {1, "{ 0.001 add ln neg }"},
    {1, "{ 1 add log }"},
    {1, "{ 2 exch exp }"},
    {1, "{ 100 mul cvi 7 mod }"},
    {1, "{ 100 mul cvi 3 idiv }"},
    {1, "{ 255 mul round cvi 16#F0 and }"},
    {1, "{ 255 mul cvi 2 bitshift 3 xor }"},
    {1, "{ 255 mul cvi -1 bitshift 1 or not neg }"},
    {1, "{ 10 mul dup floor exch ceiling }"},
    {1, "{ 7.3 mul dup truncate sub }"},
    {1, "{ dup 0.5 sub exch 0.25 sub atan }"},
    {3, "{ 3 { 3 1 roll } repeat }"},  // not a calculator operator: skipped below
    {3, "{ 0.3 mul exch 0.59 mul add exch 0.11 mul add }"},
    {3, "{ 3 copy add add 3 div 4 1 roll pop pop pop }"},
    {3, "{ 1 index 1 index lt { exch } if pop 2 copy lt { exch } if pop }"},
    {1, "{ dup dup 3 2 roll 3 -2 roll }"},
    {1, "{ dup 1 index pop 0 index }"},
    {1, "{ dup 0.3 ge exch 0.6 le and { 1 } { 0 } ifelse }"},
    {1, "{ dup 0.5 eq exch 0.5 ne or { 2 } { 3 } ifelse cvr }"},
    {4, "{ 4 { 4 -1 roll } repeat }"},  // skipped below
    {4, "{ 4 1 roll add add 1 exch sub exch 1 exch sub }"},
    {1, "{ 1 exch sub 0.4 exp dup 0.9 mul exch 0.2 mul }"},
};

// The numbers of a result line, or of our stack.
std::vector<double> Numbers(const std::string& line) {
  std::vector<double> out;
  std::istringstream in(line);
  std::string word;
  while (in >> word) {
    // Booleans count as 1 and 0, the form in which the shw procedure prints them.
    if (word == "true") out.push_back(1);
    else if (word == "false") out.push_back(0);
    else out.push_back(std::stod(word));
  }
  return out;
}

TEST(PSCalculatorTest, ProgramsEqualGhostscript) {
  if (!Velmora::Testing::HaveTool("gs")) GTEST_SKIP() << "ghostscript not installed";
  // One gs run: per program and input, the stack from the bottom up on one line.
  std::vector<const Program*> programs;
  // On each turn, count -1 roll brings the bottom operand to the top, where it is printed and
  // consumed, so 1 2 3 prints in that order. The stack is empty afterwards, which the next input
  // relies on because count sees everything on it.
  std::string ps = "/shw { count { count -1 roll dup type /booleantype eq { { 1 } { 0 } ifelse } if "
                   "=only ( ) print } repeat (\\n) print } def\n";
  for (const Program& p : kPrograms) {
    // The calculator has no repeat operator. Skipped programs also stay out of the programs list,
    // since that list decides how many output lines are read back.
    if (std::string(p.text).find("repeat") != std::string::npos) continue;
    programs.push_back(&p);
    // prog is redefined for each program, and its loop follows directly, so it runs before the
    // next definition replaces it.
    ps += "/prog " + std::string(p.text) + " bind def\n";
    ps += "0 1 256 { /i exch def ";
    // Even positions get i/256, halved except for the first, and odd ones get (256 - i)/256. For i
    // = 64 four inputs are 0.25, 0.75, 0.125 and 0.75. The C++ loop below must build the same
    // values.
    for (int k = 0; k < p.inputs; ++k)
      ps += k % 2 == 0 ? "i 256 div " + std::to_string(k) + " 0 eq { } { 0.5 mul } ifelse "
                       : "256 i sub 256 div ";
    ps += "prog shw } for\n";
  }
  const std::string script = Velmora::Testing::SharedScratch() + "calculator_programs.ps";
  Velmora::Testing::WriteFile(script, ps);
  int status = 0;
  // Quiet mode keeps the banner out of the output, which is read line by line, and batch mode
  // makes gs exit after the script.
  const std::string output =
      Velmora::Testing::RunCommand("gs -q -dNODISPLAY -dBATCH " + script, &status);
  ASSERT_EQ(status, 0) << output.substr(0, 400);
  std::istringstream lines(output);
  // Reads in the order the script printed: program by program, 257 lines each.
  for (const Program* p : programs) {
    for (int i = 0; i <= 256; ++i) {
      std::string line;
      // A missing line stops the test, because every later comparison would be against the wrong
      // line.
      ASSERT_TRUE(std::getline(lines, line)) << p->text;
      std::vector<double> inputs;
      for (int k = 0; k < p->inputs; ++k)
        inputs.push_back(k % 2 == 0 ? (k == 0 ? i / 256.0 : i / 256.0 * 0.5) : (256 - i) / 256.0);
      const std::string ours = RunProgram(p->text, inputs);
      ASSERT_EQ(ours.rfind("error", 0), std::string::npos) << p->text << " at " << i << ": " << ours;
      std::string plain;
      // Turns the type prefixes into spaces, so "i7 r0.5" is read as 7 and 0.5, as gs prints no
      // prefixes.
      for (const char c : ours) plain += c == 'i' || c == 'r' ? ' ' : c;
      // gs computes in single precision: compare to six significant digits.
      const std::vector<double> expected = Numbers(line), got = Numbers(plain);
      // Must hold before the loop below, which indexes expected by the size of got.
      ASSERT_EQ(got.size(), expected.size()) << p->text << " at " << i << ": " << ours << " / " << line;
      // The tolerance is 2e-5 for magnitudes up to 1 and grows with larger ones: an expected 250
      // allows a difference of 0.005.
      for (std::size_t k = 0; k < got.size(); ++k)
        EXPECT_NEAR(got[k], expected[k], 2e-5 * std::max(1.0, std::fabs(expected[k])))
            << p->text << " at input " << i << ": " << ours << " / gs " << line;
    }
  }
}

}  // namespace
}  // namespace Velmora::Mosk::DAL
