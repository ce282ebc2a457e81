// The run's text mode from the system locale: GB glyphs and GBK text only
// where the language is Chinese (simplified) and the character set a GB one.
#include <stdlib.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "pipeline/run_state.h"

namespace qvb {
namespace {

TEST(TextModeTest, LanguageAndCharacterSetTogether) {
  EXPECT_EQ(TextModeForLocale("zh_CN", true), TextMode::GbMode);
  EXPECT_EQ(TextModeForLocale("zh_CN", false), TextMode::Utf8Mode);
  EXPECT_EQ(TextModeForLocale("zh_SG", true), TextMode::Utf8Mode);
  EXPECT_EQ(TextModeForLocale("zh_TW", false), TextMode::Utf8Mode);
  EXPECT_EQ(TextModeForLocale("en_US", true), TextMode::Utf8Mode);
}

// Sets (or, for nullptr, unsets) the three locale variables for the
// lifetime of the object, then puts back what was there.
class ScopedLocaleEnv {
 public:
  ScopedLocaleEnv(const char* lc_all, const char* lc_ctype, const char* lang) {
    Set("LC_ALL", lc_all);
    Set("LC_CTYPE", lc_ctype);
    Set("LANG", lang);
  }
  ~ScopedLocaleEnv() {
    for (auto& [name, value] : saved_) {
      if (value) {
        setenv(name, value->c_str(), 1);
      } else {
        unsetenv(name);
      }
    }
  }

 private:
  void Set(const char* name, const char* value) {
    const char* old = getenv(name);
    saved_.emplace_back(name,
                        old ? std::optional<std::string>(old) : std::nullopt);
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }

  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST(TextModeTest, SystemLocaleNames) {
  struct Case {
    const char* lc_all;
    const char* lc_ctype;
    const char* lang;
    TextMode mode;
  } cases[] = {
      {nullptr, nullptr, "zh_CN", TextMode::GbMode},
      {nullptr, nullptr, "zh_CN.GB2312", TextMode::GbMode},
      {nullptr, nullptr, "zh_CN.GBK", TextMode::GbMode},
      {nullptr, nullptr, "zh_CN.gb18030", TextMode::GbMode},
      {nullptr, nullptr, "zh_CN.UTF-8", TextMode::Utf8Mode},
      {nullptr, nullptr, "zh_CN.utf8", TextMode::Utf8Mode},
      {nullptr, nullptr, "zh_TW.Big5", TextMode::Utf8Mode},
      {nullptr, nullptr, "zh_SG.GBK", TextMode::Utf8Mode},
      {nullptr, nullptr, "C", TextMode::Utf8Mode},
      {nullptr, nullptr, "", TextMode::Utf8Mode},
      {nullptr, nullptr, nullptr, TextMode::Utf8Mode},
      // LC_ALL decides both; else LANG names the language and LC_CTYPE,
      // when set, the character set.
      {"zh_CN.GBK", nullptr, "en_US.UTF-8", TextMode::GbMode},
      {"zh_CN.UTF-8", nullptr, "zh_CN.GBK", TextMode::Utf8Mode},
      {nullptr, "C.UTF-8", "zh_CN.GBK", TextMode::Utf8Mode},
      {nullptr, "zh_CN.GB18030", "zh_CN.UTF-8", TextMode::GbMode},
      {nullptr, "zh_CN.GBK", "en_US.UTF-8", TextMode::Utf8Mode},
  };
  for (const Case& c : cases) {
    ScopedLocaleEnv env(c.lc_all, c.lc_ctype, c.lang);
    EXPECT_EQ(SystemTextMode(), c.mode)
        << (c.lc_all ? c.lc_all : "(unset)") << " / "
        << (c.lc_ctype ? c.lc_ctype : "(unset)") << " / "
        << (c.lang ? c.lang : "(unset)");
  }
}

}  // namespace
}  // namespace qvb
