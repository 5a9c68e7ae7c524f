// Qt's own texts (the context menu of text boxes, the folder and file choosers) in the language of the
// language file. The language file names its character set, not its language; a character set that
// belongs to one language for which Qt ships a translation picks that translation.
#pragma once

// The Qt language code ("ko", "ja", ...) of a Windows character-set number; nullptr for a character
// set of several languages or of English, which keep Qt's own English texts.
const char* QtLanguageOfCharset(unsigned char charset);

// Installs Qt's translation for the character set in place of the one installed before. False when
// the character set has none or its file could not be loaded: Qt's texts are English then.
bool FollowQtTranslation(unsigned char charset);
