// The consent region check through the Java bridge, and web links opened through the
// operating system only when they are web addresses.
#include <gtest/gtest.h>

#include "frontend/frontend_fixture.h"
#include "frontend/go_to_link.h"
#include "frontend/local_gdpr.h"
#include "platform/log/log.h"

namespace wf::test {
namespace {

/// A Java runtime whose default locale reports `country` (none: no default locale); it
/// counts the handles it hands out and gets back.
class FakeJava : public JavaBridge {
 public:
  std::optional<std::string> country;
  bool hasLocale = true;
  int live = 0;

  JavaRef FindClass(std::string_view name) override {
    return name == "java.util.Locale" ? Make() : JavaRef{};
  }
  JavaRef CallStaticObject(const JavaRef& cls, std::string_view method) override {
    return cls && method == "getDefault" && hasLocale ? Make() : JavaRef{};
  }
  std::optional<std::string> CallString(const JavaRef& object, std::string_view method) override {
    return object && method == "getCountry" ? country : std::nullopt;
  }

 protected:
  void Release(void*) override { --live; }

 private:
  JavaRef Make() {
    ++live;
    return JavaRef(this, &live);
  }
};

class ConsentRegionTest : public FrontendTest {
 protected:
  void SetUp() override {
    FrontendTest::SetUp();
    java = std::make_shared<FakeJava>();
    OsServices::Of(*engine).SetJava(java);
  }
  std::shared_ptr<FakeJava> java;
};

TEST_F(ConsentRegionTest, DeviceCountryAgainstTheRegionText) {
  struct Case {
    const char* country;
    bool available, special;
  };
  // A plain substring search: "US" is inside "austria", "IN" inside "finland"; the empty
  // code is inside everything.
  const Case cases[] = {{"DE", true, false}, {"NO", true, true},  {"CN", false, false}, {"US", true, false},
                        {"ch", true, true},  {"IN", true, false}, {"JP", false, false}, {"", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.country);
    java->country = c.country;
    std::optional<GdprCountry> r = LocalGdpr::GetLocaleCodeAvailability();
    ASSERT_TRUE(r);
    std::string lower = c.country;
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_EQ(r->code, lower);
    EXPECT_EQ(r->available, c.available);
    EXPECT_EQ(r->isSpecial, c.special);
    EXPECT_EQ(java->live, 0) << "handles not released";
  }
}

TEST_F(ConsentRegionTest, WithoutAnAnswerThePreviousResultStands) {
  LogCapture logs;
  java->hasLocale = false;
  EXPECT_FALSE(LocalGdpr::GetLocaleCodeAvailability());  // none before a first success
  EXPECT_TRUE(logs.Contains(LogLevel::Info, "locale null"));
  java->hasLocale = true;
  java->country = "NO";
  ASSERT_TRUE(LocalGdpr::GetLocaleCodeAvailability());
  java->hasLocale = false;
  std::optional<GdprCountry> kept = LocalGdpr::GetLocaleCodeAvailability();
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->code, "no");
  EXPECT_EQ(java->live, 0);

  // Desktops and the browser have no Java runtime at all.
  OsServices::Of(*engine).SetJava(nullptr);
  LogCapture desktop;
  kept = LocalGdpr::GetLocaleCodeAvailability();
  EXPECT_TRUE(desktop.Contains(LogLevel::Info, "cls null"));
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->code, "no");
}

TEST_F(ConsentRegionTest, RegionTextHasItsEntriesAndSpecialMembers) {
  // 130 entries, whatever the separators; the special text lists four countries' codes.
  int entries = 0;
  bool inWord = false;
  for (char ch : LocalGdpr::locales) {
    const bool sep = ch == ' ' || ch == '\t';
    if (!sep && !inWord) ++entries;
    inWord = !sep;
  }
  EXPECT_EQ(entries, 130);
  EXPECT_NE(LocalGdpr::locales.find("GBRAT"), std::string::npos);
  EXPECT_EQ(LocalGdpr::specialLocales, "352 438 578 756  IS LI NO CH ISL LIE NOR CHE");
}

class FakeUrls : public UrlOpener {
 public:
  bool Open(const std::string& url) override {
    opened.push_back(url);
    return true;
  }
  std::vector<std::string> opened;
};

TEST_F(ConsentRegionTest, OnlyWebAddressesAreOpened) {
  auto urls = std::make_shared<FakeUrls>();
  OsServices::Of(*engine).SetUrls(urls);
  GoToLink* link = CreateObject("Promo")->AddComponent<GoToLink>();
  struct Case {
    const char* url;
    bool opened;
  };
  const Case cases[] = {
      {"https://example.org/game?id=3", true},
      {"HTTP://Example.org", true},
      {"http://user@host:8080/x", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"https://", false},
      {"https://a b.org", false},
      {"https://x.org/\n--flag", false},
      {"", false},
      {"market://details?id=x", false},
      {"http://:80/", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    LogCapture logs;
    link->linkToGo = c.url;
    urls->opened.clear();
    EXPECT_EQ(link->goToLink(), c.opened);
    EXPECT_EQ(urls->opened.size(), c.opened ? 1u : 0u);
    EXPECT_EQ(logs.Contains(LogLevel::Warning, "Not a web address"), !c.opened);
  }
}

}  // namespace
}  // namespace wf::test
