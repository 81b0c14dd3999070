// The loopback rule against libcurl's own reading of the address: whatever the rule lets go out as
// plain HTTP, libcurl reads as HTTP to 127.0.0.1 or [::1] with no user information, or refuses. A
// redirect resolved here leads where libcurl's own following of it leads.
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

// The flags of libcurl's own reading of a transfer's address.
constexpr unsigned int TRANSFER_FLAGS = CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME;
// And of its following of a redirect's location from there.
constexpr unsigned int FOLLOW_FLAGS = CURLU_URLENCODE | CURLU_ALLOW_SPACE;

// Whatever the rule lets go out as plain HTTP must be what libcurl reads as loopback.
void hold_rule_to_libcurl(const std::string& text) {
  if (!tovrin_transport::url::is_loopback(text)) return;
  CURLU* parsed = curl_url();
  if (parsed == nullptr) return;
  if (curl_url_set(parsed, CURLUPART_URL, text.c_str(), TRANSFER_FLAGS) == CURLUE_OK) {
    const std::string host = part(parsed, CURLUPART_HOST);
    if (part(parsed, CURLUPART_SCHEME) != "http" || (host != "127.0.0.1" && host != "[::1]") ||
        !part(parsed, CURLUPART_USER).empty() || !part(parsed, CURLUPART_PASSWORD).empty() ||
        !part(parsed, CURLUPART_OPTIONS).empty())
      __builtin_trap();
  }
  curl_url_cleanup(parsed);
}

bool has_control(std::string_view text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
  return false;
}

// `resolve` and libcurl's own following of the same location: a location libcurl refuses for a
// control byte is refused here too, and where both follow it they reach the same scheme, host and port.
void hold_resolve_to_libcurl(const std::string& base, const std::string& location) {
  // libcurl takes a location as a C string.
  if (location.find('\0') != std::string::npos || base.find('\0') != std::string::npos) return;
  const auto next = tovrin_transport::url::resolve(base, location);
  CURLU* followed = curl_url();
  CURLU* reread = curl_url();
  if (followed != nullptr && reread != nullptr &&
      curl_url_set(followed, CURLUPART_URL, base.c_str(), TRANSFER_FLAGS) == CURLUE_OK &&
      curl_url_set(followed, CURLUPART_URL, location.c_str(), FOLLOW_FLAGS) == CURLUE_OK) {
    if (has_control(base) || has_control(location)) __builtin_trap();
    if (next && curl_url_set(reread, CURLUPART_URL, next->c_str(), TRANSFER_FLAGS) == CURLUE_OK) {
      // libcurl writes a host as it connects to it only on its second reading ("%35" reads as "5",
      // and "5" as "0.0.0.5"), and a followed location has been read twice: each is read once more.
      bool read_again = true;
      for (CURLU* url : {followed, reread}) {
        const std::string again = part(url, CURLUPART_URL);
        read_again = read_again && curl_url_set(url, CURLUPART_URL, again.c_str(), TRANSFER_FLAGS) == CURLUE_OK;
      }
      for (const CURLUPart which : {CURLUPART_SCHEME, CURLUPART_HOST, CURLUPART_PORT})
        if (read_again && part(followed, which) != part(reread, which)) __builtin_trap();
    }
  }
  if (next && (has_control(base) || has_control(location))) __builtin_trap();
  curl_url_cleanup(followed);
  curl_url_cleanup(reread);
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
  const std::string base = text.substr(0, newline);
  const std::string location = text.substr(newline + 1);
  if (const auto next = url::resolve(base, location)) hold_rule_to_libcurl(*next);
  hold_resolve_to_libcurl(base, location);
  return 0;
}
