/*
 * Reads language and character set from locale names and from the environment; both cut a name at
 * its codeset or modifier, and the GB test folds the codeset before comparing it with a fixed
 * list.
 */
#include "platform/locale_language.h"

#include <cstdlib>
#include <string>

namespace qvb {

std::string_view LocaleLanguage(std::string_view locale) {
  return locale.substr(0, locale.find_first_of(".@"));
}

std::string SystemLanguage() {
  for (const char* var : {"LC_ALL", "LANG"}) {
    const char* value = std::getenv(var);
    if (value != nullptr && *value != '\0') {
      return std::string(LocaleLanguage(value));
    }
  }
  return "";
}

bool LocaleCharsetIsGb(std::string_view locale) {
  // The modifier goes first, so "zh_CN.GB-2312@euro" keeps the codeset "GB-2312", which folds to
  // "gb2312".
  const std::string_view name = locale.substr(0, locale.find('@'));
  const size_t dot = name.find('.');
  if (dot == std::string_view::npos) {
    return name == "zh_CN" || name == "zh_SG";
  }
  // Folded as the C library folds codeset names, so that "GB-2312",
  // "gb2312" and "GB_2312" are one.
  std::string codeset;
  for (char c : name.substr(dot + 1)) {
    if (c >= 'A' && c <= 'Z') {
      codeset += static_cast<char>(c - 'A' + 'a');
    } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      codeset += c;
    }
  }
  for (std::string_view gb : {"gb2312", "euccn", "gbk", "cp936", "gb18030"}) {
    if (codeset == gb) return true;
  }
  return false;
}

bool SystemCharsetIsGb() {
  // LC_CTYPE counts here, unlike in SystemLanguage, as it is the category that sets the character
  // set.
  for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(var);
    if (value != nullptr && *value != '\0') return LocaleCharsetIsGb(value);
  }
  return false;
}

}  // namespace qvb
