/*
 * Collects program counters and turns them into readable stack text through libbacktrace.
 * CaptureStack gathers only addresses, and FormatStack does the costly lookup of names, files and
 * lines, so a stack can be taken at one moment and formatted later. ExceptionStack joins the two
 * for a caught exception.
 */
#include "core/binding/StackTrace.h"

#include <backtrace.h>
#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "core/binding/Errors.h"

namespace Jaspel {

namespace {

void IgnoreError(void*, const char*, int) {}

// One state for the process (libbacktrace never frees it); it reads the program's own debug information.
backtrace_state* State() {
    static backtrace_state* state = backtrace_create_state(nullptr, 1, &IgnoreError, nullptr);
    return state;
}

std::string Demangle(const char* name) {
    if (!name) return {};
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
    return status == 0 && out ? std::string(out.get()) : std::string(name);
}

struct Frame {
    std::string function, file;
    int line = 0;
};

// Returning 0 lets the walk continue; any other value would end it at this frame.
int OnPc(void* data, uintptr_t pc) {
    static_cast<std::vector<uintptr_t>*>(data)->push_back(pc);
    return 0;
}

int OnPcInfo(void* data, uintptr_t, const char* file, int line, const char* function) {
    // Inlined calls come first, then the function the code lies in: keep each.
    static_cast<std::vector<Frame>*>(data)->push_back({Demangle(function), file ? file : "", line});
    return 0;
}

void OnSymbol(void* data, uintptr_t, const char* symbol, uintptr_t, uintptr_t) {
    if (symbol) *static_cast<std::string*>(data) = Demangle(symbol);
}

bool Omitted(const std::string& function, const std::vector<std::string>& omit) {
    for (const std::string& o : omit)
        if (function.find(o) != std::string::npos) return true;
    return false;
}

}  // namespace

std::vector<uintptr_t> CaptureStack(int skip) {
    std::vector<uintptr_t> pcs;
    // The extra 1 hides CaptureStack itself: a skip of 0 starts at its caller, and 1 at the
    // caller's caller.
    if (backtrace_state* state = State()) backtrace_simple(state, skip + 1, &OnPc, &IgnoreError, &pcs);
    return pcs;
}

std::string FormatStack(const std::vector<uintptr_t>& pcs, const std::string& linePrefix,
                        const std::vector<std::string>& omit) {
    backtrace_state* state = State();
    if (!state) return {};
    // One symbolising thread at a time: a module's debug information is read on its first use.
    static std::mutex lock;
    std::lock_guard guard(lock);
    std::string out;
    bool leading = true;
    for (uintptr_t pc : pcs) {
        std::vector<Frame> frames;
        backtrace_pcinfo(state, pc, &OnPcInfo, &IgnoreError, &frames);
        // Without debug information for the address, the symbol table is asked for a name, and
        // failing that the raw address is printed, so each address yields at least one entry.
        if (frames.empty() || frames.back().function.empty()) {
            std::string symbol;
            backtrace_syminfo(state, pc, &OnSymbol, &IgnoreError, &symbol);
            if (symbol.empty()) {
                char address[32];
                std::snprintf(address, sizeof address, "0x%zx", static_cast<size_t>(pc));
                symbol = address;
            }
            frames = {{symbol, "", 0}};
        }
        for (const Frame& f : frames) {
            // Only the top of the stack is trimmed: once one frame has been kept, later frames are
            // printed even if their names match.
            if (leading && Omitted(f.function, omit)) continue;
            leading = false;
            out += linePrefix + f.function;
            if (!f.file.empty()) out += " (" + f.file + ":" + std::to_string(f.line) + ")";
        }
    }
    return out;
}

std::string ExceptionStack(const std::exception& e) {
    auto* recorded = dynamic_cast<const HostError*>(&e);
    // A HostError brings its own recorded stack; for other exceptions the stack is taken here, so
    // it shows where the exception was caught, not thrown.
    return FormatStack(recorded ? recorded->Stack() : CaptureStack(1), "\n  at ");
}

}  // namespace Jaspel
