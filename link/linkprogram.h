#pragma once

#include <string>

// The link program, corvane-link, that each session with a calculator
// runs: found as the programs find their modules, beside the program in
// the build tree or in the installed folder; the tests take the build
// tree's. Empty, with why in *why, in a build without link support or
// when it is not there.
std::string LinkProgramPath(std::string *why);
