// Display font settings.
#include "orvanta/settings.h"
#include "settings/patterns.h"

using orvanta::settings::Get;
using orvanta::settings::Set;
using enum orvanta::settings::SettingId;

// Passes two parallel sets of font settings, proportional and fixed pitch, straight to their table
// rows. Names and sizes alike are text, so a size is stored as the caller spelled it and has to be
// converted by whoever needs a number.
int GetOrvantaProportionalFontName(CString& name) { return Get<kProportionalFontName>(name); }
int SetOrvantaProportionalFontName(CString name) { return Set<kProportionalFontName>(name); }
int GetOrvantaProportionalFontMaxSize(CString& size) { return Get<kProportionalFontMaxSize>(size); }
// The size limits are independent rows: setting a maximum neither reads nor adjusts the minimum,
// so a caller changing both makes two separate writes.
int SetOrvantaProportionalFontMaxSize(CString size) { return Set<kProportionalFontMaxSize>(size); }
int GetOrvantaProportionalFontMinSize(CString& size) { return Get<kProportionalFontMinSize>(size); }
int SetOrvantaProportionalFontMinSize(CString size) { return Set<kProportionalFontMinSize>(size); }
int GetOrvantaFixedPitchFontName(CString& name) { return Get<kFixedPitchFontName>(name); }
int SetOrvantaFixedPitchFontName(CString name) { return Set<kFixedPitchFontName>(name); }
int GetOrvantaFixedPitchFontMaxSize(CString& size) { return Get<kFixedPitchFontMaxSize>(size); }
int SetOrvantaFixedPitchFontMaxSize(CString size) { return Set<kFixedPitchFontMaxSize>(size); }
int GetOrvantaFixedPitchFontMinSize(CString& size) { return Get<kFixedPitchFontMinSize>(size); }
int SetOrvantaFixedPitchFontMinSize(CString size) { return Set<kFixedPitchFontMinSize>(size); }
