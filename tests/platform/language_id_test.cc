/*
 * Tests how a locale name maps to a numeric language identifier and to whether its character set
 * is a GB one. The names are first given directly, then taken from LC_ALL, LC_CTYPE and LANG. The
 * zh_CN, zh_TW, zh_HK, zh_SG and zh_MO territories each have their own id; any other name gives
 * 1033, including "zh" alone, "C" and an empty name. ScopedEnv sets one variable for a single loop
 * turn and then restores its earlier value or unset state.
 */
#include "platform/language_id.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

namespace qvb {
namespace {

// The territory must be followed by `.`, `@` or the end of the name. "zh_CNX" falls back to 1033,
// while "zh_CN@pinyin" and "zh_CN.GB18030" both give 2052.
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

// A name with no character set counts as GB only for zh_CN and zh_SG. A named set must be one of
// the GB names, matched without regard to case and with a trailing `@` modifier ignored. So
// "zh_CN.GB18030@x" passes, while "zh_CN.GB", "zh_CN.GB23120" and the empty set of "zh_CN." fail.
TEST(LanguageIdTest, GbCharacterSetsOfLocaleNames) {
  struct Case {
    const char* locale;
    bool gb;
  } cases[] = {
      {"zh_CN", true},
      {"zh_CN.GB2312", true},
      {"zh_CN.gb2312", true},
      {"zh_CN.GBK", true},
      {"zh_CN.gbk", true},
      {"zh_CN.GB18030", true},
      {"zh_CN.gb18030", true},
      {"zh_CN.eucCN", true},
      {"zh_CN.CP936", true},
      {"zh_CN.GB-2312", true},
      {"zh_CN.GB18030@x", true},
      {"zh_CN@pinyin", true},
      {"zh_SG", true},
      {"zh_SG.GBK", true},
      {"zh_CN.UTF-8", false},
      {"zh_CN.utf8", false},
      {"zh_CN.UTF-8@x", false},
      {"zh_TW", false},
      {"zh_TW.Big5", false},
      {"zh_HK.BIG5-HKSCS", false},
      {"zh_CN.", false},
      {"zh_CN.GB", false},
      {"zh_CN.GB23120", false},
      {"en_US.UTF-8", false},
      {"C", false},
      {"C.UTF-8", false},
      {"POSIX", false},
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LocaleCharsetIsGb(c.locale), c.gb) << c.locale;
  }
}

// Restores an environment variable when the test ends.
class ScopedEnv {
 public:
  // old_ keeps a copy of the earlier value, since the string getenv points to may change once
  // setenv runs. A null value unsets the variable.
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

// An empty LC_ALL counts as unset, so in the third row LANG decides and gives 2052. With both
// variables unset, the result is 1033.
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

// In the row with empty LC_ALL and LC_CTYPE, both are passed over and LANG's bare "zh_CN" counts
// as GB. A set LC_ALL decides even when LC_CTYPE and LANG name GB sets.
TEST(LanguageIdTest, TheCharacterSetComesFromLcAllThenLcCtypeThenLang) {
  struct Case {
    const char* lc_all;
    const char* lc_ctype;
    const char* lang;
    bool gb;
  } cases[] = {
      {nullptr, nullptr, "zh_CN.GBK", true},
      {nullptr, nullptr, "zh_CN.UTF-8", false},
      {nullptr, "zh_CN.UTF-8", "zh_CN.GBK", false},
      {nullptr, "zh_CN.GB18030", "zh_CN.UTF-8", true},
      {"zh_CN.GB2312", "zh_CN.UTF-8", "en_US.UTF-8", true},
      {"C.UTF-8", "zh_CN.GBK", "zh_CN.GBK", false},
      {"", "", "zh_CN", true},
      {nullptr, nullptr, nullptr, false},
  };
  for (const Case& c : cases) {
    ScopedEnv lc_all("LC_ALL", c.lc_all);
    ScopedEnv lc_ctype("LC_CTYPE", c.lc_ctype);
    ScopedEnv lang("LANG", c.lang);
    EXPECT_EQ(SystemCharsetIsGb(), c.gb)
        << (c.lc_all ? c.lc_all : "(unset)") << " / "
        << (c.lc_ctype ? c.lc_ctype : "(unset)") << " / "
        << (c.lang ? c.lang : "(unset)");
  }
}

}  // namespace
}  // namespace qvb
