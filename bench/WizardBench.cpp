// The data-file wizard (offscreen) importing, exporting and merging 10,000 sites, driven by the event
// loop as in the program: time per site, and how well the window answers meanwhile: the longest time
// between two turns of the event loop during the work (max_gap_ms), how many turns came later than
// 20 ms after the one before (late_turns), and how often the progress bar moved (bar_changes).
#include <benchmark/benchmark.h>

#include "TestHome.h"
#include "uCaption.h"
#include "uDataOperation.h"
#include "uFileWiz.h"
#include "uFileWizDupli.h"
#include "uFileWizHost.h"
#include "uMessageService.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <string>

namespace {

// The size of every generated table, and the divisor behind per_site.
constexpr int Sites = 10000;

// Duplicates: overwrite, for all.
class BenchHost : public FileWizHost {
public:
    // The dialog is never shown. The duplicate dialog gets "all" checked and overwrite pressed, so
    // one answer covers every duplicate. Any other dialog returns its current result untouched.
    int RunModal(QDialog& dialog) override {
        if (auto* dupli = dynamic_cast<TFFileWizDupli*>(&dialog)) {
            dupli->cbAll->setChecked(true);
            dupli->btnOverwriteClick();
        }
        return dialog.result();
    }
};

// The prefix keeps tables apart: "own" and "other" never share an address, while two tables with
// the same prefix match site for site.
SiteTableList ManySites(const std::string& prefix) {
    SiteTableList sites;
    for (int i = 0; i < Sites; ++i) {
        std::unique_ptr<RecSite> site = NewSite();
        site->setUrl("http://" + prefix + std::to_string(i) + ".example/login");
        site->setId("user" + std::to_string(i));
        site->setPwd("password" + std::to_string(i));
        site->setDescription("Site number " + std::to_string(i));
        sites.Append(std::move(site));
    }
    return sites;
}

class Rig {
public:
    Rig() {
        home.MakeFolders({"UserData"});
        WriteBytes(home.Home() + "Vorkey.ini", "");
        // Messages go to the recorder. A message from the wizard becomes an entry that RunWizard
        // treats as failure.
        SetMessageService(&messages);
        BindLanguageName(&state.LanguageIniName);
        SiteTableList other = ManySites("other");
        RecFileHeader header = MakeFileHeader(0);
        // The source file holds 10,000 "other" sites under the password "in", which the import and
        // merge pages enter.
        WriteDataFile(Source(), "in", other, header, false);
    }
    ~Rig() {
        // Unbinds both globals set in the constructor, so nothing keeps pointing at the destroyed
        // rig.
        SetMessageService(nullptr);
        BindLanguageName(nullptr);
    }
    std::string Source() const { return home.Temp().File("source.pwd"); }
    std::string OwnSites() const { return home.Temp().File("own.pwd"); }

    // The user "kim" with `sites` in the data file, logged in.
    void LogIn(const SiteTableList& sites) {
        const std::string path = home.Home() + "UserData/kim.pwd";
        RecFileHeader header = MakeFileHeader(0);
        WriteDataFile(path, "pw", sites, header, false);
        state.UserInfo = {"pw", "kim"};
        state.Config.CreateBackup = false;
        state.Config.SaveFolder = home.Home() + "UserData/";
        state.DataFilePath = state.MakeDataFilePath();
        // The table is cleared first, so loading the file just written leaves exactly `sites` in
        // the state.
        ClearSiteTable(state);
        TDataOperation(state).LoadData(state.DataFilePath, "pw", state.FileHeader);
    }

    TestHome home;
    MessageRecorder messages;
    LoginState state;
    BenchHost host;
};

// Runs one operation through the event loop: `prepare` fills the wizard's page; Next starts the work.
void RunWizard(benchmark::State& bench, Rig& rig, const std::function<void(TFFileWiz&)>& prepare,
               const std::function<void()>& setUp) {
    double maxGapMs = 0;
    double barChanges = 0;
    double lateTurns = 0;
    bool failed = false;
    for (auto _ : bench) {
        // Logging in, building the window and filling its page are untimed. Only the work from
        // Next until it ends is measured.
        bench.PauseTiming();
        setUp();
        TFFileWiz wizard(rig.state, rig.host);
        wizard.show();
        prepare(wizard);
        int changes = 0;
        // The lambda counts by reference. The connection ends with the wizard at the end of this
        // round.
        QObject::connect(wizard.pbProgress, &QProgressBar::valueChanged, [&changes] { ++changes; });
        // A probe that runs at every turn of the event loop.
        QElapsedTimer clock;
        // The clock starts right before the probe, so the first gap measured runs from the start
        // of the work to the first turn.
        qint64 last = 0, longest = 0;
        int late = 0;
        QTimer probe;
        // An interval of 0 makes the timer fire on each pass of the event loop. A long gap between
        // two firings means the loop was blocked that long.
        probe.setInterval(0);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            longest = std::max(longest, now - last);
            // 20,000,000 ns is 20 ms.
            if (now - last > 20'000'000)
                ++late;
            last = now;
        });
        bench.ResumeTiming();
        clock.start();
        probe.start();
        wizard.btnNextClick();
        // The work advances through the event loop, so events are processed until the wizard
        // reports it has stopped.
        while (wizard.OperationRunning())
            QCoreApplication::processEvents();
        bench.PauseTiming();
        probe.stop();
        // Failure sticks across rounds: either the wizard is not on the end page, or any message
        // was recorded.
        failed = failed || wizard.CurrentPage() != TFFileWiz::PageEndIndex || !rig.messages.shown.empty();
        maxGapMs = std::max(maxGapMs, static_cast<double>(longest) / 1e6);
        // The bar count keeps the last round's value, while the gap and late-turn counters keep
        // the worst round.
        barChanges = changes;
        lateTurns = std::max(lateTurns, static_cast<double>(late));
        bench.ResumeTiming();
    }
    if (failed)
        bench.SkipWithError("the operation did not end on the success page");
    // kIsIterationInvariantRate multiplies 10,000 by the iteration count and divides by the time,
    // and kInvert flips the result. For example, 3 rounds in 6 s is 5000 sites/s, shown as 0.0002
    // s per site.
    bench.counters["per_site"] =
        benchmark::Counter(Sites, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    bench.counters["max_gap_ms"] = maxGapMs;
    bench.counters["bar_changes"] = barChanges;
    bench.counters["late_turns"] = lateTurns;
}

void WizardImport(benchmark::State& bench) {
    Rig rig;
    RunWizard(
        bench, rig,
        [&](TFFileWiz& w) {
            w.rbInExec->click();
            // The first Next moves from the choice page to the import page. The Next in RunWizard
            // then starts the import.
            w.btnNextClick();
            w.feInSet->setText(QString::fromStdString(rig.Source()));
            w.eInPwd->setText("in");
        },
        [&] { rig.LogIn(SiteTableList{}); });
}
// Three fixed rounds, timed on the wall clock, because the work waits on the event loop.
BENCHMARK(WizardImport)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void WizardExport(benchmark::State& bench) {
    Rig rig;
    const SiteTableList own = ManySites("own");
    const std::string folder = rig.home.Temp().Folder() + "export/";
    std::filesystem::create_directories(folder);
    RunWizard(
        bench, rig,
        [&](TFFileWiz& w) {
            // Each round begins with no earlier export file in the folder.
            std::filesystem::remove(folder + "kim.pwd");
            w.rbOutExec->click();
            w.btnNextClick();
            w.eOutFolderSet->setText(QString::fromStdString(folder));
            w.eOutPwd->setText("out");
            // The same password is entered twice, in the password field and its repeat.
            w.eOutRe->setText("out");
        },
        [&] { rig.LogIn(own); });
}
BENCHMARK(WizardExport)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// 10,000 new sites into 10,000 stored ones.
void WizardMergeNew(benchmark::State& bench) {
    Rig rig;
    const SiteTableList own = ManySites("own");
    // Stored "own" sites and the "other" source share no address, so every site is new.
    RunWizard(
        bench, rig,
        [&](TFFileWiz& w) {
            w.rbAddExec->click();
            w.btnNextClick();
            w.feAddSet->setText(QString::fromStdString(rig.Source()));
            w.eAddPwd->setText("in");
        },
        [&] { rig.LogIn(own); });
}
BENCHMARK(WizardMergeNew)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// 10,000 duplicates, the first answered with overwrite for all.
void WizardMergeDuplicates(benchmark::State& bench) {
    Rig rig;
    const SiteTableList other = ManySites("other");
    // Logging in with the source's own "other" sites makes every incoming address one that is
    // already stored.
    RunWizard(
        bench, rig,
        [&](TFFileWiz& w) {
            w.rbAddExec->click();
            w.btnNextClick();
            w.feAddSet->setText(QString::fromStdString(rig.Source()));
            w.eAddPwd->setText("in");
        },
        [&] { rig.LogIn(other); });
}
BENCHMARK(WizardMergeDuplicates)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    qputenv("VORKEY_CODEPAGE", "949");
    // The offscreen platform is used unless a platform is already set, so the benchmark runs
    // without a display.
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
