#pragma once
// The event records of the scripts' WebSocket client: what its open, message, error and close handlers receive.
// They sit here, below the services, because the environment registers their delegate shapes.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/binding/HostObject.h"
#include "core/binding/Values.h"

namespace VozIrarozari {

enum class Opcode : std::uint8_t { Text = 1, Binary = 2, Close = 8 };

enum class CloseStatusCode : std::uint16_t {
    Normal = 1000,
    Away = 1001,
    ProtocolError = 1002,
    UnsupportedData = 1003,
    Undefined = 1004,
    NoStatus = 1005,
    Abnormal = 1006,
    InvalidData = 1007,
    PolicyViolation = 1008,
    TooBig = 1009,
    MandatoryExtension = 1010,
    ServerError = 1011,
    TlsHandshakeFailure = 1015,
    Unknown = 65534,
};

// The plain base of every event record.
class EventArgs {
public:
    virtual ~EventArgs() = default;
};

class OpenEventArgs : public EventArgs {
public:
    OpenEventArgs() = default;  // only the client makes these
};

// One received message: its bytes, its text made from them on first read.
class MessageEventArgs : public EventArgs {
public:
    // Null bytes give an empty buffer without a byte array, whose text cannot be read.
    MessageEventArgs(Opcode opcode, const std::shared_ptr<std::vector<std::uint8_t>>& rawData);
    MessageEventArgs(Opcode opcode, std::vector<std::uint8_t> rawData);
    MessageEventArgs(Opcode opcode, std::string data);

    // The text, decoded from the bytes as UTF-8 on the first read and kept. Throws std::invalid_argument for a
    // buffer without a byte array.
    const std::optional<std::string>& Data();
    // The buffer; made from the text (UTF-8) on the first read when only text is held; null when neither is.
    std::shared_ptr<Jaspel::ArrayBuffer> RawData();
    // The buffer as held (null for a record made from text).
    std::shared_ptr<Jaspel::ArrayBuffer> GetRawData() const { return rawData_; }
    bool IsText() const { return opcode == Opcode::Text; }
    bool IsBinary() const { return opcode == Opcode::Binary; }

    Opcode opcode;

private:
    std::shared_ptr<Jaspel::ArrayBuffer> rawData_;
    bool noByteArray_ = false;
    std::optional<std::string> data_;
};

class ErrorEventArgs : public EventArgs {
public:
    explicit ErrorEventArgs(std::string message) : message_(std::move(message)) {}
    // Always empty here: failures carry only their text.
    Jaspel::HostObject Exception() const { return {}; }
    const std::string& Message() const { return message_; }

private:
    std::string message_;
};

class CloseEventArgs : public EventArgs {
public:
    CloseEventArgs(std::uint16_t code, std::string reason) : code_(code), reason_(std::move(reason)) {}
    std::uint16_t Code() const { return code_; }
    const std::string& Reason() const { return reason_; }
    bool WasClean() const { return false; }
    // Code as a member of the enumeration, Unknown when it names none.
    CloseStatusCode StatusCode() const;

private:
    std::uint16_t code_;
    std::string reason_;
};

// Text of bytes taken as UTF-8: each invalid sequence becomes U+FFFD.
std::string DecodeUtf8(const std::uint8_t* p, std::size_t n);

}  // namespace VozIrarozari

JASPEL_ENUM(VozIrarozari::Opcode, "VozIrarozari.Opcode");
JASPEL_ENUM(VozIrarozari::CloseStatusCode, "VozIrarozari.CloseStatusCode");
JASPEL_CLASS(VozIrarozari::EventArgs, "VozIrarozari.EventArgs");
JASPEL_CLASS(VozIrarozari::OpenEventArgs, "VozIrarozari.OpenEventArgs", VozIrarozari::EventArgs);
JASPEL_CLASS(VozIrarozari::MessageEventArgs, "VozIrarozari.MessageEventArgs", VozIrarozari::EventArgs);
JASPEL_CLASS(VozIrarozari::ErrorEventArgs, "VozIrarozari.ErrorEventArgs", VozIrarozari::EventArgs);
JASPEL_CLASS(VozIrarozari::CloseEventArgs, "VozIrarozari.CloseEventArgs", VozIrarozari::EventArgs);
