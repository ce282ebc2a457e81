#include "platform/language_id.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

namespace qvb {
namespace {

TEST(LanguageIdTest, LocaleNamesMapToIdentifiers) {
  struct Case {
    const char* locale;
    uint16_t id;
  } cases[] = {
      {"zh_CN.UTF-8", 2052},   {"zh_CN", 2052},
      {"zh_CN.GB18030", 2052}, {"zh_CN@pinyin", 2052},
      {"zh_TW.UTF-8", 1028},   {"zh_HK", 3076},
      {"zh_SG.GBK", 4100},     {"zh_MO", 5124},
      {"zh_CNX", 1033},        {"zh", 1033},
      {"en_US.UTF-8", 1033},   {"C", 1033},
      {"POSIX", 1033},         {"", 1033},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LanguageIdForLocale(c.locale), c.id) << c.locale;
  }
}

// Restores an environment variable when the test ends.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(LanguageIdTest, LcAllWinsOverLangAndEmptyCountsAsUnset) {
  struct Case {
    const char* lc_all;
    const char* lang;
    uint16_t id;
  } cases[] = {
      {"zh_CN.UTF-8", "en_US.UTF-8", 2052},
      {"en_GB.UTF-8", "zh_CN.UTF-8", 1033},
      {"", "zh_CN.UTF-8", 2052},
      {nullptr, "zh_TW.UTF-8", 1028},
      {nullptr, nullptr, 1033},
  };
  for (const Case& c : cases) {
    ScopedEnv lc_all("LC_ALL", c.lc_all);
    ScopedEnv lang("LANG", c.lang);
    EXPECT_EQ(SystemDefaultLangId(), c.id)
        << (c.lc_all ? c.lc_all : "(unset)") << " / "
        << (c.lang ? c.lang : "(unset)");
  }
}

}  // namespace
}  // namespace qvb
