#include "platform/os/open_url.h"

#include <gtest/gtest.h>

namespace wf {
namespace {

// Every address another reader (a browser, a launcher, a shell) could take apart differently
// from the way we read it must be refused, not just the obviously foreign schemes.
TEST(WebAddress, AcceptsPlainLinksAndRefusesWhatCouldBeReadTwoWays) {
  struct Case {
    const char* url;
    bool ok;
  };
  const Case cases[] = {
      {"https://example.org", true},
      {"https://example.org/", true},
      {"HTTPS://Example.ORG/Path?q=1&r=a%20b#top", true},
      {"http://user:pw@host.example:8080/x", true},
      {"https://example.org./", true},
      {"http://192.168.0.1/", true},
      {"http://[2001:db8::1]:443/", true},
      {"https://play.example/store/apps/details?id=com.example.game", true},
      {"https://host\\@evil", false},  // some readers see host "evil"
      {"https://host\\evil.org/", false},
      {"https://-oProxyCommand=x", false},  // an option to a launcher, not a host
      {"https://-host.org", false},
      {"https://host-.org", false},
      {"https://a@b@evil.org", false},
      {"https://ho_st.org", false},
      {"https://exa mple.org", false},
      {"https://example.org/a b", false},
      {"https://example.org/\n--flag", false},
      {"https://example.org/\x7f", false},
      {"https://exämple.org", false},  // raw non-ASCII: the punycode form is fine
      {"https://example.org/%zz", false},
      {"https://example.org/%4", false},
      {"https://example.org/<script>", false},
      {"https://example.org/#a#b", false},
      {"https://example.org:0/", false},
      {"https://example.org:65536/", false},
      {"https://example.org:/", false},
      {"https://example.org:8a/", false},
      {"https://[::1/", false},
      {"https://[zz::1]/", false},
      {"https://", false},
      {"https://?q", false},
      {"https://..", false},
      {"http://:80/", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsWebAddress(c.url), c.ok) << c.url;
}

}  // namespace
}  // namespace wf
