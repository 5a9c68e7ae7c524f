// Operations on the logged-in user's site table and data file.
#pragma once

#include <string>
#include <string_view>

#include "uFileOperation.h"
#include "uGlobal.h"

// Results of CheckDataFile.
enum CheckResult : int {
    CheckValid = 0,
    CheckUnreadable = 1, // the file cannot be opened, or the password does not fit
    CheckForeign = 2,    // the header decodes but its signature is not ours
    CheckDamaged = 3,    // the header block is malformed or cut short
};

// Why a load failed.
enum LoadResult : int {
    LoadOk = 0,
    LoadCantOpen = 1, // missing or not readable (see error)
    LoadWrongPassword = 2,
    LoadDamaged = 3,
    LoadCloseFailed = 4,
    LoadBusy = 5,    // another program holds the file
    LoadForeign = 6, // the header decodes but its signature is not ours
};

struct LoadReport {
    LoadResult result = LoadOk;
    int skipped = 0;      // record blocks coded with another password, left out
    int error = 0;        // the system's error number of LoadCantOpen
    int damagedBlock = 0; // LoadDamaged: 0 the header block, n the n-th record block
};

// Why a save failed: FileOk, or the reason of FileResult (busy, changed by another program since it
// was read, read-only, owner lost, write failed, cannot open).
struct SaveReport {
    FileResult result = FileOk;
    int error = 0; // the system's error number, where there was one
};

class TDataOperation {
public:
    explicit TDataOperation(LoginState& state) : state_(state) {}

    // Index of the first record whose Url text equals `text`, or -1.
    int FindSite(std::string_view text) const;
    // The site for a page address: the exact address first, then its domain key; -1 when none.
    int FindPage(std::string_view address) const;
    // Removes the first record whose Url equals `url` and saves; false when none matches or the save fails
    // (`report` says why the save failed).
    bool DeleteSite(std::string_view url, SaveReport* report = nullptr);
    // Removes the record at `index` and saves, when that record's Url is `url`: a row of a menu or list
    // names its record by position and address, so that of several records with one address the one
    // shown is removed. False when the position holds no record with that address (nothing changes) or
    // the save fails (`report` says why); after a failed save the record is back at its position, so the
    // table still shows what the file holds.
    bool DeleteSiteAt(int index, std::string_view url, SaveReport* report = nullptr);

    // A new data file for the logged-in user holding the header alone; replaces any file of that name
    // that its owner has not made read-only. The login then holds the new file as read (DataFileIdentity).
    bool CreateDataFile();
    // Rewrites the logged-in user's existing data file from the site table, atomically. The file must
    // still be the one the login last read or wrote (DataFileIdentity): when another program changed it
    // meanwhile, nothing is written and the report says FileChanged. After a save DataFileIdentity is
    // the new file's. `held` is the file as the login read it, still open and locked (ReadDataFile's
    // `keep`): its lock is kept to the end of the save.
    bool SaveData(SaveReport* report = nullptr, TFileOperation* held = nullptr);
    // Reads a data file's records into the site table. On any failure the table is left as it was.
    // Reading the login's own data file (DataFilePath) records what was read in DataFileIdentity.
    bool LoadData(const std::string& path, std::string_view password, RecFileHeader& header,
                  LoadReport* report = nullptr);
    // Reads only the header block.
    bool ReadHeader(const std::string& path, std::string_view password, RecFileHeader& header);
    // Reads the header and checks the signature.
    int CheckDataFile(const std::string& path, std::string_view password, RecFileHeader& header);
    // Copies the data file to its backup; false when the copy failed.
    bool MakeBackup();

private:
    LoginState& state_;
};

// Releases every record and leaves the table empty.
void ClearSiteTable(LoginState& state);
// Reorders the table by Url (byUrl) or by Description, byte-wise, and saves the data file; answers
// whether the save succeeded (the dialogs do not report it), `report` why it failed.
bool SortSiteTable(LoginState& state, bool byUrl, SaveReport* report = nullptr);
// The reordering alone: an exchange sort on unsigned bytes, so equal keys may change their order.
void SortSites(SiteTableList& sites, bool byUrl);

// Reading and writing data files independent of the login state (export, import, the command line).
// Writes `header` (its count set to the number of sites) and the sites as a new file at `path`,
// atomically; with mustExist, fails when no file exists there yet.
bool WriteDataFile(const std::string& path, std::string_view password, const SiteTableList& sites,
                   RecFileHeader& header, bool mustExist);
// Reads a whole data file into `sites` (appended). Leaves `sites` as it was on failure; a header whose
// signature is not ours ends the read as LoadForeign. `identity` gets what was read, for a later save
// (LoginState::DataFileIdentity). With `keep` the file is read through it and stays open and locked
// after a successful read, so that a save can follow with no other program in between.
LoadReport ReadDataFile(const std::string& path, std::string_view password, RecFileHeader& header, SiteTableList& sites,
                        FileIdentity* identity = nullptr, TFileOperation* keep = nullptr);
// A site address as a load leaves it: a host address without a path (no "/" behind its first dot, or no
// dot at all) becomes its domain key; anything else stays as it is.
std::string NormalisedUrl(std::string_view url);

// Reads the header block alone: CheckValid, CheckUnreadable (missing, locked or wrong password),
// or CheckDamaged. The signature is not checked.
int ReadHeaderBlock(const std::string& path, std::string_view password, RecFileHeader& header);
