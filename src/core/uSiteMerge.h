// Merging the sites of another data file into a table: a record whose address is not stored yet is
// added; one whose address is stored already (the exact bytes, first match) is a duplicate, which is
// skipped, written over the stored record, or added under a new address. Overwrite and new name keep
// every byte of the incoming record (its texts as stored, its no-pop-up flag) and change only the
// address where a new one was given.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "uGlobal.h"

// Position of the first record whose address is `url`, or -1.
int FindSiteIn(const SiteTableList& table, std::string_view url);

struct MergeCounts {
    int added = 0;    // new addresses
    int replaced = 0; // duplicates written over the stored record
    int renamed = 0;  // duplicates added under a new address
    int kept = 0;     // duplicates skipped: the stored record stays
};

// Adds the record when its address is new and answers -1; otherwise answers the stored record's
// position and leaves the table as it was.
int AddIfNew(SiteTableList& table, const RecSite& incoming);

// Writes the incoming record over the one at `position`, when that record still has the address
// `storedUrl`. False (nothing changes) otherwise.
bool OverwriteSite(SiteTableList& table, int position, std::string_view storedUrl, const RecSite& incoming);

enum RenameResult : int {
    RenameOk = 0,
    RenameEmpty = 1,   // no address given
    RenameTooLong = 2, // more bytes than an address holds
    RenameExists = 3,  // a stored site has this address already
};
// Adds the incoming record under the address `newUrl`.
RenameResult AddRenamed(SiteTableList& table, const RecSite& incoming, std::string_view newUrl);

// The first of `url` + `suffix`, `url` + `suffix` + "2", "3", ... that no stored site has; empty when
// none fits an address field.
std::string SuffixedUrl(const SiteTableList& table, std::string_view url, std::string_view suffix);
