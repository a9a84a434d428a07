// Names folded as the farm's forms compare them.
#include <gtest/gtest.h>

#include "lib/name_fold.h"

namespace harvel {
namespace {

TEST(NameFold, LookAlikesFoldAlikeAndOthersDoNot) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
      {"Été", "été", true},
      {"ÉTÉ", "été", true},
      {"E\u0301te\u0301", "Été", true},  // decomposed
      {"Luzerne", "LUZERNE", true},
      {" Orge  d'hiver ", "Orge d'hiver", true},
      {"Orge\t\u00a0d'hiver", "orge d'hiver", true},
      {"Σίτος", "ΣΊΤΟΣ", true},
      {"زريبة الشمال", "زريبة  الشمال", true},
      {"Été", "Ete", false},
      {"Orge d'hiver", "Orged'hiver", false},
      {"Nord", "Nord (2)", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(fold_name(c.a) == fold_name(c.b), c.same) << c.a << " / " << c.b;
  EXPECT_EQ(fold_name(" ÉTÉ  Sud "), "été sud");
  // Unicode's own lower case, as the front end's: the dotted capital I keeps its dot.
  EXPECT_EQ(fold_name("İrma"), "i\u0307rma");
  EXPECT_EQ(fold_name("Irmak ılık"), "irmak ılık");
  EXPECT_EQ(fold_name("ΣΊΤΟΣ"), "σίτος");
  EXPECT_EQ(fold_name("a\xff"), "a\xef\xbf\xbd");  // ill-formed bytes read as U+FFFD
}

}  // namespace
}  // namespace harvel
