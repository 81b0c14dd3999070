// The loopback rule against libcurl's own reading of the address: whatever the rule lets go out as
// plain HTTP, libcurl reads as HTTP to 127.0.0.1 or [::1] with no user information, or refuses.
#include <curl/curl.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tovrin_transport/url.hpp"

namespace {

// A part as libcurl reads it; empty when it has none.
std::string part(CURLU* url, CURLUPart which) {
  char* text = nullptr;
  if (curl_url_get(url, which, &text, 0) != CURLUE_OK || text == nullptr) return {};
  std::string out(text);
  curl_free(text);
  return out;
}

// Whatever the rule lets go out as plain HTTP must be what libcurl reads as loopback.
void hold_rule_to_libcurl(const std::string& text) {
  if (!tovrin_transport::url::is_loopback(text)) return;
  CURLU* parsed = curl_url();
  if (parsed == nullptr) return;
  // The flags of libcurl's own reading of a transfer's address.
  if (curl_url_set(parsed, CURLUPART_URL, text.c_str(), CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
    const std::string host = part(parsed, CURLUPART_HOST);
    if (part(parsed, CURLUPART_SCHEME) != "http" || (host != "127.0.0.1" && host != "[::1]") ||
        !part(parsed, CURLUPART_USER).empty() || !part(parsed, CURLUPART_PASSWORD).empty() ||
        !part(parsed, CURLUPART_OPTIONS).empty())
      __builtin_trap();
  }
  curl_url_cleanup(parsed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace url = tovrin_transport::url;
  // Requests hand libcurl the address as a C string, as here.
  const std::string text(reinterpret_cast<const char*>(data), size);
  (void)url::split(text);
  (void)url::host(text);
  hold_rule_to_libcurl(text);
  // A first line and the rest read as an address and a redirect's location: the hop it leads to
  // is judged by the same rule.
  const auto newline = text.find('\n');
  if (newline == std::string::npos) return 0;
  if (const auto next = url::resolve(text.substr(0, newline), text.substr(newline + 1))) hold_rule_to_libcurl(*next);
  return 0;
}
