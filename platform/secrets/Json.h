#pragma once
// JSON texts parsed and written through plain functions, made once here: the parser and the writer are templates
// that every unit calling json::parse or dump would make again, at a second or more of compile time per kind of
// call. Each function does exactly what the library call it names does (the same exceptions, the same discarded
// value). They sit beside the masking service, which parses and writes JSON itself: every program that parses JSON
// links this library already.
#include <iosfwd>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace cp::secrets {

// json::parse(text): throws nlohmann::json::parse_error on text that is not JSON.
nlohmann::json ParseJson(std::string_view text);
// json::parse(text, nullptr, false): the discarded value (is_discarded()) for text that is not JSON.
nlohmann::json ParseJsonOrDiscarded(std::string_view text);
// The same, read from a stream.
nlohmann::json ParseJson(std::istream& in);
nlohmann::json ParseJsonOrDiscarded(std::istream& in);
// json::parse(in, callback, allowExceptions).
nlohmann::json ParseJson(std::istream& in, const nlohmann::json::parser_callback_t& callback, bool allowExceptions);
// The same for ordered_json, whose objects keep their members in the order of the text.
nlohmann::ordered_json ParseOrderedJson(std::string_view text);
nlohmann::ordered_json ParseOrderedJson(std::string_view text,
                                        const nlohmann::ordered_json::parser_callback_t& callback,
                                        bool allowExceptions);
nlohmann::ordered_json ParseOrderedJsonOrDiscarded(std::string_view text);

// value.dump(indent, indentChar, ensureAscii, errorHandler).
std::string DumpJson(const nlohmann::json& value, int indent = -1, char indentChar = ' ', bool ensureAscii = false,
                     nlohmann::json::error_handler_t errorHandler = nlohmann::json::error_handler_t::strict);
std::string DumpJson(
    const nlohmann::ordered_json& value, int indent = -1, char indentChar = ' ', bool ensureAscii = false,
    nlohmann::ordered_json::error_handler_t errorHandler = nlohmann::ordered_json::error_handler_t::strict);

}  // namespace cp::secrets
