#pragma once
// Host exceptions of the binding layer. Callbacks entered from the engine turn them into script
// exceptions; none crosses an engine callback.
#include <exception>
#include <stdexcept>
#include <string>

namespace Jaspel {

// A value of one host type used where another was required.
class InvalidCastException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A member used through a reference that names no object.
class NullReferenceException : public std::runtime_error {
public:
    NullReferenceException() : std::runtime_error("null reference: the object does not exist") {}
    using std::runtime_error::runtime_error;
};

// Use of an environment (or of a function bound to one) after its disposal.
class InvalidOperationException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A script exception seen by the host: carries the engine's exception text.
class JsException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A host exception as a script or log text: prefix + message + ",stack:" + what is known of where it
// came from (C++ exceptions carry no stack: the exception's type).
std::string HostExceptionText(const std::string& prefix, const std::exception& e);

}  // namespace Jaspel
