// The operations of the wizard's page 4: import, export and merge, in time slices on the event loop.
//
// Import:  the chosen file read whole into the wizard's table, checked; then saved as the user's file
//          (the file's header becomes the current one).
// Merge:   the chosen file read whole, checked; each of its sites in file order added to a copy of the
//          user's sites, duplicates through the duplicate dialog; then the copy saved as the user's file.
// Export:  a copy of the user's sites written under the export password to a file that replaces its
//          target only once complete.
// The saves go through TTableSave, whose last step alone changes the login state; before each step the
// wizard makes sure its user is still the one logged in.
#include "uFileWiz.h"

#include "uCaption.h"
#include "uFileWizDupli.h"
#include "uFileWizHost.h"
#include "uMessageService.h"
#include "uSaveRefusal.h"
#include "uSiteTransfer.h"

#include <QElapsedTimer>
#include <QProgressBar>
#include <QTimer>

#include <climits>

namespace {

constexpr std::string_view Section = "FFileWiz";
// How long one slice works before the event loop turns again.
constexpr int SliceMs = 10;

std::unique_ptr<RecSite> CopyOf(const RecSite& site) {
    std::unique_ptr<RecSite> copy = NewSite();
    *copy = site;
    return copy;
}

void CopyInto(SiteTableList& to, const SiteTableList& from) {
    to.Clear();
    for (int i = 0; i < from.Count(); ++i)
        to.Append(CopyOf(from.At(i)));
}

} // namespace

bool TFFileWiz::OperationRunning() const {
    return work_ != Work::None;
}

void TFFileWiz::StartOperation() {
    DropWork();
    incoming_.Clear();
    table_.Clear();
    next_ = 0;
    counts_ = {};
    pbProgress->setRange(0, 1);
    pbProgress->setValue(0);
    if (operation_ == PageOutIndex) {
        CopyInto(table_, state_.SiteTable);
        writer_ = std::make_unique<TSiteFileWriter>();
        total_ = TransferTotal(table_.Count());
        if (!writer_->Begin(targetPath_, targetPwd_, state_.FileHeader, table_.Count(), false)) {
            Fail("msgErrorOutWrite");
            return;
        }
        SetProgress(HeaderProgress);
        work_ = Work::Write;
    } else {
        const bool import = operation_ == PageInIndex;
        reader_ = std::make_unique<TSiteFileReader>();
        const TransferResult opened = reader_->Open(sourcePath_, sourcePwd_);
        if (opened != TransferOk) {
            // The file changed since its page checked it.
            const char* key = nullptr;
            switch (opened) {
            case TransferCantOpen:
                key = import ? "msgErrorInNotExist" : "msgErrorAddNotExist";
                break;
            case TransferWrongPassword:
                key = import ? "msgErrorInWorngPwd" : "msgErrorAddWrongPwd";
                break;
            case TransferBusy:
                key = "msgErrorSourceBusy";
                break;
            default:
                key = import ? "msgErrorInDamageFile" : "msgErrorAddDamageFile";
                break;
            }
            Fail(key);
            return;
        }
        sourceHeader_ = reader_->Header();
        total_ = TransferTotal(reader_->RecordCount());
        if (!import)
            CopyInto(table_, state_.SiteTable);
        ShowPhaseProgress(0, import ? 2 : 3, 0, reader_->RecordCount());
        work_ = Work::Read;
    }
    WorkTimer->start();
}

void TFFileWiz::WorkTimerTimer() {
    if (!RunSlice(SliceMs))
        WorkTimer->stop();
}

void TFFileWiz::RunOperationToEnd() {
    while (RunSlice(-1)) {
    }
    WorkTimer->stop();
}

bool TFFileWiz::RunSlice(int budgetMs) {
    QElapsedTimer clock;
    clock.start();
    while (work_ != Work::None) {
        if (!Step())
            break;
        if (budgetMs >= 0 && clock.elapsed() >= budgetMs)
            break;
    }
    return work_ != Work::None;
}

bool TFFileWiz::Step() {
    // Nothing more for a user who is no longer the one logged in.
    if (!OwnerLoggedIn()) {
        if (!closedForLogOut_)
            CloseForLogOut();
        return false;
    }
    switch (work_) {
    case Work::Read:
        return StepRead();
    case Work::Merge:
        return StepMerge();
    case Work::Save:
        return StepSave();
    case Work::Write:
        return StepWrite();
    case Work::None:
        break;
    }
    return false;
}

bool TFFileWiz::StepRead() {
    const bool import = operation_ == PageInIndex;
    if (!reader_->AtEnd()) {
        std::unique_ptr<RecSite> site;
        if (reader_->ReadNext(site) != TransferOk) {
            // Damaged somewhere behind the header: nothing of the file is taken.
            Fail(import ? "msgErrorInDamageFile" : "msgErrorAddDamageFile");
            return false;
        }
        incoming_.Append(std::move(site));
        ShowPhaseProgress(0, import ? 2 : 3, reader_->RecordsRead(), reader_->RecordCount());
        return true;
    }
    reader_->Close();
    reader_.reset();
    if (import)
        return BeginSave(std::move(incoming_));
    next_ = 0;
    work_ = Work::Merge;
    return true;
}

bool TFFileWiz::StepMerge() {
    if (next_ >= incoming_.Count())
        return BeginSave(std::move(table_));
    const RecSite& incoming = incoming_.At(next_);
    const int stored = AddIfNew(table_, incoming);
    if (stored < 0)
        ++counts_.added;
    else if (!ResolveDuplicate(incoming, stored))
        return false;
    ++next_;
    ShowPhaseProgress(1, 3, next_, incoming_.Count());
    return true;
}

bool TFFileWiz::ResolveDuplicate(const RecSite& incoming, int position) {
    // A standing choice acts as the dialog's button would, without a dialog to build and throw away for
    // each of thousands of duplicates.
    if (Standing == scSkip) {
        ++counts_.kept;
        return true;
    }
    if (Standing == scOverwrite) {
        OverwriteDuplicate(table_, position, table_.At(position).url(), incoming);
        ++counts_.replaced;
        return true;
    }
    // No time slice runs while the dialog waits for the user.
    WorkTimer->stop();
    int action;
    {
        TFFileWizDupli dialog(table_, incoming, Standing, host_, this);
        dupli_ = &dialog;
        dialog.ShowStored(position);
        host_.RunModal(dialog);
        action = dialog.Action();
        dupli_ = nullptr;
    }
    if (!OwnerLoggedIn()) {
        if (!closedForLogOut_)
            CloseForLogOut();
        return false;
    }
    switch (action) {
    case daOverwritten:
        ++counts_.replaced;
        break;
    case daRenamed:
        ++counts_.renamed;
        break;
    default:
        ++counts_.kept;
        break;
    }
    WorkTimer->start();
    return true;
}

bool TFFileWiz::BeginSave(SiteTableList sites) {
    if (!OwnerLoggedIn()) {
        if (!closedForLogOut_)
            CloseForLogOut();
        return false;
    }
    save_ = std::make_unique<TTableSave>(state_, std::move(sites), sourceHeader_);
    work_ = Work::Save;
    if (!save_->Begin()) {
        FailSave();
        return false;
    }
    return true;
}

bool TFFileWiz::StepSave() {
    const int phases = operation_ == PageInIndex ? 2 : 3;
    if (!save_->AtEnd()) {
        if (!save_->Step()) {
            FailSave();
            return false;
        }
        ShowPhaseProgress(phases - 1, phases, save_->RecordsWritten(), save_->RecordCount());
        return true;
    }
    if (!save_->Finish()) {
        FailSave();
        return false;
    }
    Succeed();
    return false;
}

bool TFFileWiz::StepWrite() {
    if (next_ < table_.Count()) {
        if (!writer_->Write(table_.At(next_))) {
            Fail("msgErrorOutWrite");
            return false;
        }
        ++next_;
        SetProgress(TransferTotal(next_));
        return true;
    }
    if (!writer_->Commit()) {
        Fail("msgErrorOutWrite");
        return false;
    }
    Succeed();
    return false;
}

void TFFileWiz::Fail(const char* key) {
    DropWork();
    MsgBox(Section, key, MbIconError);
    // The message's wait may have seen the user logged out: the wizard is closed then.
    if (closedForLogOut_)
        return;
    ShowPage(operation_);
}

void TFFileWiz::FailSave() {
    const SaveReport report = save_ ? save_->Report() : SaveReport{};
    DropWork();
    // A file another program changed is read again into the login, a read-only one is left; any other
    // failure leaves the user's file and sites as they were.
    if (!HandleRefusedSave(state_, Section, report))
        MsgBox(Section, "msgErrorToSave", MbIconError);
    if (closedForLogOut_)
        return;
    ShowPage(operation_);
}

void TFFileWiz::Succeed() {
    SetProgress(total_);
    DropWork();
    ShowPage(PageEndIndex);
}

void TFFileWiz::DropWork() {
    if (WorkTimer != nullptr)
        WorkTimer->stop();
    work_ = Work::None;
    reader_.reset();
    save_.reset();   // an uncommitted save leaves the user's file as it was
    writer_.reset(); // an uncommitted export is discarded; the old file stays
    // The tables stay while a duplicate dialog still shows their records; the next operation or the
    // wizard's end releases them.
    if (dupli_ == nullptr) {
        incoming_.Clear();
        table_.Clear();
    }
}

void TFFileWiz::SetProgress(std::int64_t value) {
    // The bar counts in ints: a whole beyond their range is scaled down.
    const std::int64_t whole = std::max<std::int64_t>(total_, 1);
    const int maximum = static_cast<int>(std::min<std::int64_t>(whole, INT_MAX));
    if (pbProgress->maximum() != maximum)
        pbProgress->setRange(0, maximum);
    const std::int64_t clamped = std::clamp<std::int64_t>(value, 0, whole);
    const int shown =
        whole <= INT_MAX ? static_cast<int>(clamped) : static_cast<int>(static_cast<double>(clamped) * maximum / whole);
    if (pbProgress->value() != shown)
        pbProgress->setValue(shown);
}

void TFFileWiz::ShowPhaseProgress(int phase, int phases, int done, int count) {
    // Each phase (read, merge, save) takes its share of the bar; within it the header and the records
    // count as the file's blocks do.
    const double within = static_cast<double>(TransferTotal(done)) / static_cast<double>(TransferTotal(count));
    SetProgress(static_cast<std::int64_t>(static_cast<double>(total_) * (phase + within) / phases));
}
