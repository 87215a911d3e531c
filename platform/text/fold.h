// Locale-independent case folding of key and value names.
//
// Names are case-insensitive and case-preserving. The store indexes each name by its folded form,
// so the fold must be the same in every process on every machine, whatever the locale: it maps each
// UTF-16 code unit to its simple upper case from a fixed table (fold_table.inc), as the Windows
// registry compares names by upper case.
#ifndef ORVANTA_PLATFORM_TEXT_FOLD_H_
#define ORVANTA_PLATFORM_TEXT_FOLD_H_

#include <string_view>

namespace orvanta::text {

char16_t FoldUnit(char16_t unit);

// Compares two names as the store orders them: by their folded units.
int CompareFolded(std::u16string_view a, std::u16string_view b);

}  // namespace orvanta::text

#endif  // ORVANTA_PLATFORM_TEXT_FOLD_H_
