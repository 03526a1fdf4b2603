// Which pages a browser window may load: the domain of a URL and the secret
// page's navigation filter. No Qt: the windows call these before every
// navigation, including redirects and links that ask for a new window.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/strings.h"

namespace web {

// The domain of `url`: trimmed; a leading "https://", then "http://", then
// "www.", then "rds." dropped (each without letter case, each at most once,
// in that order); cut before the first "/". Letter case is kept.
std::string GetDomain(std::string_view url);

// The secret page's rule. Mode "ONLYTHIS" allows only the start page;
// "ONLYLIST" also pages whose domain contains an entry of the list; any other
// mode (also one in lower case) allows everything.
class NavigationFilter {
 public:
  NavigationFilter() = default;
  // `domains`: one entry per line; an empty text means no list at all.
  NavigationFilter(std::string_view startUrl, std::string mode, std::string_view domains);

  bool Allows(std::string_view url) const;

 private:
  std::string start_;  // lower-cased, without one trailing "/"
  std::string mode_;
  std::optional<base::StringList> domains_;  // lower-cased entries
};

}  // namespace web
