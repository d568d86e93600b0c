#pragma once
// Host exceptions of the binding layer. Callbacks entered from the engine turn them into script
// exceptions; none crosses an engine callback.
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/binding/StackTrace.h"

namespace Jaspel {

// An error of the host that records the stack it was made on, for the ",stack:" part of its script text.
class HostError : public std::runtime_error {
public:
    explicit HostError(const std::string& message) : std::runtime_error(message), stack_(CaptureStack(1)) {}
    const std::vector<uintptr_t>& Stack() const { return stack_; }

private:
    std::vector<uintptr_t> stack_;
};

// A value of one host type used where another was required.
class InvalidCastException : public HostError {
public:
    using HostError::HostError;
};

// A member used through a reference that names no object.
class NullReferenceException : public HostError {
public:
    NullReferenceException() : HostError("null reference: the object does not exist") {}
    using HostError::HostError;
};

// A required argument that is null.
class ArgumentNullException : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// Use of an environment (or of a function bound to one) after its disposal.
class InvalidOperationException : public HostError {
public:
    using HostError::HostError;
};

// A script exception seen by the host: carries the engine's exception text.
class JsException : public HostError {
public:
    using HostError::HostError;
};

// A script function's failure that was logged where it began. Raised back into the calling script and failing
// the script function that called the host, it is the same failure: no level of a recursion through host
// callbacks logs it again.
class ReportedJsException : public JsException {
public:
    using JsException::JsException;
};

namespace detail {
// The most a host exception's message puts into the script error it becomes.
inline constexpr size_t kMaxRaisedMessageBytes = 32 * 1024;
// The script error text for a host exception: prefix + the (capped) message + ",stack:" + `stack`. The text of a
// reported failure is remembered until the next TakeReported (main thread).
std::string RaisedText(const std::string& prefix, const std::exception& e, const std::string& stack);
// True when `failure` (a script function's exception text) is the remembered reported failure raised again.
bool TakeReported(const std::string& failure);
}  // namespace detail

// A host exception as a script or log text: prefix + message + ",stack:" + the exception's type, then where
// it was thrown (or, for one that did not record that, where it is reported), with file and line.
std::string HostExceptionText(const std::string& prefix, const std::exception& e);

}  // namespace Jaspel
