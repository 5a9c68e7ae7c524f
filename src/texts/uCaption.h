// Interface texts from the language file: form texts, message texts by key, message boxes.
//
// The language file is ProgramHome() + "Language/" + the bound language name, a profile file in the
// code page of the texts. Its "Default" section names the font, a section per form name holds the
// form's "Title" and one key per component, and a section per form or class name followed by "~"
// holds the message texts; the section "MsgBox~" holds the captions of the message boxes' buttons.
// Every lookup reads the file anew; nothing is cached.
#pragma once

#include "uFormTexts.h"
#include "uMessageFormat.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Character-set number and face name that ApplyLanguage gives every form's font; set by
// LoadLanguageFont. 0 and empty until then (an empty face name leaves the designed face).
extern unsigned char LangCharset;
extern std::string LangFontName;

// The lookups read this string (normally &state.LanguageIniName) each time; nullptr means unbound,
// which counts as a missing file.
void BindLanguageName(const std::string* languageIniName);
// ProgramHome() + "Language/" + the language name. With an empty or unbound name this names the
// folder, and the file counts as missing.
std::string LanguageFilePath();

// Reads the font of the "Default" section into LangCharset and LangFontName. Without a language file
// both keep their values; a character-set name that is not known leaves LangCharset as it was.
void LoadLanguageFont();

// Replaces the form's font, caption and component texts from the form's section of the language
// file. Without a language file the form keeps everything as designed; a missing key leaves its text.
void ApplyLanguage(FormTexts& form);

// Gives the declared component `name` its caption (key: its name) and hint (key: name + "~hint") from the
// form's section, whatever its kind; a missing key leaves that text as it is. For components whose kind
// ApplyLanguage passes over but whose texts the form takes from the file all the same, such as the main
// window's tool-bar buttons. Without a language file, or for an undeclared name, nothing changes.
void ApplyCaptionAndHint(FormTexts& form, std::string_view name);

// The text of `key` in section `section` + "~", with each "|" turned into CR LF.
// "Error!" without a language file, "Not Found!" when the key is missing.
std::string GetMessageText(std::string_view section, std::string_view key);

// As GetMessageText, for a text that a form shows itself (a status text, a hint, a caption it sets while
// it runs): without a language file or without the key, the form's own design-time text `designed`,
// as a component keeps its designed text then. A "|" in either becomes CR LF.
std::string GetMessageTextOr(std::string_view section, std::string_view key, std::string_view designed);

// Shows the message text of the key in a message box with the given flags (16 error + OK,
// 36 question + Yes/No, 64 information + OK) and returns the pressed button (1 OK, 6 Yes, 7 No).
// The buttons' captions are the keys btnOkay, btnCancel, btnYes and btnNo of the section "MsgBox~";
// without a language file or such a key a button keeps its standard caption.
int MsgBox(std::string_view section, std::string_view key, int flags);

// As MsgBox, with the message text used as a format (FormatMessageText: "%s" and "%d" take the
// arguments in order).
int MsgBoxFmt(std::string_view section, std::string_view key, const std::vector<MsgArg>& args, int flags);

// The message-box title: the main window's current caption. Unset (or an empty function), the
// application title "Vorkey".
void SetMessageTitleProvider(std::function<std::string()> provider);
std::string MessageTitle();
