/*
 * Maps a POSIX locale name to a Windows language identifier. An exact language_COUNTRY entry in
 * LocaleLangs is tried first, then the language alone in PrimaryLangs with sub-language 1, and
 * English (United States) otherwise. UserDefaultLangID uses the identifier that Os gives when it
 * is not 0, then Os's locale name, then English (United States).
 */
#include "core/KrnUserLang.h"

#include <string>

#include "core/KrnText.h"
#include "platform/Os.h"

namespace {

struct TPrimaryLang {
  const char* Code;
  uint16_t Primary;
};

// ISO 639-1 codes to Windows primary language identifiers. Serbian and Bosnian share
// Croatian's primary identifier with other sub-languages, so they are named by country only.
constexpr TPrimaryLang PrimaryLangs[] = {
    {"ar", 0x01}, {"bg", 0x02}, {"ca", 0x03}, {"zh", 0x04}, {"cs", 0x05}, {"da", 0x06},
    {"de", 0x07}, {"el", 0x08}, {"en", 0x09}, {"es", 0x0A}, {"fi", 0x0B}, {"fr", 0x0C},
    {"he", 0x0D}, {"hu", 0x0E}, {"is", 0x0F}, {"it", 0x10}, {"ja", 0x11}, {"ko", 0x12},
    {"nl", 0x13}, {"nb", 0x14}, {"nn", 0x14}, {"no", 0x14}, {"pl", 0x15}, {"pt", 0x16},
    {"ro", 0x18}, {"ru", 0x19}, {"hr", 0x1A}, {"sk", 0x1B}, {"sq", 0x1C}, {"sv", 0x1D},
    {"th", 0x1E}, {"tr", 0x1F}, {"ur", 0x20}, {"id", 0x21}, {"uk", 0x22}, {"be", 0x23},
    {"sl", 0x24}, {"et", 0x25}, {"lv", 0x26}, {"lt", 0x27}, {"fa", 0x29}, {"vi", 0x2A},
    {"hy", 0x2B}, {"eu", 0x2D}, {"mk", 0x2F}, {"af", 0x36}, {"ka", 0x37}, {"fo", 0x38},
    {"hi", 0x39}, {"mt", 0x3A}, {"ga", 0x3C}, {"ms", 0x3E}, {"kk", 0x3F}, {"sw", 0x41},
    {"gl", 0x56}, {"cy", 0x52}, {"lb", 0x6E},
};

struct TLocaleLang {
  const char* Code;  // language_COUNTRY
  uint16_t ID;
};

// Countries whose sub-language is not 1, and those worth naming for clarity.
constexpr TLocaleLang LocaleLangs[] = {
    {"da_DK", 0x0406}, {"de_DE", 0x0407}, {"de_CH", 0x0807}, {"de_AT", 0x0C07}, {"de_LU", 0x1007},
    {"de_LI", 0x1407}, {"en_US", 0x0409}, {"en_GB", 0x0809}, {"en_AU", 0x0C09}, {"en_CA", 0x1009},
    {"en_NZ", 0x1409}, {"en_IE", 0x1809}, {"en_ZA", 0x1C09}, {"es_MX", 0x080A}, {"es_ES", 0x0C0A},
    {"es_AR", 0x2C0A}, {"fr_FR", 0x040C}, {"fr_BE", 0x080C}, {"fr_CA", 0x0C0C}, {"fr_CH", 0x100C},
    {"fr_LU", 0x140C}, {"it_IT", 0x0410}, {"it_CH", 0x0810}, {"nl_NL", 0x0413}, {"nl_BE", 0x0813},
    {"nb_NO", 0x0414}, {"no_NO", 0x0414}, {"nn_NO", 0x0814}, {"pl_PL", 0x0415}, {"pt_BR", 0x0416},
    {"pt_PT", 0x0816}, {"ru_RU", 0x0419}, {"sv_SE", 0x041D}, {"sv_FI", 0x081D}, {"tr_TR", 0x041F},
    {"zh_TW", 0x0404}, {"zh_CN", 0x0804}, {"zh_HK", 0x0C04}, {"zh_SG", 0x1004}, {"ar_SA", 0x0401},
    {"sr_RS", 0x241A}, {"bs_BA", 0x141A},
};

}  // namespace

uint16_t LangIDFromLocale(std::string_view locale) {
  // language[_COUNTRY][.codeset][@modifier]
  std::string_view name = locale.substr(0, locale.find_first_of(".@"));
  // Either '_' or '-' separates language and country, so "pt-BR" also matches "pt_BR".
  std::size_t sep = name.find_first_of("_-");
  // Case is made to match the tables: "NL_be" becomes "nl" and "BE".
  const std::string language = LowerCase(name.substr(0, sep));
  const std::string country =
      sep == std::string_view::npos ? std::string() : UpperCase(name.substr(sep + 1));

  if (!country.empty()) {
    const std::string code = language + "_" + country;
    for (const auto& l : LocaleLangs)
      if (code == l.Code) return l.ID;
  }
  for (const auto& p : PrimaryLangs)
    if (language == p.Code) return static_cast<uint16_t>((1 << 10) | p.Primary);
  return LangEnglishUS;
}

uint16_t UserDefaultLangID() {
  const Os::TUserLanguage user = Os::UserLanguage();
  // A LangId of 0 from Os is taken to mean no identifier.
  if (user.LangId != 0) return user.LangId;
  if (!user.LocaleName.empty()) return LangIDFromLocale(user.LocaleName);
  return LangEnglishUS;
}
