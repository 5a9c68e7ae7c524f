// Operations on the logged-in user's site table and data file.
#pragma once

#include <string>
#include <string_view>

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
    LoadCantOpen = 1,
    LoadWrongPassword = 2,
    LoadDamaged = 3,
    LoadCloseFailed = 4,
};

struct LoadReport {
    LoadResult result = LoadOk;
    int skipped = 0; // record blocks coded with another password, left out
};

class TDataOperation {
public:
    explicit TDataOperation(LoginState& state) : state_(state) {}

    // Index of the first record whose Url text equals `text`, or -1.
    int FindSite(std::string_view text) const;
    // The site for a page address: the exact address first, then its domain key; -1 when none.
    int FindPage(std::string_view address) const;
    // Removes the first record whose Url equals `url` and saves; false when none matches or the save fails.
    bool DeleteSite(std::string_view url);

    // A new data file for the logged-in user holding the header alone; replaces any file of that name.
    bool CreateDataFile();
    // Rewrites the logged-in user's existing data file from the site table, atomically.
    bool SaveData();
    // Reads a data file's records into the site table. On any failure the table is left as it was.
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
// whether the save succeeded (the dialogs do not report it).
bool SortSiteTable(LoginState& state, bool byUrl);
// The reordering alone: an exchange sort on unsigned bytes, so equal keys may change their order.
void SortSites(SiteTableList& sites, bool byUrl);

// Reading and writing data files independent of the login state (export, import, the command line).
// Writes `header` (its count set to the number of sites) and the sites as a new file at `path`,
// atomically; with mustExist, fails when no file exists there yet.
bool WriteDataFile(const std::string& path, std::string_view password, const SiteTableList& sites,
                   RecFileHeader& header, bool mustExist);
// Reads a whole data file into `sites` (appended). Leaves `sites` as it was on failure.
LoadReport ReadDataFile(const std::string& path, std::string_view password, RecFileHeader& header,
                        SiteTableList& sites);
// Reads the header block alone: CheckValid, CheckUnreadable (missing, locked or wrong password),
// or CheckDamaged. The signature is not checked.
int ReadHeaderBlock(const std::string& path, std::string_view password, RecFileHeader& header);
