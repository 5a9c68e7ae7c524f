// Keeps a program home's shipped files up to date when the program is upgraded. The home's language
// files and help page are copies the first start laid out, and a later version ships new texts in them;
// without a refresh an upgraded program would show its built-in Korean texts for every key added since.
//
// The home keeps a record, ".shipped", of the digest of each shipped file as the program wrote it. At
// each start a file whose bytes still have the recorded digest is the program's own and is replaced by
// the shipped one when that differs; a file the user changed, or one from before the record, stays as
// it is (and leaves the record). A shipped language file the home lacks is added. The banner pictures
// are not touched: the banner client replaces them itself.
#pragma once

#include <string>
#include <vector>

// What one start's refresh did, for the tests and the log.
struct ShippedRefresh {
    std::vector<std::string> added, replaced, kept; // names relative to the home: "Language/English.ini"
};

// Refreshes the home `home` (ending in "/") from the shipped files in `shipped` (ending in "/", as
// ShippedFilesFolder() gives it). Does nothing to a home that lacks "Vorkey.ini" or "Language/", and
// quietly leaves what it cannot write: the start goes on either way, and no user file is lost.
ShippedRefresh RefreshShippedFiles(const std::string& home, const std::string& shipped);

// The program home from the program's own shipped files.
ShippedRefresh RefreshShippedFiles();
