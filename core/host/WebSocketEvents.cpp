/*
 * Implements the lazy conversions in the WebSocket event records. A message starts with either
 * bytes or text, and Data and RawData each make the missing form from the other on first need and
 * keep it, so later reads do not convert again.
 */
#include "core/host/WebSocketEvents.h"

#include <stdexcept>

#include "platform/jaspel/Utf8.h"

namespace VozIrarozari {

std::string DecodeUtf8(const std::uint8_t* p, std::size_t n) {
    const char* s = reinterpret_cast<const char*>(p);
    if (cp::jaspel::IsAscii(s, n)) return std::string(s, n);
    // The round trip through UTF-16 is what replaces invalid sequences; plain ASCII has none and
    // was copied directly above.
    std::u16string wide;
    cp::jaspel::Utf8ToUtf16(s, n, wide);
    std::string out;
    cp::jaspel::AppendUtf16AsUtf8(wide.data(), wide.size(), out);
    return out;
}

MessageEventArgs::MessageEventArgs(Opcode op, const std::shared_ptr<std::vector<std::uint8_t>>& rawData)
    : opcode(op), rawData_(std::make_shared<Jaspel::ArrayBuffer>(rawData ? *rawData : std::vector<std::uint8_t>())),
      noByteArray_(!rawData) {}

MessageEventArgs::MessageEventArgs(Opcode op, std::vector<std::uint8_t> rawData)
    : opcode(op), rawData_(std::make_shared<Jaspel::ArrayBuffer>(std::move(rawData))) {}

MessageEventArgs::MessageEventArgs(Opcode op, std::string data) : opcode(op), data_(std::move(data)) {}

const std::optional<std::string>& MessageEventArgs::Data() {
    if (!data_ && rawData_) {
        // The check precedes decoding, so a record built from null bytes throws on every read of
        // its text, whereas an empty byte vector gives empty text.
        if (noByteArray_) throw std::invalid_argument("the message holds no byte array to decode");
        data_ = DecodeUtf8(rawData_->Bytes.data(), rawData_->Bytes.size());
    }
    return data_;
}

std::shared_ptr<Jaspel::ArrayBuffer> MessageEventArgs::RawData() {
    if (!rawData_ && data_) rawData_ = std::make_shared<Jaspel::ArrayBuffer>(std::vector<std::uint8_t>(data_->begin(), data_->end()));
    return rawData_;
}

CloseStatusCode CloseEventArgs::StatusCode() const {
    switch (code_) {
        // Only listed codes are cast, so the result is always a named enumerator: 1006 gives
        // Abnormal, while 1012 or 4000 gives Unknown.
        case 1000: case 1001: case 1002: case 1003: case 1004: case 1005: case 1006: case 1007: case 1008:
        case 1009: case 1010: case 1011: case 1015:
            return static_cast<CloseStatusCode>(code_);
        default: return CloseStatusCode::Unknown;
    }
}

}  // namespace VozIrarozari
