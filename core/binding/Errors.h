#pragma once
// Host exceptions of the binding layer. Callbacks entered from the engine turn them into script
// exceptions; none crosses an engine callback.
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

// A required argument that is null.
class ArgumentNullException : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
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

}  // namespace Jaspel
