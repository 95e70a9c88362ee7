/*
 * Rebuilds the policy constant directive by directive with the page and thumbnail sources swapped
 * in, then splices the result into HTML as a meta tag.
 */
#include "app/platform/page_policy.h"

#include <algorithm>
#include <sstream>
#include <vector>

namespace phorvex {

std::string content_security_policy(const PageSources& sources) {
  std::string policy;
  std::istringstream directives(kContentSecurityPolicy);
  std::string directive;
  while (std::getline(directives, directive, ';')) {
    std::istringstream words(directive);
    std::vector<std::string> kept;
    std::string word;
    while (words >> word) {
      if (word == "app:") word = sources.page;
      if (word == "asset:") word = sources.thumbnails;
      // Compared after the swap, so when both sources are 'self' the img-src words app: and asset:
      // leave a single 'self'.
      if (std::find(kept.begin(), kept.end(), word) == kept.end()) kept.push_back(word);
    }
    if (kept.empty()) continue;
    if (!policy.empty()) policy += "; ";
    for (size_t i = 0; i < kept.size(); ++i) policy += (i ? " " : "") + kept[i];
  }
  return policy;
}

std::string with_content_security_policy(std::string_view html, const PageSources& sources) {
  std::string meta = "<meta http-equiv=\"Content-Security-Policy\" content=\"" +
                     content_security_policy(sources) + "\">";
  std::string out(html);
  size_t head = out.find("<head>");
  // Adding 6 steps over the six characters of the head tag itself.
  size_t at = head == std::string::npos ? 0 : head + 6;
  out.insert(at, meta);
  return out;
}

}  // namespace phorvex
