#pragma once
// tambrix run: a whole generating run from the command line, without the screen.
//
//   tambrix run --history=SERIES.hst --startup=K --seed=S --permutations=N --results=OUT.sav
//               [--pictures=DIR] [--threads=N] [--json] [--quiet] [--force]
//
// The dialogue's generating run without the screen: the same results file, line for line, for
// a series of any length, the permutations on several threads; the pictures of its plots drawn
// by the plots' own code. The files are put in place whole at the end; nothing is written when
// anything fails.
#include <cstdio>
#include <string>
#include <vector>

namespace tambrix {

// The arguments after "run". Returns the exit code: 0 done (or help shown), 1 refused or
// failed, with one line on err saying why. The summary, the observed weight and the p-value go
// to out, one line each, unless --quiet.
// Pre: program-start state (a fresh process, or the tests' fresh-program fixture).
int run_command(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

// The synopsis and options of run, as --help shows them.
std::string run_usage_text();

}  // namespace tambrix
