#pragma once
// Call stacks with function, file and line (from the program's debug information), for error lines and
// host-exception texts.
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

namespace Jaspel {

// The calling thread's program counters, innermost first, leaving out `skip` frames above the caller.
std::vector<uintptr_t> CaptureStack(int skip = 0);

// One line per frame: linePrefix + "function (file:line)", or the symbol or address where no more is known.
// Leading frames whose function names one of `omit` are left out (a logger's own frames, say).
std::string FormatStack(const std::vector<uintptr_t>& pcs, const std::string& linePrefix,
                        const std::vector<std::string>& omit = {});

// What a host exception's text shows after ",stack:": one "\n  at ..." line per frame, from where the exception
// was thrown when it recorded that (the binding's own errors do), else from where it is reported.
std::string ExceptionStack(const std::exception& e);

}  // namespace Jaspel
