/*
 * Turns a name into its comparison key in three passes: ICU composes it, a loop over its code
 * points rebuilds it with blanks collapsed, and the result is lowered. If composing cannot be
 * done, the name comes back unfolded.
 */
#include "lib/name_fold.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/stringpiece.h>
#include <unicode/unistr.h>

namespace harvel {
namespace {

// The blanks of the front end's `\s` and `trim`.
bool is_blank(UChar32 c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

}  // namespace

std::string fold_name(std::string_view name) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) return std::string(name);
  // ICU counts in int32; a longer text is compared as it is.
  if (name.size() > 0x1FFFFFFF) return std::string(name);
  icu::UnicodeString composed =
      nfc->normalize(icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<int32_t>(name.size()))), status);
  if (U_FAILURE(status)) return std::string(name);

  icu::UnicodeString spaced;
  bool blank_before = false;
  for (int32_t i = 0; i < composed.length(); i = composed.moveIndex32(i, 1)) {
    UChar32 c = composed.char32At(i);
    if (is_blank(c)) {
      // A blank is only noted here and written when a later character follows, so blanks at either
      // end vanish: "  A \t B " becomes "A B".
      blank_before = !spaced.isEmpty();
      continue;
    }
    if (blank_before) spaced.append(static_cast<UChar>(0x20));
    blank_before = false;
    spaced.append(c);
  }
  // The root locale keeps folds equal on every machine; Turkish rules would lower "I" to a dotless
  // i.
  spaced.toLower(icu::Locale::getRoot());

  std::string out;
  spaced.toUTF8String(out);
  return out;
}

}  // namespace harvel
