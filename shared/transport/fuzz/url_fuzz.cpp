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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace url = tovrin_transport::url;
  // Requests hand libcurl the address as a C string, as here.
  const std::string text(reinterpret_cast<const char*>(data), size);
  (void)url::split(text);
  (void)url::host(text);
  if (!url::is_loopback(text)) return 0;
  CURLU* parsed = curl_url();
  if (parsed == nullptr) return 0;
  // The flags of libcurl's own reading of a transfer's address.
  if (curl_url_set(parsed, CURLUPART_URL, text.c_str(), CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
    const std::string host = part(parsed, CURLUPART_HOST);
    if (part(parsed, CURLUPART_SCHEME) != "http" || (host != "127.0.0.1" && host != "[::1]") ||
        !part(parsed, CURLUPART_USER).empty() || !part(parsed, CURLUPART_PASSWORD).empty() ||
        !part(parsed, CURLUPART_OPTIONS).empty())
      __builtin_trap();
  }
  curl_url_cleanup(parsed);
  return 0;
}
