/*
 * Compiles nlohmann's parser and writer for json and ordered_json in this one unit and forwards
 * each call unchanged. No function keeps state or catches an exception, so a caller sees failure
 * as the library reports it: a throw, or a discarded value where exceptions are turned off.
 */
#include "platform/secrets/Json.h"

#include <istream>

namespace cp::secrets {

nlohmann::json ParseJson(std::string_view text) { return nlohmann::json::parse(text); }

// The null callback filters nothing, and false turns a syntax error into a discarded value, so
// test is_discarded() before reading members.
nlohmann::json ParseJsonOrDiscarded(std::string_view text) { return nlohmann::json::parse(text, nullptr, false); }

nlohmann::json ParseJson(std::istream& in) { return nlohmann::json::parse(in); }

nlohmann::json ParseJsonOrDiscarded(std::istream& in) { return nlohmann::json::parse(in, nullptr, false); }

nlohmann::json ParseJson(std::istream& in, const nlohmann::json::parser_callback_t& callback, bool allowExceptions) {
  return nlohmann::json::parse(in, callback, allowExceptions);
}

nlohmann::ordered_json ParseOrderedJson(std::string_view text) { return nlohmann::ordered_json::parse(text); }

nlohmann::ordered_json ParseOrderedJson(std::string_view text,
                                        const nlohmann::ordered_json::parser_callback_t& callback,
                                        bool allowExceptions) {
  return nlohmann::ordered_json::parse(text, callback, allowExceptions);
}

nlohmann::ordered_json ParseOrderedJsonOrDiscarded(std::string_view text) {
  return nlohmann::ordered_json::parse(text, nullptr, false);
}

std::string DumpJson(const nlohmann::json& value, int indent, char indentChar, bool ensureAscii,
                     nlohmann::json::error_handler_t errorHandler) {
  // The strict handler throws on a string that is not valid UTF-8; replace writes U+FFFD instead.
  return value.dump(indent, indentChar, ensureAscii, errorHandler);
}

std::string DumpJson(const nlohmann::ordered_json& value, int indent, char indentChar, bool ensureAscii,
                     nlohmann::ordered_json::error_handler_t errorHandler) {
  return value.dump(indent, indentChar, ensureAscii, errorHandler);
}

}  // namespace cp::secrets
