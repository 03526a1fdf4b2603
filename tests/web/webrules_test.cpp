// The domain of a URL and the secret page's navigation filter, as tables.
#include <gtest/gtest.h>

#include "web/logic/webrules.h"

namespace {

TEST(GetDomain, DropsSchemeWwwAndRdsOnceEachInOrder) {
  struct Case {
    const char* url;
    const char* domain;
  } cases[] = {
      {"http://www.example.com/a/b", "example.com"},
      {"  HTTPS://WWW.Example.com/  ", "Example.com"},
      {"https://rds.example.com/x", "example.com"},
      {"http://www.rds.example.com", "example.com"},
      {"http://rds.www.example.com", "www.example.com"},  // "www." is tested before "rds."
      {"https://http://x.org/", "x.org"},                 // https, then http: each once
      {"www.www.example.com", "www.example.com"},
      {"example.com", "example.com"},
      {"ftp://example.com/f", "ftp:"},
      {"http://127.0.0.1:8080/page", "127.0.0.1:8080"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(web::GetDomain(c.url), c.domain) << c.url;
}

TEST(NavigationFilter, FollowsModeStartPageAndList) {
  const std::string start = "http://127.0.0.1:80/start/";
  struct Case {
    const char* mode;
    const char* domains;
    const char* url;
    bool allowed;
  } cases[] = {
      // The start page in any letter case and with or without its "/".
      {"ONLYTHIS", "", "http://127.0.0.1:80/start", true},
      {"ONLYTHIS", "", "HTTP://127.0.0.1:80/START/", true},
      {"ONLYTHIS", "", "http://127.0.0.1:80/other", false},
      {"ONLYTHIS", "localhost", "http://localhost:80/start", false},
      // The list: the domain contains an entry, sub-domains too.
      {"ONLYLIST", "localhost", "http://localhost:80/page", true},
      {"ONLYLIST", "LOCALHOST", "http://sub.LocalHost:80/page", true},
      {"ONLYLIST", "localhost", "http://127.0.0.1:80/page", false},
      {"ONLYLIST", "example.org\r\nlocalhost", "http://www.localhost:80/", true},
      {"ONLYLIST", "", "http://localhost:80/page", false},  // no list: only the start page
      {"ONLYLIST", "", "http://127.0.0.1:80/start", true},
      {"ONLYLIST", "\r\nexample.org", "http://localhost/", false},  // a blank line opens nothing
      // Any other mode, also the right word in lower case, allows all.
      {"onlythis", "", "http://elsewhere/", true},
      {"", "", "http://elsewhere/", true},
  };
  for (const Case& c : cases) {
    web::NavigationFilter filter(start, c.mode, c.domains);
    EXPECT_EQ(filter.Allows(c.url), c.allowed) << c.mode << " " << c.url;
  }
}

}  // namespace
