/*
 * Tests reduce locale names to a language by dropping the codeset and modifier, and decide whether
 * a name's character set is a GB one. They then check how the system language and the GB check are
 * chosen from LC_ALL, LC_CTYPE and LANG. ScopedEnv sets or clears one variable for a single case
 * and puts the earlier value back when the case's loop iteration ends, so no case leaks
 * environment into the next.
 */
#include "platform/locale_language.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

namespace qvb {
namespace {

// "zh_CNX" keeps its whole name, so only a '.' or '@' ends the language part; a bare "C", "POSIX"
// or empty name comes back unchanged.
TEST(LocaleLanguageTest, TheNameWithoutCodesetAndModifier) {
  struct Case {
    const char* locale;
    const char* language;
  } cases[] = {
      {"zh_CN.UTF-8", "zh_CN"},
      {"zh_CN", "zh_CN"},
      {"zh_CN.GB18030", "zh_CN"},
      {"zh_CN@pinyin", "zh_CN"},
      {"zh_TW.UTF-8", "zh_TW"},
      {"zh_SG.GBK", "zh_SG"},
      {"zh_CNX", "zh_CNX"},
      {"zh", "zh"},
      {"en_US.UTF-8", "en_US"},
      {"de_DE@euro", "de_DE"},
      {"C", "C"},
      {"POSIX", "POSIX"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LocaleLanguage(c.locale), c.language) << c.locale;
  }
}

// A zh_CN or zh_SG name with no codeset counts as GB and zh_TW does not. Codesets match without
// regard to case, and a modifier after the codeset is ignored. An empty codeset ("zh_CN."), a
// prefix ("GB") and a longer name ("GB23120") are all refused, so only a whole known name counts.
TEST(LocaleLanguageTest, GbCharacterSetsOfLocaleNames) {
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
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied into a string because a later setenv may change the storage that
    // getenv's pointer refers to.
    if (const char* old = getenv(name)) old_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  // A variable that was absent before the case is unset again, not left set to an empty string.
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; here it is always a string
  // literal.
  const char* name_;
  std::optional<std::string> old_;
};

// The third case shows an empty LC_ALL is skipped in favour of LANG. With both unset the language
// is the empty string.
TEST(LocaleLanguageTest, LcAllWinsOverLangAndEmptyCountsAsUnset) {
  struct Case {
    const char* lc_all;
    const char* lang;
    const char* language;
  } cases[] = {
      {"zh_CN.UTF-8", "en_US.UTF-8", "zh_CN"},
      {"en_GB.UTF-8", "zh_CN.UTF-8", "en_GB"},
      {"", "zh_CN.UTF-8", "zh_CN"},
      {nullptr, "zh_TW.UTF-8", "zh_TW"},
      {nullptr, nullptr, ""},
  };
  for (const Case& c : cases) {
    // Destructors run in reverse order at the end of each iteration, so LANG is restored before
    // LC_ALL.
    ScopedEnv lc_all("LC_ALL", c.lc_all);
    ScopedEnv lang("LANG", c.lang);
    EXPECT_EQ(SystemLanguage(), c.language)
        << (c.lc_all ? c.lc_all : "(unset)") << " / "
        << (c.lang ? c.lang : "(unset)");
  }
}

// {"C.UTF-8", "zh_CN.GBK", "zh_CN.GBK"} gives false because a set LC_ALL decides even when the
// later variables are GB. {"", "", "zh_CN"} gives true because empty values are skipped and a
// zh_CN name with no codeset counts as GB.
TEST(LocaleLanguageTest, TheCharacterSetComesFromLcAllThenLcCtypeThenLang) {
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
    // All three variables are set or cleared in every case, so an LC_CTYPE inherited from the
    // shell running the tests cannot change a result.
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
