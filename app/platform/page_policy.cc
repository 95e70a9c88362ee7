#include "app/platform/page_policy.h"

namespace phorvex {

std::string with_content_security_policy(std::string_view html) {
  std::string meta = std::string("<meta http-equiv=\"Content-Security-Policy\" content=\"") +
                     kContentSecurityPolicy + "\">";
  std::string out(html);
  size_t head = out.find("<head>");
  size_t at = head == std::string::npos ? 0 : head + 6;
  out.insert(at, meta);
  return out;
}

}  // namespace phorvex
